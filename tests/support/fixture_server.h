#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpSocket>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>

class QTcpServer;

namespace testsupport {

// One request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QString path;                             // without the query
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers;     // names in lower case
    QByteArray body;
    nlohmann::ordered_json json;              // the body parsed as JSON, or null
};

// What the server answers to one request.
struct ScriptedResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";   // empty: no Content-Type header
    int delayMs = 0;                                // wait this long before answering
    bool stall = false;                             // read the request, never answer
    QString holdUntil;                              // answer once release(holdUntil) was called
    bool drop = false;                              // read the request, close without answering
    int trickleMs = 0;                              // send the body one byte at a time, this far apart
    bool withoutLength = false;                     // no Content-Length: the body ends when the connection closes
    QList<QPair<QByteArray, QByteArray>> headers;   // extra headers
};

using Handler = std::function<ScriptedResponse(const RecordedRequest &)>;

// Convenience answers.
ScriptedResponse jsonResponse(const nlohmann::ordered_json &json, int status = 200);
ScriptedResponse textResponse(const QByteArray &text, int status = 200,
                              const QByteArray &contentType = "text/plain; charset=utf-8");

// An HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that plays the playlist
// service, a panel, or any other web service in tests. Every connection is answered with
// "Connection: close". Unrouted requests answer 404.
class FixtureServer : public QObject {
    Q_OBJECT
public:
    explicit FixtureServer(QObject *parent = nullptr);
    ~FixtureServer() override;

    quint16 port() const;
    QString baseUrl() const;   // "http://127.0.0.1:<port>"

    // Answers requests with this method and exactly this path (query ignored).
    void on(const QByteArray &method, const QString &path, Handler handler);
    void on(const QByteArray &method, const QString &path, ScriptedResponse response);

    // Answers POST /player_api.php by the "action" member of its JSON body; the action ""
    // matches a body without an "action" member (the playlist service's sign-in).
    void onAction(const QString &action, Handler handler);
    void onAction(const QString &action, ScriptedResponse response);

    // GET and HEAD of path serve these bytes, honouring a single "Range: bytes=" range
    // (206 with Content-Range; 416 when it cannot be satisfied).
    void serveBytes(const QString &path, QByteArray data, QByteArray contentType);
    // Same, reading the file at request time.
    void serveFile(const QString &path, const QString &filePath, QByteArray contentType);
    // Same for every path that starts with the prefix and has no route of its own (a panel's
    // stream addresses, which carry the account and the stream in the path).
    void serveFilesUnder(const QString &prefix, const QString &filePath, QByteArray contentType);

    QList<RecordedRequest> requests() const;
    void clearRequests();
    // Requests to POST /player_api.php with this action ("" = no action member).
    int requestCount(const QString &action) const;
    // The last request with that action; a default request when there is none.
    RecordedRequest lastRequest(const QString &action) const;

    // Connections that are open now (stalled ones included).
    int openConnections() const;

    // Answers the requests held under the name, and from now on answers its holds at once.
    void release(const QString &hold);
    // Requests held under the name and not answered yet.
    int heldCount(const QString &hold) const;

Q_SIGNALS:
    void requestReceived(const testsupport::RecordedRequest &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void dispatch(QTcpSocket *socket, RecordedRequest request);
    void respond(QTcpSocket *socket, const RecordedRequest &request, const ScriptedResponse &response);
    Handler fileHandler(const QString &filePath, QByteArray contentType);
    ScriptedResponse serveRange(const RecordedRequest &request, const QByteArray &data,
                                const QByteArray &contentType) const;

    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QPair<QByteArray, QString>, Handler> m_routes;
    QList<QPair<QString, Handler>> m_prefixRoutes;   // GET and HEAD only
    QHash<QString, Handler> m_actions;
    QList<RecordedRequest> m_requests;
    struct Held {
        QString hold;
        QPointer<QTcpSocket> socket;
        RecordedRequest request;
        ScriptedResponse response;
    };
    QList<Held> m_held;   // in the order they came
    QSet<QString> m_released;
};

// A loopback listening socket whose accept backlog is full: a connection to it never
// completes, so a client's connect time-out can be provoked without leaving 127.0.0.1.
class BlackholeListener {
public:
    BlackholeListener();
    ~BlackholeListener();
    BlackholeListener(const BlackholeListener &) = delete;
    BlackholeListener &operator=(const BlackholeListener &) = delete;

    quint16 port() const { return m_port; }
    QString baseUrl() const;

private:
    int m_listenFd = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
};

// A loopback port with nothing listening on it (a connection is refused).
quint16 closedPort();

} // namespace testsupport
