/*
 * Checks that a scripted HTTP server answers, records, delays and withholds exactly as told, using
 * Qt's own network client on the other end. Each test that needs HTTP builds its own server and
 * network manager, registers answers, sends requests and compares both the reply and what the
 * server recorded. A shared helper turns one request into a blocking call and returns a plain copy
 * of the outcome. The test for held answers also starts raw replies, because two must be pending
 * at once, and the last test works on bare TCP sockets.
 */
#include "support/test_registry.h"

#include "support/fixture_server.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace testsupport;

namespace {

// A copy of the outcome that outlives the network reply. The status stays 0 when no HTTP status
// arrived, because an unset attribute converts to 0; the stall and drop tests rely on that.
struct Reply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentRange;
};

// Sends one request and spins the event loop until it ends. The transfer timeout aborts a silent
// request, and the wait lasts 2000 ms longer so that the abort is normally seen first: with 400 ms
// the helper waits at most 2400 ms.
Reply send(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &method,
           const QByteArray &body = QByteArray(), int timeoutMs = 5000)
{
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that has finished already will not emit the signal again, so waiting for it would
    // use up the whole timeout.
    if (!reply->isFinished())
        finished.wait(timeoutMs + 2000);
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.error = reply->error();
    // An aborted reply may be closed by now; its body is then left empty instead of being read
    // from a closed device.
    if (reply->isOpen())
        out.body = reply->readAll();
    out.contentRange = reply->rawHeader("Content-Range");
    // Everything needed has been copied above. The deletion itself happens later in the event
    // loop, outside the reply's own signal handling.
    reply->deleteLater();
    return out;
}

QNetworkRequest jsonRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return request;
}

} // namespace

class FixtureServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The three requests share one path and one method, so only the action in the JSON body can
    // select the answer. A body without an action falls under the empty string, which is how the
    // sign-in is registered and counted.
    void routesPlayerApiByActionAndRecords()
    {
        FixtureServer server;
        QNetworkAccessManager manager;
        server.onAction(QString(), jsonResponse({{"user_info", {{"status", "Active"}}}}));
        // A handler instead of a fixed answer: it echoes the username, so the expected body ["jo"]
        // proves that the JSON was parsed before the handler ran.
        server.onAction(QStringLiteral("get_live_streams"), [](const RecordedRequest &request) {
            return jsonResponse(nlohmann::ordered_json::array({request.json.value("username", "")}));
        });
        const QUrl api(server.baseUrl() + QStringLiteral("/player_api.php"));

        Reply signIn = send(manager, jsonRequest(api), "POST", "{\"username\":\"jo\",\"password\":\"pw\"}");
        QCOMPARE(signIn.status, 200);
        QVERIFY(signIn.body.contains("Active"));

        Reply live = send(manager, jsonRequest(api), "POST", "{\"action\":\"get_live_streams\",\"username\":\"jo\"}");
        QCOMPARE(live.status, 200);
        QCOMPARE(live.body, QByteArray("[\"jo\"]"));

        Reply unknown = send(manager, jsonRequest(api), "POST", "{\"action\":\"get_series\"}");
        QCOMPARE(unknown.status, 404);

        // The unanswered action is recorded as well: 1 + 1 + 1 gives the total of 3, although one
        // of them got a 404.
        QCOMPARE(server.requestCount(QString()), 1);
        QCOMPARE(server.requestCount(QStringLiteral("get_live_streams")), 1);
        QCOMPARE(server.requestCount(QStringLiteral("get_series")), 1);
        QCOMPARE(server.requests().size(), 3);
        // Requests are kept in order of arrival, so the first one is the sign-in.
        const RecordedRequest first = server.requests().first();
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.path, QStringLiteral("/player_api.php"));
        QCOMPARE(first.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(first.json.value("password", ""), std::string("pw"));
        QCOMPARE(server.lastRequest(QStringLiteral("get_live_streams")).json.value("username", ""), std::string("jo"));

        server.clearRequests();
        QVERIFY(server.requests().isEmpty());
    }

    // The query takes no part in the match, but path and method must fit exactly: the address with
    // a=1&b=two is answered, while a longer path or a POST to the same address gives 404.
    void exactPathsWithStatusHeadersAndQuery()
    {
        FixtureServer server;
        QNetworkAccessManager manager;
        ScriptedResponse teapot = textResponse("denied", 403);
        teapot.headers.emplaceBack("X-Extra", "1");
        server.on("GET", QStringLiteral("/version.txt"), teapot);

        const QUrl url(server.baseUrl() + QStringLiteral("/version.txt?a=1&b=two"));
        Reply reply = send(manager, QNetworkRequest(url), "GET");
        // Qt reports a 403 as an error on the reply, yet its status and body can still be read.
        QCOMPARE(reply.status, 403);
        QCOMPARE(reply.body, QByteArray("denied"));
        QCOMPARE(server.requests().first().query.queryItemValue(QStringLiteral("b")), QStringLiteral("two"));

        QCOMPARE(send(manager, QNetworkRequest(QUrl(server.baseUrl() + "/version.txt/x")), "GET").status, 404);
        QCOMPARE(send(manager, QNetworkRequest(url), "POST", "x").status, 404);
    }

    // The served body has ten bytes with indexes 0 to 9, and both ends of a range are inclusive:
    // 2-5 gives four bytes.
    void servesRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::newRow("whole") << QByteArray() << 200 << QByteArray("0123456789") << QByteArray();
        QTest::newRow("closed") << QByteArray("bytes=2-5") << 206 << QByteArray("2345") << QByteArray("bytes 2-5/10");
        QTest::newRow("open") << QByteArray("bytes=7-") << 206 << QByteArray("789") << QByteArray("bytes 7-9/10");
        // A range without a start counts from the end: 10 - 3 = 7, so it gives the same bytes as
        // the open range above.
        QTest::newRow("suffix") << QByteArray("bytes=-3") << 206 << QByteArray("789") << QByteArray("bytes 7-9/10");
        QTest::newRow("past end clipped") << QByteArray("bytes=8-99") << 206 << QByteArray("89")
                                          << QByteArray("bytes 8-9/10");
        // Index 10 is one past the last byte, so nothing can be served and the Content-Range
        // carries just the total size.
        QTest::newRow("unsatisfiable") << QByteArray("bytes=10-") << 416 << QByteArray() << QByteArray("bytes */10");
    }
    void servesRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentRange);
        FixtureServer server;
        QNetworkAccessManager manager;
        server.serveBytes(QStringLiteral("/clip.ts"), "0123456789", "video/mp2t");
        QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/clip.ts")));
        // An empty value stands for no Range header at all, which is the case that must give a
        // plain 200.
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        Reply reply = send(manager, request, "GET");
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, body);
        QCOMPARE(reply.contentRange, contentRange);
    }

    void delaysStallsAndDrops()
    {
        FixtureServer server;
        QNetworkAccessManager manager;
        ScriptedResponse slow = textResponse("late");
        slow.delayMs = 300;
        server.on("GET", QStringLiteral("/slow"), slow);
        ScriptedResponse stall;
        stall.stall = true;
        server.on("GET", QStringLiteral("/stall"), stall);
        ScriptedResponse drop;
        drop.drop = true;
        server.on("GET", QStringLiteral("/drop"), drop);

        QElapsedTimer timer;
        timer.start();
        Reply late = send(manager, QNetworkRequest(QUrl(server.baseUrl() + "/slow")), "GET");
        // The bound lies 50 ms under the scripted delay: a timer that fires slightly early still
        // passes, an answer sent at once does not.
        QVERIFY(timer.elapsed() >= 250);
        QCOMPARE(late.body, QByteArray("late"));

        // The server never answers here, so the short transfer timeout is what ends the call.
        Reply stalled = send(manager, QNetworkRequest(QUrl(server.baseUrl() + "/stall")), "GET", {}, 400);
        QCOMPARE(stalled.status, 0);
        QVERIFY(stalled.error != QNetworkReply::NoError);
        QCOMPARE(server.requests().size(), 2);   // the stalled request was read

        Reply dropped = send(manager, QNetworkRequest(QUrl(server.baseUrl() + "/drop")), "GET");
        // HTTP failures such as 404 set an error too; only the status of 0 shows that no answer
        // came.
        QCOMPARE(dropped.status, 0);
        QVERIFY(dropped.error != QNetworkReply::NoError);
    }

    // Held answers wait for their release; once released, later ones come at once.
    void holdsAnswersUntilReleased()
    {
        FixtureServer server;
        QNetworkAccessManager manager;
        // The handler runs for each request and returns its own number, so a mixed-up release
        // would show in the bodies.
        server.on("GET", QStringLiteral("/held"), [](const RecordedRequest &request) {
            ScriptedResponse answer = textResponse(request.query.queryItemValue(QStringLiteral("n")).toUtf8());
            answer.holdUntil = QStringLiteral("gate");
            return answer;
        });
        // The blocking helper cannot be used here, since it would wait for an answer that is still
        // held. The manager is the parent of both replies, so they are declared after it and
        // destroyed before it; otherwise they would be deleted twice.
        std::unique_ptr<QNetworkReply> first(manager.get(QNetworkRequest(QUrl(server.baseUrl() + "/held?n=1"))));
        std::unique_ptr<QNetworkReply> second(manager.get(QNetworkRequest(QUrl(server.baseUrl() + "/held?n=2"))));
        // Both requests must have reached the server first. Without this wait the next check would
        // pass merely because nothing had arrived yet.
        QTRY_COMPARE(server.heldCount(QStringLiteral("gate")), 2);
        QVERIFY(!first->isFinished() && !second->isFinished());
        QCOMPARE(server.heldCount(QStringLiteral("other")), 0);
        server.release(QStringLiteral("gate"));
        QTRY_VERIFY(first->isFinished() && second->isFinished());
        QCOMPARE(first->readAll(), QByteArray("1"));
        QCOMPARE(second->readAll(), QByteArray("2"));
        QCOMPARE(server.heldCount(QStringLiteral("gate")), 0);
        QCOMPARE(send(manager, QNetworkRequest(QUrl(server.baseUrl() + "/held?n=3")), "GET").body, QByteArray("3"));
    }

    void blackholeNeverConnectsAndClosedPortRefuses()
    {
        BlackholeListener blackhole;
        QTcpSocket hanging;
        hanging.connectToHost(QHostAddress::LocalHost, blackhole.port());
        // The wait returns false for a timeout and for a refusal alike, so the error code is what
        // tells the two cases apart.
        QVERIFY(!hanging.waitForConnected(500));
        QCOMPARE(hanging.error(), QAbstractSocket::SocketTimeoutError);

        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, closedPort());
        QVERIFY(!refused.waitForConnected(2000));
        QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);
    }
};

TARNOVELLE_TEST(FixtureServerTest)
#include "tst_fixture_server.moc"
