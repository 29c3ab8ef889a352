#include "catalog/api_client.h"

#include "catalog/logging.h"
#include "core/app_config.h"
#include "core/app_hooks.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QCoroNetworkReply>

namespace tarnovelle {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

bool inFlight = false;

QNetworkAccessManager &networkManager()
{
    // Owned by the application so that it goes away before the network stack does.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// What the transport saw: an answer with a status (any status), a connection that was not
// established in time, or any other failure.
struct HttpOutcome {
    enum Kind { Answer, ConnectTimeout, Failure } kind = Failure;
    int status = 0;
    QByteArray body;
};

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Codes below 200 are connection, proxy and TLS failures; the others report HTTP statuses
    // or protocol trouble after an answer arrived.
    return error != QNetworkReply::NoError && int(error) < 200;
}

QCoro::Task<HttpOutcome> sendHttp(QUrl url, QByteArray verb, QByteArray body, std::chrono::milliseconds connectTimeout,
                                  std::chrono::milliseconds receiveTimeout, qint64 maxBytes = 0)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        qCWarning(lcCatalog).noquote() << "not a web address:" << redact(url.toString());
        co_return HttpOutcome{};
    }

    QNetworkRequest request(url);
    // Certificates are verified as the platform does; nothing here ignores TLS errors.
    QNetworkReply *reply = nullptr;
    if (verb == "GET") {
        reply = networkManager().get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = networkManager().post(request, body);
    }
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });

    // The connect time-out runs until the request has gone out on an established connection;
    // from then on the receive time-out limits every wait for the next part of the answer.
    QTimer connectTimer;
    QTimer receiveTimer;
    connectTimer.setSingleShot(true);
    receiveTimer.setSingleShot(true);
    bool connected = false;
    bool connectTimedOut = false;
    bool receiveTimedOut = false;
    bool tooLarge = false;
    // Aborting from inside a timer signal would resume this coroutine while the timer is
    // still emitting; the abort is queued instead.
    auto abortLater = [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); };
    auto armReceive = [&] {
        if (receiveTimeout > 0ms)
            receiveTimer.start(receiveTimeout);
    };
    auto onConnected = [&] {
        if (connected)
            return;
        connected = true;
        connectTimer.stop();
        armReceive();
    };
    auto onData = [&] {
        onConnected();
        armReceive();
        // An answer above the caller's cap is dropped as soon as it is known to be too large.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (maxBytes > 0 && !tooLarge && (announced > maxBytes || reply->bytesAvailable() > maxBytes)) {
            tooLarge = true;
            abortLater();
        }
    };
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, onConnected);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &connectTimer, [&](qint64 sent, qint64) {
        if (sent > 0)
            onConnected();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, onData);
    QObject::connect(reply, &QNetworkReply::readyRead, &connectTimer, onData);
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
        connectTimedOut = true;
        abortLater();
    });
    QObject::connect(&receiveTimer, &QTimer::timeout, reply, [&] {
        receiveTimedOut = true;
        abortLater();
    });
    connectTimer.start(connectTimeout);

    co_await reply;
    connectTimer.stop();
    receiveTimer.stop();

    HttpOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (connectTimedOut && !connected) {
        outcome.kind = HttpOutcome::ConnectTimeout;
        qCWarning(lcCatalog).noquote() << "connection timed out:" << redact(url.toString());
    } else if (tooLarge) {
        outcome.kind = HttpOutcome::Failure;
        qCWarning(lcCatalog).noquote() << "answer larger than" << maxBytes << "bytes:" << redact(url.toString());
    } else if (receiveTimedOut || isTransportError(reply->error()) || !status.isValid()) {
        outcome.kind = HttpOutcome::Failure;
        qCWarning(lcCatalog).noquote() << (receiveTimedOut ? "no answer in time:" : "request failed:")
                                       << redact(url.toString()) << redact(reply->errorString());
    } else {
        outcome.kind = HttpOutcome::Answer;
        outcome.status = status.toInt();
        outcome.body = reply->readAll();
    }
    co_return outcome;
}

ApiResponse responseOf(const HttpOutcome &outcome)
{
    switch (outcome.kind) {
    case HttpOutcome::Answer:
        return ApiResponse(outcome.status, outcome.body.isEmpty() ? std::nullopt
                                                                  : std::optional(QString::fromUtf8(outcome.body)));
    case HttpOutcome::ConnectTimeout:
        return ApiResponse(502);
    case HttpOutcome::Failure:
        break;
    }
    return ApiResponse(0);
}

// Clears the in-flight mark and hides the overlay on every way out of a request, thrown
// errors included.
struct RequestScope {
    bool overlay;
    explicit RequestScope(bool withOverlay) : overlay(withOverlay)
    {
        if (overlay)
            showLoading(true);
        inFlight = true;
    }
    ~RequestScope()
    {
        if (overlay)
            showLoading(false);
        inFlight = false;
    }
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;
};

} // namespace

ApiResponse::ApiResponse(int statusCode, std::optional<QString> body) : statusCode(statusCode), body(std::move(body))
{
    if (this->statusCode == 200 || !this->body)
        return;
    try {
        const json answer = json::parse(this->body->toStdString(), nullptr, /*allow_exceptions=*/false);
        if (!answer.is_object())
            return;
        auto member = [&](const char *key) -> const json * {
            const auto it = answer.find(key);
            return it == answer.end() || it->is_null() ? nullptr : &*it;
        };
        const json *title = member("title");
        const json *text = member("body");
        if (!title && !text)
            return;
        // A member that is not text means there is nothing to show; the flag stays false so
        // that the caller reports the failure itself.
        if ((title && !title->is_string()) || (text && !text->is_string()))
            return;
        MessageOptions options;
        if (title)
            options.title = QString::fromStdString(title->get<std::string>());
        if (text)
            options.message = QString::fromStdString(text->get<std::string>());
        showMessage(options);
        messageShown = true;
    } catch (const std::exception &error) {
        qCWarning(lcCatalog) << "server message not shown:" << error.what();
    }
}

bool apiRequestInFlight()
{
    return inFlight;
}

QCoro::Task<ApiResponse> callPlayerApi(json parameters, std::optional<Account> account, bool withLoadingOverlay,
                                       int timeout)
{
    co_return co_await callPlayerApi(std::move(parameters), std::move(account), withLoadingOverlay,
                                     std::chrono::milliseconds(std::chrono::seconds(timeout)));
}

QCoro::Task<ApiResponse> callPlayerApi(json parameters, std::optional<Account> account, bool withLoadingOverlay,
                                       std::chrono::milliseconds timeout)
{
    if (inFlight)
        co_return ApiResponse(400);

    json body = parameters.is_object() ? std::move(parameters) : json{{"tarnovelle", "1"}};
    if (account) {
        registerSecret(account->password);
        body["username"] = account->username.toStdString();
        body["password"] = account->password.toStdString();
        body["tarnovelle"] = "1";
    }

    QString base;
    if (account && !account->isTarnovelle()) {
        base = account->dns.value_or(QString());
    } else {
        base = AppConfig::instance().playlistServiceAddress;
        if (base.isEmpty())
            reportMissingConfig("playlistServiceAddress", "Signing in and service playlists");
    }
    const QUrl endpoint(base + QStringLiteral("/player_api.php"));

    HttpOutcome outcome;
    {
        const RequestScope scope(withLoadingOverlay);
        outcome = co_await sendHttp(endpoint, "POST", QByteArray::fromStdString(body.dump()), timeout, timeout);
    }
    // Built after the overlay is gone, so that a server message shows on a free page.
    co_return responseOf(outcome);
}

QCoro::Task<ApiResponse> fetchText(QString address, FetchTimeouts timeouts, qint64 maxBytes)
{
    const HttpOutcome outcome =
        co_await sendHttp(QUrl(address), "GET", QByteArray(), timeouts.connect, timeouts.receive, maxBytes);
    co_return responseOf(outcome);
}

QCoro::Task<BytesResponse> fetchBytes(QString address, qint64 maxBytes, FetchTimeouts timeouts)
{
    const HttpOutcome outcome =
        co_await sendHttp(QUrl(address), "GET", QByteArray(), timeouts.connect, timeouts.receive, maxBytes);
    switch (outcome.kind) {
    case HttpOutcome::Answer:
        co_return BytesResponse{outcome.status, outcome.body};
    case HttpOutcome::ConnectTimeout:
        co_return BytesResponse{502, {}};
    case HttpOutcome::Failure:
        break;
    }
    co_return BytesResponse{0, {}};
}

} // namespace tarnovelle
