#pragma once

#include "catalog/account.h"
#include "catalog/answer_file.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarnovelle {

// The body of an answer as it arrived: the UTF-8 bytes in one buffer, turned into text only
// when a reader asks for text, so that a large catalogue answer is never held twice. A body
// kept in a file (see AnswerLimits::inFile) is read into memory only when its bytes or text
// are asked for; a reader that maps the file takes file() instead.
class AnswerBody {
public:
    AnswerBody() = default;
    AnswerBody(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    AnswerBody(const QString &text) : m_bytes(text.toUtf8()) {}
    explicit AnswerBody(std::shared_ptr<AnswerFile> file) : m_file(std::move(file)) {}

    QString text() const { return QString::fromUtf8(bytes()); }
    operator QString() const { return text(); }
    const QByteArray &bytes() const &;
    // Hands the buffer over without a copy (a reader that pads it in place needs it unshared).
    QByteArray bytes() &&;
    QByteArray toUtf8() const { return bytes(); }
    // The file the body was kept in, if it was.
    const std::shared_ptr<AnswerFile> &file() const { return m_file; }

    friend bool operator==(const AnswerBody &a, const AnswerBody &b) { return a.bytes() == b.bytes(); }
    friend bool operator==(const AnswerBody &a, const QString &b) { return a.text() == b; }

private:
    mutable QByteArray m_bytes;
    mutable bool m_read = false;   // a file's bytes have been read into m_bytes
    std::shared_ptr<AnswerFile> m_file;
};

// The result of one web request. Building one shows nothing; callPlayerApi and fetchText
// apply the server-message rule when the answer arrives: a failed answer whose body is a JSON
// object with a text "title" and/or "body" is shown to the viewer before the caller sees it,
// and messageShown tells the caller to stay silent.
struct ApiResponse {
    int statusCode;                    // the server's; 0 no answer (or not sent); 502 connect time-out
    std::optional<AnswerBody> body;    // the answer whatever its status; nothing when empty or no answer
    bool messageShown = false;
    // What was shown when messageShown is set, so that a caller reporting more can keep it; for
    // a request whose owner keeps the server's message (RequestOwner::keepsServerMessage), what
    // would have been shown, messageShown staying false.
    std::optional<QString> shownTitle;
    std::optional<QString> shownText;
    bool hasServerMessage() const { return shownTitle || shownText; }
    bool tooLarge = false;             // no answer (0): the answer ran past its size cap
    // No answer (0): a request that gives way (RequestKind::GivesWay) was ended, queued or on
    // the wire, for another that went first. Nothing failed: its caller asks again later.
    bool gaveWay = false;

    explicit ApiResponse(int statusCode, std::optional<AnswerBody> body = std::nullopt);
};

// Limits on one answer besides the per-wait time-outs: its size, and the time the whole
// answer may take, so that a server trickling bytes cannot hold a request for ever.
struct AnswerLimits {
    qint64 maxBytes = 8 * 1024 * 1024;
    std::chrono::milliseconds deadline{std::chrono::minutes(2)};
    // Above zero, the deadline follows progress: every byte that arrives adds 1/rate seconds
    // to it, so that a slow link whose bytes keep coming finishes its answer, while a trickle
    // below the rate still ends. The size cap bounds it: deadline + maxBytes / rate at most.
    qint64 progressBytesPerSecond = 0;

    AnswerLimits() = default;
    // A cap of the caller's own (a subtitle page, an archive) with the usual deadline.
    AnswerLimits(qint64 maxBytes, std::chrono::milliseconds deadline = std::chrono::minutes(2),
                 qint64 progressBytesPerSecond = 0)
        : maxBytes(maxBytes), deadline(deadline), progressBytesPerSecond(progressBytesPerSecond)
    {
    }

    // The time the answer may have taken from the request's start once `received` bytes came.
    std::chrono::milliseconds allowedTime(qint64 received) const
    {
        if (progressBytesPerSecond <= 0)
            return deadline;
        return deadline + std::chrono::milliseconds(received * 1000 / progressBytesPerSecond);
    }

    // The panel's catalogue lists and their categories run to hundreds of megabytes, on links
    // of any speed: ten minutes, and as long again as the bytes keep coming at 16 KiB/s (the
    // largest list may so take about nine hours; the receive time-out still ends a wait for
    // the next bytes).
    static AnswerLimits catalogueDownload() { return {512 * 1024 * 1024, std::chrono::minutes(10), 16 * 1024}; }
    // The same, the body kept in an unnamed file of the cache folder as it arrives (in
    // memory when no such file can be made or written), so that a list of tens of megabytes
    // is never resident whole.
    static AnswerLimits catalogueDownloadInFile()
    {
        AnswerLimits limits = catalogueDownload();
        limits.inFile = true;
        return limits;
    }

    bool inFile = false;
};

// Who waits for a panel request, which decides its place in the panel's queue.
enum class RequestKind : quint8 {
    // Work of the program's own (a catalogue refresh's lists, account checks at the start,
    // preferences): waits its turn in order and, once sent, runs its course.
    Background,
    // Background work that gives way (an EPG batch): a viewer's request waiting behind it on
    // the wire ends it at once (see ApiResponse::gaveWay), and once such a request to a panel
    // has gone unanswered, every other request goes ahead of the next ones to that panel and
    // ends them on the wire, so that a hanging panel costs the others one time-out at most.
    GivesWay,
    // A request the viewer waits for (a sign-in, a new playlist's account check, a movie's or
    // series' info): goes ahead of every queued background request. A request with the loading
    // overlay is always the viewer's.
    Viewer,
};

// The object whose end ends a request (a page's state): a request whose owner has gone is
// aborted at once, or not sent at all. A default owner is nobody's: the request runs its course.
// `wanted`, when set, is asked once the request's turn comes: a request no longer wanted (a
// screen shows another category or day by then) is not sent, and gives status 0.
struct RequestOwner {
    RequestOwner() = default;
    RequestOwner(const QObject *object, RequestKind kind = RequestKind::Background)
        : given(object != nullptr), object(object), kind(kind)
    {
    }
    RequestOwner(const QObject *object, std::function<bool()> wanted, RequestKind kind = RequestKind::Background)
        : given(object != nullptr), object(object), wanted(std::move(wanted)), kind(kind)
    {
    }
    bool gone() const { return given && !object; }

    bool given = false;
    QPointer<const QObject> object;
    std::function<bool()> wanted;
    RequestKind kind = RequestKind::Background;
    // The requester shows the server's message itself (background work that says a repeated
    // failure once): the response carries it, and nothing is shown.
    bool keepsServerMessage = false;
};

// True while a callPlayerApi request is on the wire or has the panel's turn.
bool apiRequestInFlight();

// POSTs the parameters as a JSON object to the player API: the account's panel, or the
// playlist service when no account is given or the account is served by the service. With
// an account its credentials and "tarnovelle": "1" are added. Only one request runs at a
// time: one made while another runs waits for its turn (with its overlay shown from the
// start), the viewer's requests first, then the others in the order they were made (see
// RequestKind), and is sent then, unless its owner has gone meanwhile. A wait with the overlay
// whose owner is given can be left by the back key (its page closes or ends the request).
// `timeout` is both the connect and the receive time-out, counted from its sending. An answer
// beyond `limits` fails like no answer (status 0). Never throws for network failures.
QCoro::Task<ApiResponse> callPlayerApi(nlohmann::ordered_json parameters,
                                       std::optional<Account> account = std::nullopt,
                                       bool withLoadingOverlay = true, int timeout = 50, AnswerLimits limits = {},
                                       RequestOwner owner = {});
// The same with a time-out below a second, for tests.
QCoro::Task<ApiResponse> callPlayerApi(nlohmann::ordered_json parameters, std::optional<Account> account,
                                       bool withLoadingOverlay, std::chrono::milliseconds timeout,
                                       AnswerLimits limits = {}, RequestOwner owner = {});

// Decides whether a request may follow a redirect to the (resolved) address. An empty check
// lets Qt's own policy decide.
using RedirectCheck = std::function<bool(const QUrl &)>;

struct FetchTimeouts {
    std::chrono::milliseconds connect{5000};
    // A server that stalls must not hold its caller (and the caller's overlay) for ever.
    std::chrono::milliseconds receive{30000};
};

// GETs a complete address and hands back its status and text; no overlay, no one-at-a-time
// rule. An answer beyond `limits` fails like no answer (status 0). Never throws for network
// failures.
QCoro::Task<ApiResponse> fetchText(QString address, FetchTimeouts timeouts = {}, AnswerLimits limits = {},
                                   RequestOwner owner = {}, RedirectCheck allowRedirect = {});

// The same for bytes that are not text (archives); the status as fetchText gives it, the body
// empty unless an answer arrived. The cap is required: nothing outside is read unbounded.
struct BytesResponse {
    int statusCode = 0;
    QByteArray body;
};
QCoro::Task<BytesResponse> fetchBytes(QString address, qint64 maxBytes, FetchTimeouts timeouts = {},
                                      RequestOwner owner = {}, RedirectCheck allowRedirect = {});

} // namespace tarnovelle
