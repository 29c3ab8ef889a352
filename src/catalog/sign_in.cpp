/*
 * Checks a user name and password with the player API and turns the answer into account state.
 * loginAccount serves a viewer signing in: it shows a message for a refusal and returns an account
 * only when the status is OK. refreshAccountInfo rechecks a known account and shows no message
 * itself. Both read the body with readAnswer, then run applyLoginResponse on a copy, because that
 * function changes fields one by one and throws RecordFormatError on answers it cannot use. Server
 * details are applied before user details, which depend on them.
 */
#include "catalog/sign_in.h"

#include "catalog/api_client.h"
#include "catalog/json_text.h"
#include "catalog/logging.h"
#include "core/app_hooks.h"
#include "core/clock.h"
#include "core/run_in_background.h"

#include <QUrl>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tarnovelle {

using json = nlohmann::ordered_json;

namespace {

// A text member; anything that is not text counts as absent.
std::optional<QString> textOf(const json &object, const char *key)
{
    const json *value = jsonMember(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// The messages name the key but not the value, since the password is read through here too.
QString requiredTextOf(const json &object, const char *key)
{
    const json *value = jsonMember(object, key);
    if (!value)
        throw RecordFormatError(std::string("sign-in answer lacks '") + key + "'");
    if (!value->is_string())
        throw RecordFormatError(std::string("sign-in answer member '") + key + "' is not a text");
    return QString::fromStdString(value->get<std::string>());
}

// A whole number given as a number or as a text holding one; the fallback otherwise.
// A number that does not fit a qint64 cannot be read either.
qint64 wholeNumberOf(const json &value, qint64 fallback)
{
    // Tested first because is_number_integer is true for unsigned numbers as well, and reading one
    // above 2^63 - 1 as qint64 would wrap.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number <= std::uint64_t(std::numeric_limits<qint64>::max()) ? qint64(number) : fallback;
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        // 2^63 is exact as a double; every whole double below it and at or above -2^63 fits.
        constexpr double limit = 9223372036854775808.0;
        const double number = value.get<double>();
        // 3.0 is taken as 3, while 3.5, NaN and infinity give the fallback. The upper bound is
        // exclusive because 2^63 itself is one too large.
        const bool whole = std::isfinite(number) && number == std::trunc(number);
        return whole && number >= -limit && number < limit ? qint64(number) : fallback;
    }
    if (value.is_string()) {
        bool ok = false;
        // toLongLong refuses trailing characters and overflow: " 42 " gives 42 after trimming,
        // while "42a" and "4.2" give the fallback.
        const qint64 number = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? number : fallback;
    }
    return fallback;
}

double numberOf(const json *value, double fallback)
{
    return value ? numberOrNumericText(*value).value_or(fallback) : fallback;
}

// The service's clock in ISO 8601 form; without a zone it is local time.
QDateTime parseServiceTime(const json &serverInfo)
{
    const QString text = requiredTextOf(serverInfo, "time_now");
    QString iso = text;
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!time.isValid())
        throw RecordFormatError("sign-in answer 'time_now' is not a date and time");
    // Text without a zone was read in the system's zone. The same date and wall time are put in
    // the Clock's zone instead; a time with Z or an offset keeps its own.
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), Clock::instance().timeZone());
    return time;
}

// The panel's base address from the answer's parts, each set on its own so that no part can
// change another; anything but a web scheme and a plain host name or address is refused.
QString panelAddress(const QString &protocol, const QString &host, int port)
{
    const QString scheme = protocol.toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw RecordFormatError("sign-in answer 'protocol' is not a web scheme");
    QUrl address;
    address.setScheme(scheme);
    // Strict mode leaves the host empty for anything but a host name or an address.
    address.setHost(host, QUrl::StrictMode);
    address.setPort(port);
    if (!address.isValid() || address.host().isEmpty())
        throw RecordFormatError("sign-in answer 'url' is not a host name or address");
    return address.toString(QUrl::FullyEncoded);
}

void applyServerInfo(Account &account, const json &serverInfo)
{
    const QString protocol = textOf(serverInfo, "protocol").value_or(QStringLiteral("http"));
    const std::optional<QString> url = textOf(serverInfo, "url");
    const json *portValue = jsonMember(serverInfo, "port");
    // A missing, unreadable or out-of-range port becomes 80, as 0 and 70000 do; after the check
    // the cast to int loses nothing.
    qint64 port = portValue ? wholeNumberOf(*portValue, 80) : 80;
    if (port < 1 || port > 65535)
        port = 80;
    account.dns = url ? std::optional(panelAddress(protocol, *url, int(port))) : std::nullopt;

    account.dummyEpg = textOf(serverInfo, "dummy_epg");
    const json *tnAuth = jsonMember(serverInfo, "tn_auth");
    // Only a JSON true counts, not 1 or "true". It is set before the logo and colour below and
    // before applyUserInfo, which all depend on it.
    account.allowCustomization = tnAuth && tnAuth->is_boolean() && tnAuth->get<bool>();
    account.language = textOf(serverInfo, "language");
    if (account.allowCustomization) {
        account.logo = textOf(serverInfo, "logo");
        if (account.logo && account.logo->isEmpty())
            account.logo.reset();
        account.color = textOf(serverInfo, "color");
    } else {
        account.logo.reset();
        account.color.reset();
    }

    // A server part without a readable "time_now" throws here, after fields above have already
    // changed; callers therefore work on a copy.
    const QDateTime serviceNow = parseServiceTime(serverInfo);
    // Own clock minus service clock, in whole hours with the sign turned: two hours ahead give
    // 7,200,000 ms and a shift of -2, 90 minutes ahead round from 1.5 to 2 and also give -2, 20
    // minutes give 0.
    const qint64 aheadMs = Clock::instance().now().toMSecsSinceEpoch() - serviceNow.toMSecsSinceEpoch();
    // std::round takes halves away from zero.
    account.timeShift = -int(std::round(double(aheadMs) / 3'600'000.0));
}

void applyUserInfo(Account &account, const json &userInfo)
{
    // The account takes the name and password the service sends back, not those that were typed.
    account.username = requiredTextOf(userInfo, "username");
    account.password = requiredTextOf(userInfo, "password");
    if (account.allowCustomization)
        account.message = textOf(userInfo, "message");
    else
        account.message.reset();

    // Without "exp_date" the account keeps the expiry it had; an unreadable one counts as 0
    // seconds.
    if (const json *expDate = jsonMember(userInfo, "exp_date"))
        account.expiry = dateTimeFromSeconds(wholeNumberOf(*expDate, 0));

    const json *maxConnections = jsonMember(userInfo, "max_connections");
    const qint64 connections = maxConnections ? wholeNumberOf(*maxConnections, 1) : 1;
    account.maxConnections = connections >= std::numeric_limits<int>::min() && connections <= std::numeric_limits<int>::max()
        ? int(connections)
        : 1;
    const QString status = textOf(userInfo, "status").value_or(QString());
    const double auth = numberOf(jsonMember(userInfo, "auth"), 0);
    account.playlistName = textOf(userInfo, "playlist_name");

    const QDateTime now = Clock::instance().now();
    if (status == QLatin1String("Active")) {
        // An active account is OK only with auth 1 and an expiry still ahead. With an expiry ahead
        // but another auth, or with no expiry at all, neither branch runs and the status stays as
        // it came in.
        if (auth == 1 && account.expiry && *account.expiry > now) {
            account.status = AccountStatus::OK;
            account.lastChecked = now;
        } else if (account.expiry && *account.expiry < now) {
            account.status = AccountStatus::EXPIRED;
        }
    } else {
        // Any other status text, a missing one included, disables the account whatever its expiry.
        account.status = AccountStatus::DISABLED;
    }
}

// Reads the answer off the interface thread when it is large.
QCoro::Task<json> readAnswer(const AnswerBody &body)
{
    const QByteArray bytes = body.bytes();
    // The lambda holds its own QByteArray, so the view it parses stays valid on another thread.
    auto read = [bytes] { return parseJsonText(std::string_view(bytes.constData(), size_t(bytes.size()))); };
    QCoro::Task<json> reading = readInBackgroundWhenLarge(bytes.size(), std::move(read));
    co_return co_await std::move(reading);
}

json answerObject(json answer)
{
    if (answer.is_discarded())
        throw RecordFormatError("sign-in answer is not JSON");
    if (!answer.is_object())
        throw RecordFormatError("sign-in answer is not an object");
    return answer;
}

void show(const QString &text, std::optional<QString> title = std::nullopt)
{
    MessageOptions options;
    options.title = std::move(title);
    options.message = text;
    showMessage(options);
}

QString messageForStatus(const ApiResponse &response)
{
    switch (response.statusCode) {
    case 0: return response.tooLarge ? signInText::tooLarge : signInText::noAnswer;
    case 401:
    case 403: return response.body ? response.body->text() : signInText::accessDenied;
    // The same text as for a name or password under two characters.
    case 404: return signInText::tooShort;
    default: return signInText::unknown;
    }
}

} // namespace

Account &applyLoginResponse(Account &account, const json &answer)
{
    if (!answer.is_object())
        throw RecordFormatError("sign-in answer is not an object");
    const json *serverInfo = jsonMember(answer, "server_info");
    const json *userInfo = jsonMember(answer, "user_info");
    if ((serverInfo && !serverInfo->is_object()) || (userInfo && !userInfo->is_object()))
        throw RecordFormatError("sign-in answer parts are not objects");
    // Server part first: applyUserInfo reads the allowCustomization set here. A part that is
    // absent leaves its fields, and for the user part the status, as they were.
    if (serverInfo)
        applyServerInfo(account, *serverInfo);
    if (userInfo)
        applyUserInfo(account, *userInfo);
    const json *tarnovelle = jsonMember(answer, "tarnovelle");
    // Unlike the parts above, this is reset to false when the member is absent.
    account.tarnovelle = tarnovelle && tarnovelle->is_boolean() && tarnovelle->get<bool>();
    return account;
}

QString formatExpiry(const QDateTime &expiry)
{
    return expiry.toTimeZone(Clock::instance().timeZone()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QCoro::Task<std::optional<Account>> loginAccount(Account account, Credentials credentials, RequestOwner owner)
{
    // These refer to the coroutine's own parameter and so stay valid across the waits.
    const QString &username = credentials.username();
    const QString &password = credentials.password();
    if (username.size() < 2 || password.size() < 2) {
        show(signInText::tooShort);
        co_return std::nullopt;
    }
    registerSecret(password);

    try {
        json credentials = json::object();
        credentials["username"] = username.toStdString();
        credentials["password"] = password.toStdString();
        owner.kind = RequestKind::Viewer;
        // Copied before the owner is moved into the call, because it is asked afterwards whether
        // the viewer has gone.
        const RequestOwner leftBy = owner;
        const ApiResponse response =
            co_await callPlayerApi(std::move(credentials), std::nullopt, true, 10, {}, std::move(owner));
        // The viewer has left the wait: nothing more to say or do.
        if (leftBy.gone())
            co_return std::nullopt;
        if (response.statusCode == 200 && response.body) {
            json answer = co_await readAnswer(*response.body);
            Account updated = account;
            applyLoginResponse(updated, answerObject(std::move(answer)));
            switch (updated.status) {
            case AccountStatus::DISABLED:
                show(signInText::disabled);
                co_return std::nullopt;
            case AccountStatus::EXPIRED:
                show(signInText::expiredOn + (updated.expiry ? formatExpiry(*updated.expiry) : QString()),
                     signInText::expiredTitle);
                co_return std::nullopt;
            case AccountStatus::NOT_FOUND:
                show(signInText::notFound);
                co_return std::nullopt;
            case AccountStatus::OK:
                break;
            }
            co_return updated;
        }
        if (!response.messageShown)
            show(messageForStatus(response));
        co_return std::nullopt;
    } catch (const std::exception &error) {
        qCWarning(lcCatalog).noquote() << "sign-in failed:" << redact(QString::fromUtf8(error.what()));
    }
    // Reached only from the catch, since each way through the try block returns.
    showLoading(false);
    show(signInText::unreadable);
    co_return std::nullopt;
}

// The account is held by reference across the waits, so the caller must keep it alive until the
// task ends.
QCoro::Task<bool> refreshAccountInfo(Account &account, RequestKind kind)
{
    if (!account.lastChecked)
        account.lastChecked = Clock::instance().now();
    registerSecret(account.password);
    json credentials = json::object();
    credentials["username"] = account.username.toStdString();
    credentials["password"] = account.password.toStdString();
    const ApiResponse response =
        co_await callPlayerApi(std::move(credentials), std::nullopt, false, 10, {}, RequestOwner(nullptr, kind));
    if (response.statusCode == 200) {
        if (!response.body) {
            qCWarning(lcCatalog) << "account check answered without a body";
            co_return false;
        }
        json answer = co_await readAnswer(*response.body);
        try {
            Account updated = account;
            applyLoginResponse(updated, answerObject(std::move(answer)));
            account = std::move(updated);
        } catch (const std::exception &error) {
            // An unreadable answer counts as a failed check; the account keeps its state.
            qCWarning(lcCatalog).noquote() << "account check answer unreadable:"
                                           << redact(QString::fromUtf8(error.what()));
            co_return false;
        }
        // An expired or disabled account is stored as such and still gives false.
        co_return account.status == AccountStatus::OK;
    }
    // Other failures, such as no answer, leave the status alone, so a lost connection does not
    // mark a good account.
    if (response.statusCode == 404)
        account.status = AccountStatus::NOT_FOUND;
    co_return false;
}

} // namespace tarnovelle
