#include "catalog/api_client.h"

#include "catalog/json_text.h"
#include "catalog/logging.h"
#include "core/app_config.h"
#include "core/app_hooks.h"
#include "core/run_in_background.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <QCoroNetworkReply>

#include <algorithm>
#include <coroutine>
#include <deque>

namespace tarnovelle {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

bool inFlight = false;

// The panel takes one request at a time: a request that finds it busy waits here for its turn
// rather than be refused. The slot passes straight from the request that ends to the one that
// goes next, so a request made meanwhile cannot slip in ahead: the viewer's requests first,
// then the others in the order they were made (see RequestKind and rankOf).
struct SlotWaiter {
    std::coroutine_handle<> handle;
    RequestKind kind = RequestKind::Background;
    QString endpoint;
    bool granted = false;   // resumed holding the slot; else it left the queue (its owner went)
    // Holding the slot, it was asked to give way: not sent, or ended on the wire.
    bool yielded = false;
    std::function<void()> endOnWire;   // set while its request is on the wire and may give way
    QMetaObject::Connection ownerGone;
};
std::deque<SlotWaiter *> slotQueue;   // in the order the requests were made
SlotWaiter *slotHolder = nullptr;     // the request that holds the slot, when it waited or gives way
// The panels (their endpoints) whose last request of the kind that gives way got no answer:
// their EPG hangs or fails, and every other request goes ahead of the next such request.
QSet<QString> unansweredEndpoints;

int rankOf(RequestKind kind, const QString &endpoint)
{
    switch (kind) {
    case RequestKind::Viewer: return 2;
    case RequestKind::Background: return 1;
    case RequestKind::GivesWay: return unansweredEndpoints.contains(endpoint) ? 0 : 1;
    }
    return 1;
}

int rankOf(const SlotWaiter &waiter)
{
    return rankOf(waiter.kind, waiter.endpoint);
}

void resumeLater(std::coroutine_handle<> handle)
{
    // From the event loop, never inside the request that ends or the owner's destruction.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

// A request that waits now outranks the one that holds the slot and gives way: that one ends
// (or is not sent), and the slot passes on by rank.
void giveWayTo(const SlotWaiter &waiting)
{
    if (!slotHolder || slotHolder->kind != RequestKind::GivesWay || slotHolder->yielded
        || rankOf(waiting) <= rankOf(*slotHolder))
        return;
    slotHolder->yielded = true;
    if (slotHolder->endOnWire)
        slotHolder->endOnWire();
}

void releaseSlot()
{
    slotHolder = nullptr;
    if (slotQueue.empty()) {
        inFlight = false;
        return;
    }
    auto next = slotQueue.begin();
    for (auto it = std::next(slotQueue.begin()); it != slotQueue.end(); ++it) {
        if (rankOf(**it) > rankOf(**next))
            next = it;
    }
    SlotWaiter *waiter = *next;
    slotQueue.erase(next);
    QObject::disconnect(waiter->ownerGone);
    waiter->granted = true;   // the slot stays taken: it is the next request's now
    slotHolder = waiter;
    resumeLater(waiter->handle);
}

// Awaited before a request is sent: true once the request holds the slot, false when its owner
// went while it waited (it is then not sent). The waiter lives in the request's own frame, not in
// the awaiter: GCC 12 may await a copy of the awaiter, and the slot's holder must stay the one the
// request reads.
struct SlotTurn {
    const RequestOwner &owner;
    SlotWaiter *waiter;

    bool await_ready()
    {
        if (inFlight)
            return false;
        inFlight = true;
        waiter->granted = true;
        slotHolder = waiter;
        return true;
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        waiter->handle = handle;
        slotQueue.push_back(waiter);
        if (owner.object) {
            SlotWaiter *self = waiter;
            waiter->ownerGone = QObject::connect(owner.object, &QObject::destroyed, QCoreApplication::instance(), [self] {
                const auto found = std::find(slotQueue.begin(), slotQueue.end(), self);
                if (found == slotQueue.end())
                    return;
                slotQueue.erase(found);
                resumeLater(self->handle);
            });
        }
        giveWayTo(*waiter);
    }
    bool await_resume() const { return waiter->granted; }
};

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
    bool tooLarge = false;   // a failure: the answer ran past its size cap
    bool gaveWay = false;    // a failure: ended on the wire for a request that went first
    bool abandoned = false;  // a failure: its owner went
    int status = 0;
    QByteArray body;
    std::shared_ptr<AnswerFile> file;   // the body, when it was kept in a file
};

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Codes below 200 are connection, proxy and TLS failures; the others report HTTP statuses
    // or protocol trouble after an answer arrived.
    return error != QNetworkReply::NoError && int(error) < 200;
}

// Room left after the body so that the catalogue reader can parse the buffer in place.
constexpr qsizetype parserPadding = 64;
// The most of an answer kept in a file that is in memory at once on its way there.
constexpr qint64 kFileChunkBytes = 64 * 1024;

QCoro::Task<HttpOutcome> sendHttp(QUrl url, QByteArray verb, QByteArray body, std::chrono::milliseconds connectTimeout,
                                  std::chrono::milliseconds receiveTimeout, AnswerLimits limits, RequestOwner requester,
                                  RedirectCheck allowRedirect = {}, std::function<void()> *endOnWire = nullptr)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        qCWarning(lcCatalog).noquote() << "not a web address:" << redact(url.toString());
        co_return HttpOutcome{};
    }
    if (requester.gone())
        co_return HttpOutcome{};

    QNetworkRequest request(url);
    // With a check of the caller's, every hop is judged as the first address was.
    if (allowRedirect)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Certificates are verified as the platform does; nothing here ignores TLS errors.
    QNetworkReply *reply = nullptr;
    if (verb == "GET") {
        reply = networkManager().get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = networkManager().post(request, body);
    }
    // A request left unfinished (timed out, over its limits, or abandoned with its coroutine)
    // is aborted, which closes its connection: a panel counts open connections per account.
    // The reply keeps its other signal connections: the abort reaches the connection through
    // one of them, after the reply has announced that it finished.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) {
        if (r->isRunning()) {
            // The coroutine that awaits it is gone: the abort must not resume it.
            QObject::disconnect(r, &QNetworkReply::finished, nullptr, nullptr);
            r->abort();
        }
        r->deleteLater();
    });

    // The connect time-out runs until the request has gone out on an established connection;
    // from then on the receive time-out limits every wait for the next part of the answer, and
    // the deadline the whole answer.
    QTimer connectTimer;
    QTimer receiveTimer;
    QTimer deadlineTimer;
    connectTimer.setSingleShot(true);
    receiveTimer.setSingleShot(true);
    deadlineTimer.setSingleShot(true);
    bool connected = false;
    bool connectTimedOut = false;
    bool receiveTimedOut = false;
    bool deadlinePassed = false;
    bool tooLarge = false;
    bool abandoned = false;
    bool redirectRefused = false;
    // The answer is read into one buffer as it arrives, so no second copy of it is ever made.
    QByteArray received;
    // Or into a file, when the caller asks for one and one can be made.
    std::shared_ptr<AnswerFile> file = limits.inFile ? AnswerFile::create() : nullptr;
    auto receivedSize = [&] { return file ? file->size() : qint64(received.size()); };
    QByteArray chunk;
    // Aborting from inside a timer or reply signal would resume this coroutine while the
    // signal is still being emitted; the abort is queued instead.
    auto abortLater = [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); };
    // Another request goes first: this one ends on the wire (the hook goes with this frame).
    bool gaveWay = false;
    const auto giveWayHook = std::unique_ptr<std::function<void()>, void (*)(std::function<void()> *)>(
        endOnWire, [](std::function<void()> *hook) { *hook = nullptr; });
    if (endOnWire) {
        *endOnWire = [&gaveWay, abortLater] {
            gaveWay = true;
            abortLater();
        };
    }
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
    auto refuseTooLarge = [&] {
        if (tooLarge)
            return;
        tooLarge = true;
        qCWarning(lcCatalog).noquote() << "answer larger than" << limits.maxBytes << "bytes:" << redact(url.toString());
        abortLater();
    };
    auto onHeaders = [&] {
        onConnected();
        armReceive();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        const qint64 announced = length.toLongLong();
        if (announced > limits.maxBytes)
            refuseTooLarge();
        else if (!file && announced > received.capacity())
            received.reserve(qsizetype(announced) + parserPadding);
    };
    auto readAvailable = [&] {
        if (tooLarge || !reply->isOpen())
            return;
        const qint64 available = reply->bytesAvailable();
        if (receivedSize() + available > limits.maxBytes) {
            refuseTooLarge();
            return;
        }
        // Through one small buffer into the file, so that no part of the answer is held longer.
        while (file && reply->bytesAvailable() > 0) {
            chunk.resize(qsizetype(std::min<qint64>(reply->bytesAvailable(), kFileChunkBytes)));
            chunk.resize(qsizetype(std::max<qint64>(reply->read(chunk.data(), chunk.size()), 0)));
            if (chunk.isEmpty())
                return;
            const qint64 kept = file->size();
            if (file->append(chunk.constData(), chunk.size()))
                continue;
            qCWarning(lcCatalog).noquote() << "answer could not be kept in a file, kept in memory:" << redact(url.toString());
            received = file->readAll();
            received.truncate(qsizetype(kept));
            received.append(chunk);
            file.reset();
        }
        if (file)
            return;
        const qsizetype before = received.size();
        received.resize(before + qsizetype(available));
        const qint64 read = reply->read(received.data() + before, available);
        received.resize(before + qsizetype(std::max<qint64>(read, 0)));
    };
    auto onData = [&] {
        onConnected();
        armReceive();
        readAvailable();
    };
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, onConnected);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &connectTimer, [&](qint64 sent, qint64) {
        if (sent > 0)
            onConnected();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, onHeaders);
    QObject::connect(reply, &QNetworkReply::readyRead, &connectTimer, onData);
    if (allowRedirect) {
        QObject::connect(reply, &QNetworkReply::redirected, &connectTimer, [&](const QUrl &target) {
            if (allowRedirect(target)) {
                Q_EMIT reply->redirectAllowed();
                return;
            }
            redirectRefused = true;
            qCWarning(lcCatalog).noquote() << "redirect refused:" << redact(url.toString()) << "to"
                                           << redact(target.toString());
            abortLater();
        });
    }
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
        connectTimedOut = true;
        abortLater();
    });
    QObject::connect(&receiveTimer, &QTimer::timeout, reply, [&] {
        receiveTimedOut = true;
        abortLater();
    });
    // The deadline is judged again when it comes: an answer whose bytes moved it on gets
    // the rest of its time.
    QElapsedTimer sinceStart;
    sinceStart.start();
    auto allowedTime = [&] { return std::max(limits.allowedTime(receivedSize()), connectTimeout); };
    QObject::connect(&deadlineTimer, &QTimer::timeout, reply, [&] {
        const std::chrono::milliseconds left = allowedTime() - std::chrono::milliseconds(sinceStart.elapsed());
        if (left > 0ms) {
            deadlineTimer.start(left);
            return;
        }
        deadlinePassed = true;
        abortLater();
    });
    // The connect time-out starts when the request leaves the queue for a connection: one
    // waiting behind busy connections (six per server) has not been sent and must not time out
    // unsent. The deadline, the last resort, runs from the start.
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &connectTimer, [&] {
        if (!connected && !connectTimer.isActive())
            connectTimer.start(connectTimeout);
    });
    deadlineTimer.start(allowedTime());
    // The owner's end (a page left) ends its requests, queued or on the wire.
    if (requester.object) {
        QObject::connect(requester.object, &QObject::destroyed, reply, [&] {
            abandoned = true;
            abortLater();
        });
    }

    co_await reply;
    connectTimer.stop();
    receiveTimer.stop();
    deadlineTimer.stop();
    readAvailable();   // whatever arrived with the end of the answer

    HttpOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (abandoned) {
        outcome.kind = HttpOutcome::Failure;
        outcome.abandoned = true;
        qCInfo(lcCatalog).noquote() << "request abandoned with its page:" << redact(url.toString());
    } else if (gaveWay) {
        outcome.kind = HttpOutcome::Failure;
        outcome.gaveWay = true;
        qCInfo(lcCatalog).noquote() << "request ended for one that goes first, to be asked again:"
                                    << redact(url.toString());
    } else if (connectTimedOut && !connected) {
        outcome.kind = HttpOutcome::ConnectTimeout;
        qCWarning(lcCatalog).noquote() << "connection timed out:" << redact(url.toString());
    } else if (tooLarge || redirectRefused) {
        outcome.kind = HttpOutcome::Failure;
        outcome.tooLarge = true;
    } else if (receiveTimedOut || deadlinePassed || isTransportError(reply->error()) || !status.isValid()) {
        outcome.kind = HttpOutcome::Failure;
        qCWarning(lcCatalog).noquote() << (deadlinePassed ? "answer not complete in time:"
                                           : receiveTimedOut ? "no answer in time:" : "request failed:")
                                       << redact(url.toString()) << redact(reply->errorString());
    } else {
        outcome.kind = HttpOutcome::Answer;
        outcome.status = status.toInt();
        // A refused answer is small, and the server-message rule reads its bytes.
        if (file && outcome.status == 200)
            outcome.file = std::move(file);
        else
            outcome.body = file ? file->readAll() : std::move(received);
    }
    co_return outcome;
}

ApiResponse responseOf(HttpOutcome &&outcome)
{
    switch (outcome.kind) {
    case HttpOutcome::Answer:
        if (outcome.file && outcome.file->size() > 0)
            return ApiResponse(outcome.status, AnswerBody(std::move(outcome.file)));
        if (outcome.body.isEmpty())
            return ApiResponse(outcome.status);
        return ApiResponse(outcome.status, AnswerBody(std::move(outcome.body)));
    case HttpOutcome::ConnectTimeout:
        return ApiResponse(502);
    case HttpOutcome::Failure:
        break;
    }
    ApiResponse failed(0);
    failed.tooLarge = outcome.tooLarge;
    failed.gaveWay = outcome.gaveWay;
    return failed;
}

// The server-message rule: a failed answer whose body is a JSON object with a text "title"
// and/or "body" is shown to the viewer, and the response says so.
QCoro::Task<void> showServerMessage(ApiResponse &response, bool show = true)
{
    if (response.statusCode == 200 || !response.body)
        co_return;
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    const QByteArray bytes = response.body->bytes();
    auto read = [bytes] { return parseJsonText(std::string_view(bytes.constData(), size_t(bytes.size()))); };
    QCoro::Task<json> reading = readInBackgroundWhenLarge(bytes.size(), std::move(read));
    const json answer = co_await std::move(reading);
    try {
        if (!answer.is_object())
            co_return;
        const json *title = jsonMember(answer, "title");
        const json *text = jsonMember(answer, "body");
        if (!title && !text)
            co_return;
        // A member that is not text means there is nothing to show; the flag stays false so
        // that the caller reports the failure itself.
        if ((title && !title->is_string()) || (text && !text->is_string()))
            co_return;
        MessageOptions options;
        if (title)
            options.title = QString::fromStdString(title->get<std::string>());
        if (text)
            options.message = QString::fromStdString(text->get<std::string>());
        if (show)
            showMessage(options);
        response.messageShown = show;
        response.shownTitle = options.title;
        response.shownText = options.message;
    } catch (const std::exception &error) {
        qCWarning(lcCatalog) << "server message not shown:" << error.what();
    }
}

// Hands the slot on (the in-flight mark stays set while a request waits for it) and hides the
// overlay on every way out of a request, thrown errors included.
struct SlotHold {
    SlotHold() = default;
    ~SlotHold() { releaseSlot(); }
    SlotHold(const SlotHold &) = delete;
    SlotHold &operator=(const SlotHold &) = delete;
};

struct RequestScope {
    bool overlay;
    bool abandonable;
    RequestScope(bool withOverlay, bool owned) : overlay(withOverlay), abandonable(withOverlay && owned)
    {
        if (overlay)
            showLoading(true);
        if (abandonable)
            beginAbandonableWait();
    }
    ~RequestScope()
    {
        if (abandonable)
            endAbandonableWait();
        if (overlay)
            showLoading(false);
    }
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;
};

} // namespace

const QByteArray &AnswerBody::bytes() const &
{
    if (m_file && !m_read) {
        m_bytes = m_file->readAll();
        m_read = true;
    }
    return m_bytes;
}

QByteArray AnswerBody::bytes() &&
{
    std::as_const(*this).bytes();
    return std::move(m_bytes);
}

ApiResponse::ApiResponse(int statusCode, std::optional<AnswerBody> body) : statusCode(statusCode), body(std::move(body))
{
}

bool apiRequestInFlight()
{
    return inFlight;
}

QCoro::Task<ApiResponse> callPlayerApi(json parameters, std::optional<Account> account, bool withLoadingOverlay,
                                       int timeout, AnswerLimits limits, RequestOwner owner)
{
    co_return co_await callPlayerApi(std::move(parameters), std::move(account), withLoadingOverlay,
                                     std::chrono::milliseconds(std::chrono::seconds(timeout)), limits,
                                     std::move(owner));
}

QCoro::Task<ApiResponse> callPlayerApi(json parameters, std::optional<Account> account, bool withLoadingOverlay,
                                       std::chrono::milliseconds timeout, AnswerLimits limits, RequestOwner owner)
{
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

    // A request the viewer watches the overlay for is the viewer's, whatever its owner says.
    const RequestKind kind = withLoadingOverlay ? RequestKind::Viewer : owner.kind;
    const QString endpointText = endpoint.toString();
    const bool showsServerMessage = !owner.keepsServerMessage;
    HttpOutcome outcome;
    bool sent = false;
    // An owner already gone (a page left while its request was being made) takes no turn.
    if (owner.gone()) {
        qCInfo(lcCatalog).noquote() << "request not sent, its page has gone:" << redact(endpoint.toString());
        co_return ApiResponse(0);
    }
    {
        // The overlay shows from the start: the viewer waits as long for a request that waits
        // its turn as for one on the wire.
        const RequestScope scope(withLoadingOverlay, owner.given);
        // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
        SlotWaiter waiter;
        waiter.kind = kind;
        waiter.endpoint = endpointText;
        SlotTurn turn{owner, &waiter};
        const bool myTurn = co_await turn;
        if (myTurn) {
            const SlotHold hold;
            if (owner.gone() || (owner.wanted && !owner.wanted())) {
                qCInfo(lcCatalog).noquote() << "request not sent, no longer wanted:" << redact(endpoint.toString());
            } else if (waiter.yielded) {
                qCInfo(lcCatalog).noquote() << "request not sent, another goes first:" << redact(endpoint.toString());
                outcome.gaveWay = true;
            } else {
                sent = true;
                std::function<void()> *endOnWire = kind == RequestKind::GivesWay ? &waiter.endOnWire : nullptr;
                outcome = co_await sendHttp(endpoint, "POST", QByteArray::fromStdString(body.dump()), timeout, timeout,
                                            limits, std::move(owner), {}, endOnWire);
            }
        }
    }
    // A panel whose request of this kind went unanswered lets every other request go first
    // until one is answered again.
    if (kind == RequestKind::GivesWay && sent) {
        if (outcome.kind == HttpOutcome::Answer)
            unansweredEndpoints.remove(endpointText);
        else if (!outcome.gaveWay && !outcome.abandoned)
            unansweredEndpoints.insert(endpointText);
    }
    // Shown after the overlay is gone, so that a server message shows on a free page.
    ApiResponse response = responseOf(std::move(outcome));
    co_await showServerMessage(response, showsServerMessage);
    co_return response;
}

QCoro::Task<ApiResponse> fetchText(QString address, FetchTimeouts timeouts, AnswerLimits limits, RequestOwner owner,
                                   RedirectCheck allowRedirect)
{
    HttpOutcome outcome = co_await sendHttp(QUrl(address), "GET", QByteArray(), timeouts.connect, timeouts.receive,
                                            limits, std::move(owner), std::move(allowRedirect));
    ApiResponse response = responseOf(std::move(outcome));
    co_await showServerMessage(response);
    co_return response;
}

QCoro::Task<BytesResponse> fetchBytes(QString address, qint64 maxBytes, FetchTimeouts timeouts, RequestOwner owner,
                                      RedirectCheck allowRedirect)
{
    HttpOutcome outcome = co_await sendHttp(QUrl(address), "GET", QByteArray(), timeouts.connect, timeouts.receive,
                                            AnswerLimits(maxBytes), std::move(owner), std::move(allowRedirect));
    switch (outcome.kind) {
    case HttpOutcome::Answer:
        co_return BytesResponse{outcome.status, std::move(outcome.body)};
    case HttpOutcome::ConnectTimeout:
        co_return BytesResponse{502, {}};
    case HttpOutcome::Failure:
        break;
    }
    co_return BytesResponse{0, {}};
}

} // namespace tarnovelle
