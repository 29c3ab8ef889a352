/*
 * Runs small HTTP servers on loopback that answer from scripted responses. A socket's bytes gather
 * in m_buffers until onReadyRead has a whole request; dispatch records it, picks a handler and
 * either answers through respond or holds, delays or stalls the answer. Each connection carries
 * one request and is closed after the answer. Everything runs in the event loop of the server's
 * thread, so that loop must turn for a client to be answered. The second half works on raw
 * sockets, to give addresses where connecting hangs or is refused.
 */
#include "support/fixture_server.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

namespace {

const QString playerApiPath = QStringLiteral("/player_api.php");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Gives an empty string when the body is no object or has no action. An action that is not a
// string is given as its JSON text, so the number 5 matches a handler registered as "5".
QString actionOf(const RecordedRequest &request)
{
    if (!request.json.is_object())
        return QString();
    const auto it = request.json.find("action");
    if (it == request.json.end())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

bool isPlayerApi(const RecordedRequest &request)
{
    return request.method == "POST" && request.path == playerApiPath;
}

} // namespace

ScriptedResponse jsonResponse(const nlohmann::ordered_json &json, int status)
{
    ScriptedResponse response;
    response.status = status;
    response.body = QByteArray::fromStdString(json.dump());
    return response;
}

ScriptedResponse textResponse(const QByteArray &text, int status, const QByteArray &contentType)
{
    ScriptedResponse response;
    response.status = status;
    response.body = text;
    response.contentType = contentType;
    return response;
}

FixtureServer::FixtureServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FixtureServer::onNewConnection);
    // Port 0 lets the system choose a free port, so several servers can run side by side. Failure
    // ends the process, since no test could go on without it.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("fixture server cannot listen: %s", qPrintable(m_server->errorString()));
}

FixtureServer::~FixtureServer()
{
    // Sockets are children of the server; close them before the routes go away.
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *socket : sockets) {
        // abort makes the socket emit disconnected, whose handler would change m_buffers and
        // schedule a deletion while the server is being destroyed; cutting the connections first
        // prevents that.
        socket->disconnect(this);
        socket->abort();
    }
}

quint16 FixtureServer::port() const
{
    return m_server->serverPort();
}

QString FixtureServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FixtureServer::on(const QByteArray &method, const QString &path, Handler handler)
{
    // The method is stored in upper case because onReadyRead upper-cases the one it receives, and
    // the lookup in dispatch is exact.
    m_routes.insert({method.toUpper(), path}, std::move(handler));
}

void FixtureServer::on(const QByteArray &method, const QString &path, ScriptedResponse response)
{
    on(method, path, [response](const RecordedRequest &) { return response; });
}

void FixtureServer::onAction(const QString &action, Handler handler)
{
    m_actions.insert(action, std::move(handler));
}

void FixtureServer::onAction(const QString &action, ScriptedResponse response)
{
    onAction(action, [response](const RecordedRequest &) { return response; });
}

void FixtureServer::serveBytes(const QString &path, QByteArray data, QByteArray contentType)
{
    Handler handler = [this, data = std::move(data), contentType = std::move(contentType)](
                          const RecordedRequest &request) { return serveRange(request, data, contentType); };
    on("GET", path, handler);
    // HEAD shares the handler, so its headers, length included, are those of GET; respond leaves
    // out the body.
    on("HEAD", path, handler);
}

void FixtureServer::serveFile(const QString &path, const QString &filePath, QByteArray contentType)
{
    Handler handler = fileHandler(filePath, std::move(contentType));
    on("GET", path, handler);
    on("HEAD", path, handler);
}

void FixtureServer::serveFilesUnder(const QString &prefix, const QString &filePath, QByteArray contentType)
{
    // Kept in order of registration, and dispatch takes the first prefix that fits, so a longer
    // prefix must be added before a shorter one that covers it.
    m_prefixRoutes.append({prefix, fileHandler(filePath, std::move(contentType))});
}

Handler FixtureServer::fileHandler(const QString &filePath, QByteArray contentType)
{
    // The file is read anew at each request, so a test may change or remove it between two
    // requests.
    return [this, filePath, contentType = std::move(contentType)](const RecordedRequest &request) {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            return textResponse("no such file", 404);
        return serveRange(request, file.readAll(), contentType);
    };
}

// Answers one byte range, or all the data when no Range header is sent. For 1000 bytes,
// "bytes=0-99" gives 206 with 100 bytes, "bytes=900-" and "bytes=-100" both give bytes 900 to 999,
// and "bytes=1000-" gives 416.
ScriptedResponse FixtureServer::serveRange(const RecordedRequest &request, const QByteArray &data,
                                           const QByteArray &contentType) const
{
    ScriptedResponse response;
    response.contentType = contentType;
    response.headers.emplaceBack("Accept-Ranges", "bytes");
    const qint64 size = data.size();
    const QByteArray range = request.headers.value("range").trimmed();
    if (range.isEmpty()) {
        response.body = data;
        return response;
    }
    static const QRegularExpression form(QStringLiteral(R"(^bytes=(\d*)-(\d*)$)"));
    const auto match = form.match(QString::fromLatin1(range));
    // Stays -1 when the header is not understood, so that a malformed range, a list of ranges or a
    // bare "bytes=-" ends in the 416 branch.
    qint64 first = -1;
    qint64 last = size - 1;
    if (match.hasMatch() && !(match.captured(1).isEmpty() && match.captured(2).isEmpty())) {
        if (match.captured(1).isEmpty()) {   // suffix: the last N bytes
            // A suffix longer than the data is cut to the whole of it. A suffix of 0 makes first
            // equal to size, which is refused below.
            first = qMax<qint64>(0, size - match.captured(2).toLongLong());
        } else {
            first = match.captured(1).toLongLong();
            // An end past the data is cut to the last byte: "bytes=990-2000" of 1000 bytes gives
            // 990 to 999.
            if (!match.captured(2).isEmpty())
                last = qMin(last, match.captured(2).toLongLong());
        }
    }
    // With empty data first can never be below size, so any range gets 416.
    if (first < 0 || first >= size || last < first) {
        response.status = 416;
        response.body.clear();
        response.headers.emplaceBack("Content-Range", "bytes */" + QByteArray::number(size));
        return response;
    }
    response.status = 206;
    // Both ends are inclusive, hence the + 1.
    response.body = data.mid(first, last - first + 1);
    response.headers.emplaceBack("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                                  + '/' + QByteArray::number(size));
    return response;
}

QList<RecordedRequest> FixtureServer::requests() const
{
    return m_requests;
}

void FixtureServer::clearRequests()
{
    m_requests.clear();
}

// Counts requests as they arrived, answered or not: dispatch records them before it stalls, holds
// or delays. Only POST requests to the player API path count.
int FixtureServer::requestCount(const QString &action) const
{
    int count = 0;
    for (const RecordedRequest &request : m_requests)
        if (isPlayerApi(request) && actionOf(request) == action)
            ++count;
    return count;
}

RecordedRequest FixtureServer::lastRequest(const QString &action) const
{
    // Searches from the newest back; a default-constructed request means that none matched.
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it)
        if (isPlayerApi(*it) && actionOf(*it) == action)
            return *it;
    return RecordedRequest();
}

int FixtureServer::openConnections() const
{
    // A socket has its entry from its acceptance until it disconnects, so the entries are the open
    // connections.
    return int(m_buffers.size());
}

void FixtureServer::onNewConnection()
{
    // One newConnection signal may stand for several waiting connections, so all are taken.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // This runs inside a signal of the socket itself, so the deletion must wait for the
            // event loop.
            socket->deleteLater();
        });
    }
}

// Runs for each chunk that arrives and starts over on the gathered bytes, so a request may be
// split anywhere, even within its blank line.
void FixtureServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    it->append(socket->readAll());
    QByteArray &buffer = *it;
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    RecordedRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // Missing parts of the request line read as empty through value(), so a malformed request is
    // answered with 404 instead of failing on an index.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0).toUpper();
    const QUrl target(QString::fromUtf8(requestLine.value(1)));
    request.path = target.path();
    // The query is kept encoded here, so that an escaped "&" inside a value is not taken for a
    // separator.
    request.query = QUrlQuery(target.query(QUrl::FullyEncoded));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // A request without Content-Length is taken to have no body.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    const qsizetype bodyStart = headerEnd + 4;
    if (buffer.size() - bodyStart < length)
        return;   // wait for the rest of the body
    request.body = buffer.mid(bodyStart, length);
    // The reference into m_buffers must not be used after dispatch, which may abort the socket and
    // so remove its entry.
    buffer.clear();
    // One request per connection: later bytes on it are ignored.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    request.json = nlohmann::ordered_json::parse(request.body.constBegin(), request.body.constEnd(), nullptr,
                                                 /*allow_exceptions=*/false);
    // An empty body or one that is not JSON becomes null, on which handlers can still call find or
    // is_object.
    if (request.json.is_discarded())
        request.json = nullptr;
    dispatch(socket, std::move(request));
}

void FixtureServer::dispatch(QTcpSocket *socket, RecordedRequest request)
{
    // Recording and the signal come before the handler, so a directly connected slot already finds
    // the request in the list.
    m_requests.append(request);
    Q_EMIT requestReceived(request);

    ScriptedResponse response = textResponse("not found", 404);
    // An exact route wins over an action, and an action over a prefix. A player API request with
    // an unknown action keeps the 404.
    const auto route = m_routes.constFind({request.method, request.path});
    if (route != m_routes.constEnd()) {
        response = (*route)(request);
    } else if (isPlayerApi(request)) {
        const auto action = m_actions.constFind(actionOf(request));
        if (action != m_actions.constEnd())
            response = (*action)(request);
    } else if (request.method == "GET" || request.method == "HEAD") {
        for (const auto &[prefix, handler] : std::as_const(m_prefixRoutes)) {
            if (request.path.startsWith(prefix)) {
                response = handler(request);
                break;
            }
        }
    }

    // The socket is left open without a byte, so the client waits until it gives up or the server
    // is destroyed.
    if (response.stall)
        return;
    // Checked before the delay: a held request is answered at its release without waiting delayMs,
    // while one whose hold was released earlier goes on to the delay.
    if (!response.holdUntil.isEmpty() && !m_released.contains(response.holdUntil)) {
        m_held.append(Held{response.holdUntil, socket, request, response});
        return;
    }
    if (response.delayMs > 0) {
        // The socket is the timer's context, so the answer is dropped if the socket is deleted
        // first.
        QTimer::singleShot(response.delayMs, socket,
                           [this, socket, request, response] { respond(socket, request, response); });
        return;
    }
    respond(socket, request, response);
}

void FixtureServer::release(const QString &hold)
{
    // Remembered for good, so later requests with this hold are not held at all.
    m_released.insert(hold);
    QList<Held> answering;
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->hold == hold) {
            // Entries leave m_held before any is answered, so nothing that an answer sets off
            // meets the list half walked.
            answering.append(*it);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    for (const Held &held : std::as_const(answering)) {
        if (held.socket)
            respond(held.socket, held.request, held.response);
    }
}

// A client that hung up stays in m_held until the release, so the state of its socket is checked
// to count only those still waiting.
int FixtureServer::heldCount(const QString &hold) const
{
    return int(std::count_if(m_held.cbegin(), m_held.cend(), [&hold](const Held &held) {
        return held.hold == hold && held.socket && held.socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void FixtureServer::respond(QTcpSocket *socket, const RecordedRequest &request, const ScriptedResponse &response)
{
    if (response.drop) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    // Without a length the client can tell the end of the body only by the closing of the
    // connection.
    if (!response.withoutLength)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const auto &header : response.headers)
        out += header.first + ": " + header.second + "\r\n";
    out += "\r\n";
    if (response.trickleMs > 0 && request.method != "HEAD") {
        socket->write(out);
        // The timer belongs to the socket, so a client that hangs up ends the trickle.
        auto *timer = new QTimer(socket);
        // Shared because the lambda's own copies are const. With body "abc" and 50 ms, the headers
        // go at once, the letters at about 50, 100 and 150 ms, and the close follows at 200.
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = response.body] {
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(response.trickleMs);
        return;
    }
    if (request.method != "HEAD")
        out += response.body;
    socket->write(out);
    // Closes only after the waiting bytes are written, where abort would throw them away.
    socket->disconnectFromHost();
}

// ---------------------------------------------------------------------------------------

namespace {

// Gives a socket that the caller must close, and sets address to loopback with port 0, so that
// bind chooses the port. SOCK_CLOEXEC keeps child processes from inheriting it and holding the
// port.
int loopbackSocket(sockaddr_in &address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        qFatal("socket: %s", strerror(errno));
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    return fd;
}

quint16 boundPort(int fd)
{
    // After a bind to port 0 only the kernel knows the port; it comes in network byte order.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    return ntohs(bound.sin_port);
}

} // namespace

BlackholeListener::BlackholeListener()
{
    sockaddr_in address;
    m_listenFd = loopbackSocket(address);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_listenFd, 0) != 0)
        qFatal("blackhole listener: %s", strerror(errno));
    m_port = boundPort(m_listenFd);
    // The fillers must connect to the port that bind chose, not to port 0.
    address.sin_port = htons(m_port);

    // Fill the accept queue with connections nobody accepts. Once it is full the kernel drops
    // further handshakes, so the next connect hangs until the client gives up.
    for (int i = 0; i < 16; ++i) {
        sockaddr_in unused;
        const int fd = loopbackSocket(unused);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        // The connect does not block, so the wait for a writable socket shows whether the
        // handshake ended. 200 ms without that is taken to mean that the queue is full.
        pollfd wait{fd, POLLOUT, 0};
        const bool connected = ::poll(&wait, 1, 200) == 1;
        if (!connected) {
            ::close(fd);
            // The attempt that hung is closed, but the earlier fillers stay open until the
            // destructor so that they keep their places in the queue.
            return;
        }
        m_fillers.append(fd);
    }
    qFatal("blackhole listener: the accept queue never filled");
}

BlackholeListener::~BlackholeListener()
{
    for (int fd : std::as_const(m_fillers))
        ::close(fd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

QString BlackholeListener::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

quint16 closedPort()
{
    // A bound socket that never listens keeps the port reserved and refuses every connection.
    static const quint16 port = [] {
        sockaddr_in address;
        const int fd = loopbackSocket(address);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            qFatal("closed port: %s", strerror(errno));
        // The descriptor is left open on purpose: closing it would let another socket take the
        // port. The static makes this happen once, so every call gives the same port.
        return boundPort(fd);
    }();
    return port;
}

} // namespace testsupport
