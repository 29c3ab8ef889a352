/*
 * Drives the panel client and the page fetch against scripted HTTP servers running inside the test
 * process, then compares the answer, what reached the server and what the UI hooks recorded. A
 * test points the service address or an account's dns at a server, scripts an answer for an action
 * or a path, starts the coroutine and runs it to its end with awaitTask. The service address and
 * the panel client's queue are shared by the whole process, so the address is cleared before each
 * test and many tests finish by checking that no request is in flight.
 */
#include "support/test_registry.h"

#include "catalog/api_client.h"
#include "core/app_config.h"
#include "support/await_task.h"
#include "support/fixture_server.h"
#include "support/hook_recorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace tarnovelle;
using namespace std::chrono_literals;
using testsupport::awaitTask;
using testsupport::FixtureServer;
using testsupport::ScriptedResponse;
using json = nlohmann::ordered_json;

namespace {

// Even a service account gets a dns here, so a test can tell that the flag, not a missing dns,
// sends its request to the service. The user name and password are spelled out again in the
// expected bodies of composesBodyAndChoosesEndpoint_data and must change together with them.
Account panelAccount(const QString &dns, bool tarnovelle)
{
    Account account = initAccount(QStringLiteral("L1"));
    account.dns = dns;
    account.username = QStringLiteral("jo");
    account.password = QStringLiteral("pw-secret");
    account.tarnovelle = tarnovelle;
    return account;
}

// The request is accepted and then left hanging, so it can end only from the client's side: by a
// time-out, by its owner going or by giving way.
ScriptedResponse stalled()
{
    ScriptedResponse response;
    response.stall = true;
    return response;
}

} // namespace

// QtTest calls each private slot as a test, apart from its special names: init runs first, and a
// slot ending in _data fills the table for the test whose name it extends. A test with a table
// runs once per row, with new local servers each time.
class ApiClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row. Without it, a test that sets no address would
    // inherit the one of a server destroyed with the previous test.
    void init() { AppConfig::instance().playlistServiceAddress.clear(); }

    void composesBodyAndChoosesEndpoint_data()
    {
        QTest::addColumn<QString>("accountKind");   // none, panel, service
        QTest::addColumn<QByteArray>("parameters");  // empty: no parameters
        QTest::addColumn<bool>("toService");
        QTest::addColumn<QByteArray>("expectedBody");
        // Parameters without an account go out exactly as given: neither credentials nor the
        // tarnovelle flag is added.
        QTest::newRow("sign-in, no account") << "none" << QByteArray("{\"username\":\"a\",\"password\":\"b\"}") << true
                                             << QByteArray("{\"username\":\"a\",\"password\":\"b\"}");
        // The account's fields follow the caller's own keys, which keep their order and types: 17
        // stays a number.
        QTest::newRow("panel account")
            << "panel" << QByteArray("{\"action\":\"get_epg_tn\",\"epg_ids\":[\"x\"],\"date\":17}") << false
            << QByteArray("{\"action\":\"get_epg_tn\",\"epg_ids\":[\"x\"],\"date\":17,\"username\":\"jo\","
                          "\"password\":\"pw-secret\",\"tarnovelle\":\"1\"}");
        // The account's dns is filled in here too, yet the request must go to the service address,
        // because the account's tarnovelle flag is set.
        QTest::newRow("service account with dns")
            << "service" << QByteArray("{\"action\":\"save_settings\",\"settings\":{\"a\":[1,2]}}") << true
            << QByteArray("{\"action\":\"save_settings\",\"settings\":{\"a\":[1,2]},\"username\":\"jo\","
                          "\"password\":\"pw-secret\",\"tarnovelle\":\"1\"}");
        // Without parameters the flag comes before the credentials, the reverse of the rows with
        // parameters. The comparison is by bytes, so this order is part of what is tested.
        QTest::newRow("no parameters, account")
            << "panel" << QByteArray() << false
            << QByteArray("{\"tarnovelle\":\"1\",\"username\":\"jo\",\"password\":\"pw-secret\"}");
        // With neither parameters nor account the flag alone is sent, unlike the sign-in row,
        // where it is left out.
        QTest::newRow("no parameters, no account") << "none" << QByteArray() << true
                                                   << QByteArray("{\"tarnovelle\":\"1\"}");
    }
    // Two servers stand for the two possible destinations. Both would answer, so a wrong choice
    // shows up as a request counted on the other server rather than as a failed connection.
    void composesBodyAndChoosesEndpoint()
    {
        QFETCH(QString, accountKind);
        QFETCH(QByteArray, parameters);
        QFETCH(bool, toService);
        QFETCH(QByteArray, expectedBody);
        FixtureServer service;
        FixtureServer panel;
        AppConfig::instance().playlistServiceAddress = service.baseUrl();
        auto answer = [](const testsupport::RecordedRequest &) { return testsupport::jsonResponse(json::array()); };
        for (FixtureServer *server : {&service, &panel}) {
            server->on("POST", QStringLiteral("/player_api.php"), answer);
        }
        std::optional<Account> account;
        if (accountKind != QLatin1String("none"))
            account = panelAccount(panel.baseUrl(), accountKind == QLatin1String("service"));
        // A default-constructed json is null, which is how a call without parameters is made.
        // Parsing the empty text instead would throw.
        const json params = parameters.isEmpty() ? json() : json::parse(parameters.toStdString());

        const ApiResponse response = awaitTask(callPlayerApi(params, account, false, 5));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.body, std::optional<QString>(QStringLiteral("[]")));
        FixtureServer &target = toService ? service : panel;
        FixtureServer &other = toService ? panel : service;
        QCOMPARE(target.requests().size(), 1);
        QCOMPARE(other.requests().size(), 0);
        // A comparison of raw bytes: key order and the absence of spaces count. That works because
        // the parameters are an ordered_json, which keeps keys in insertion order where plain json
        // would sort them.
        QCOMPARE(target.requests().first().body, expectedBody);
        QCOMPARE(target.requests().first().headers.value("content-type"), QByteArray("application/json"));
    }

    void deliversEveryStatusWithItsBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("200") << 200 << QByteArray("{\"ok\":1}");
        QTest::newRow("401") << 401 << QByteArray("Who are you?");
        QTest::newRow("404") << 404 << QByteArray("gone");
        QTest::newRow("500") << 500 << QByteArray("[1]");
        QTest::newRow("503 empty") << 503 << QByteArray();
    }
    // Asks for the same scripted answer three times, each time with another place to keep it, and
    // expects the same status and text. Each pass also checks that the overlay came and went once
    // and that nothing was shown to the user.
    void deliversEveryStatusWithItsBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FixtureServer service;
        AppConfig::instance().playlistServiceAddress = service.baseUrl();
        service.onAction(QStringLiteral("x"), testsupport::textResponse(body, status));
        // Kept in memory, or in a file as a catalogue list is (only a list that arrived, 200,
        // stays in its file), or in memory after all when the cache folder cannot be made: the
        // bytes read the same.
        QTemporaryDir cacheFolder;
        // A directory cannot be created beneath a regular file, so a cache path under this one
        // makes creating the cache folder fail. The file has to be opened first, since it has
        // neither a name nor an existence on disk before that.
        QTemporaryFile notAFolder;
        QVERIFY(notAFolder.open());
        const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
        // A failing QCOMPARE returns from the test at once, so the variable is put back by a guard
        // rather than by lines at the end. A null value means the variable was not set, and it is
        // then removed instead of being left set but empty.
        const auto restoreCacheHome = qScopeGuard([&] {
            if (cacheHome.isNull())
                qunsetenv("XDG_CACHE_HOME");
            else
                qputenv("XDG_CACHE_HOME", cacheHome);
        });
        for (const QString keep : {"memory", "file", "no cache folder"}) {
            qputenv("XDG_CACHE_HOME", QFile::encodeName(keep == QLatin1String("no cache folder")
                                                            ? notAFolder.fileName() + QStringLiteral("/cache")
                                                            : cacheFolder.path()));
            // Made anew for each pass, so that the count of two overlay calls below covers one
            // request only.
            testsupport::HookRecorder hooks;
            const AnswerLimits limits = keep == QLatin1String("memory") ? AnswerLimits() : AnswerLimits::catalogueDownloadInFile();
            const ApiResponse response = awaitTask(callPlayerApi(json{{"action", "x"}}, std::nullopt, true, 50, limits));
            QCOMPARE(response.statusCode, status);
            // An answer without bytes is delivered as no body at all, not as an empty text; the
            // "503 empty" row depends on this.
            QCOMPARE(response.body, body.isEmpty() ? std::nullopt : std::optional(QString::fromUtf8(body)));
            // Of all rows and passes, only the 200 row in the "file" pass meets the three
            // conditions. A 404 asked for with the same limits must come back in memory.
            QCOMPARE(response.body && response.body->file(),
                     keep == QLatin1String("file") && status == 200 && !body.isEmpty());
            QVERIFY(!response.messageShown);
            QVERIFY(hooks.messages.isEmpty());
            // One call shows the overlay and one hides it; a further pair would be a flicker, and
            // a single call would leave it standing.
            QCOMPARE(hooks.loading.size(), 2);
            QVERIFY(hooks.loading.at(0).visible);
            QVERIFY(!hooks.loading.at(0).text);   // the overlay's default text
            QVERIFY(!hooks.overlayVisible());
            QVERIFY(!apiRequestInFlight());
        }
    }

    void serverMessageRule_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("title");     // "-" for none
        QTest::addColumn<QString>("message");   // "-" for none
        QTest::newRow("403 title and body") << 403 << QByteArray("{\"title\":\"Blocked\",\"body\":\"Call us\"}") << true
                                            << "Blocked" << "Call us";
        // The same body as in the row above: the status alone decides that this is an ordinary
        // answer and not a message.
        QTest::newRow("200 title and body") << 200 << QByteArray("{\"title\":\"Blocked\",\"body\":\"Call us\"}")
                                            << false << "-" << "-";
        QTest::newRow("plain text") << 403 << QByteArray("Blocked") << false << "-" << "-";
        QTest::newRow("array") << 500 << QByteArray("[{\"title\":\"x\"}]") << false << "-" << "-";
        // Either field is enough for a message, and the other is then passed on as absent rather
        // than as an empty text.
        QTest::newRow("title only") << 500 << QByteArray("{\"title\":\"Down\"}") << true << "Down" << "-";
        QTest::newRow("body only") << 500 << QByteArray("{\"body\":\"Later\"}") << true << "-" << "Later";
        QTest::newRow("null title counts as absent") << 500 << QByteArray("{\"title\":null,\"body\":\"Later\"}") << true
                                                     << "-" << "Later";
        QTest::newRow("both null") << 500 << QByteArray("{\"title\":null,\"body\":null}") << false << "-" << "-";
        // Nothing can be shown for a title that is not text: the flag must stay false so that
        // the caller reports the failure itself.
        QTest::newRow("title not text") << 403 << QByteArray("{\"title\":7,\"body\":\"x\"}") << false << "-" << "-";
        // A field of the wrong type spoils the whole message even when the other one is good text,
        // whereas a null field merely counts as missing.
        QTest::newRow("body not text") << 403 << QByteArray("{\"title\":\"t\",\"body\":{}}") << false << "-" << "-";
        QTest::newRow("no body") << 403 << QByteArray() << false << "-" << "-";
        // Nesting this deep overflowed the parser's stack; such a body is simply not a message.
        QTest::newRow("nested too deep") << 500 << "{\"title\":\"t\",\"x\":" + QByteArray(100000, '[')
                                                   + QByteArray(100000, ']') + "}" << false << "-" << "-";
    }
    // Sends each row's answer through both clients and checks that the messageShown flag agrees
    // with what the message hook really received. A caller relies on that flag to decide whether
    // it still has to report the failure itself.
    void serverMessageRule()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, shown);
        QFETCH(QString, title);
        QFETCH(QString, message);
        FixtureServer server;
        AppConfig::instance().playlistServiceAddress = server.baseUrl();
        server.onAction(QStringLiteral("x"), testsupport::textResponse(body, status, "application/json"));
        server.on("GET", QStringLiteral("/page"), testsupport::textResponse(body, status, "application/json"));
        // Both the panel client and the page fetch show the server's message before the caller sees the answer.
        for (const bool panel : {true, false}) {
            testsupport::HookRecorder hooks;
            const ApiResponse response = awaitTask(panel ? callPlayerApi(json{{"action", "x"}}, std::nullopt, false, 5)
                                                         : fetchText(server.baseUrl() + QStringLiteral("/page")));
            QCOMPARE(response.statusCode, status);
            QCOMPARE(response.messageShown, shown);
            // Exactly one message when one is due: a second would mean that two layers both
            // applied the rule.
            QCOMPARE(hooks.messages.size(), shown ? 1 : 0);
            if (shown) {
                // Turns the table's "-" into nullopt, so a field that is absent is told apart from
                // one that is present but empty.
                auto expect = [](const QString &v) { return v == QLatin1String("-") ? std::nullopt : std::optional(v); };
                QCOMPARE(hooks.messages.first().title, expect(title));
                QCOMPARE(hooks.messages.first().message, expect(message));
            }
        }
    }

    void buildingAResponseShowsNothing()
    {
        // A value is only a value: the rule is applied where the answer arrives.
        testsupport::HookRecorder hooks;
        // The same status and body as the first row of serverMessageRule, which does show a
        // message when it arrives from a server.
        const ApiResponse response(403, std::optional(QStringLiteral("{\"title\":\"Blocked\",\"body\":\"Call us\"}")));
        QVERIFY(!response.messageShown);
        QVERIFY(hooks.messages.isEmpty());
        QCOMPARE(response.body->text(), QStringLiteral("{\"title\":\"Blocked\",\"body\":\"Call us\"}"));
    }

    void serverMessageShownAfterOverlayHides()
    {
        FixtureServer service;
        AppConfig::instance().playlistServiceAddress = service.baseUrl();
        service.onAction(QStringLiteral("x"), testsupport::jsonResponse({{"title", "Blocked"}}, 403));
        testsupport::HookRecorder hooks;
        // Starts as true so that the test also fails if the hook is never called.
        bool overlayWhenShown = true;
        // The overlay's state has to be read while the message is being shown. After the task has
        // ended the overlay is hidden either way, and the order of the two could no longer be
        // seen.
        showMessageHook() = [&](const MessageOptions &) { overlayWhenShown = hooks.overlayVisible(); };
        const ApiResponse response = awaitTask(callPlayerApi(json{{"action", "x"}}));
        QCOMPARE(response.statusCode, 403);
        QVERIFY(response.messageShown);
        QVERIFY(!overlayWhenShown);
    }

    // The panel takes one request at a time: the others wait their turn, in the order they were
    // made, each sent once the one before has ended (none is refused for being busy); one whose
    // owner has gone, or that is no longer wanted, when its turn comes is not sent and takes no
    // turn from those behind it.
    void requestsWaitTheirTurnInOrder()
    {
        FixtureServer service;
        AppConfig::instance().playlistServiceAddress = service.baseUrl();
        // Filled by the server as requests reach it, so it gives the order on the wire and not the
        // order in which the calls were made or awaited.
        QStringList arrived;
        auto answerAfter = [&](const QString &action, int delayMs) {
            // The handler outlives this call of answerAfter, so action and delayMs are copied into
            // it, while the list is held by reference and outlasts every request.
            service.onAction(action, [&arrived, action, delayMs](const testsupport::RecordedRequest &) {
                arrived << action;
                ScriptedResponse response = testsupport::jsonResponse(json::array());
                response.delayMs = delayMs;
                return response;
            });
        };
        // The 300 ms keep the first request on the wire while the others queue up behind it and
        // the page closes. An immediate answer could end it before the check that it is not ready
        // yet.
        answerAfter(QStringLiteral("get_live_streams"), 300);
        answerAfter(QStringLiteral("get_epg_tn"), 0);
        answerAfter(QStringLiteral("get_vod_streams"), 0);
        answerAfter(QStringLiteral("get_series"), 0);
        answerAfter(QStringLiteral("get_movie_info"), 0);
        testsupport::HookRecorder hooks;

        // The task starts running when it is made, not when it is awaited, so the request already
        // counts as in flight on the next line and the calls below queue behind it.
        QCoro::Task<ApiResponse> first = callPlayerApi(json{{"action", "get_live_streams"}}, std::nullopt, false);
        QVERIFY(apiRequestInFlight());
        auto page = std::make_unique<QObject>();
        bool seriesWanted = true;
        QCoro::Task<ApiResponse> epg = callPlayerApi(json{{"action", "get_epg_tn"}}, std::nullopt, false, 5);
        QCoro::Task<ApiResponse> info = callPlayerApi(json{{"action", "get_movie_info"}}, std::nullopt, true, 5, {}, page.get());
        // The condition reads seriesWanted by reference, so its value when the turn comes counts,
        // not the one at the time of the call. That is why it can be cleared further down, after
        // the request has joined the queue.
        QCoro::Task<ApiResponse> series = callPlayerApi(json{{"action", "get_series"}}, std::nullopt, false, 5, {},
                                                        RequestOwner(nullptr, [&] { return seriesWanted; }));
        QCoro::Task<ApiResponse> movies = callPlayerApi(json{{"action", "get_vod_streams"}}, std::nullopt, false, 5);
        // The waiting one with the overlay shows it while it waits.
        QCOMPARE(hooks.loading.size(), 1);
        QVERIFY(hooks.overlayVisible());
        page.reset();   // the movie's page closes while its request waits: it leaves the queue at once
        // This is awaited while the first request is still unanswered, as the isReady check below
        // confirms: a request whose owner has gone ends without waiting for its turn. Its status
        // is 0, and its overlay goes with it.
        const ApiResponse infoResponse = awaitTask(std::move(info));
        QCOMPARE(infoResponse.statusCode, 0);
        QVERIFY(!hooks.overlayVisible());
        QVERIFY(!first.isReady());
        seriesWanted = false;   // no longer wanted by its turn

        QCOMPARE(awaitTask(std::move(first)).statusCode, 200);
        QCOMPARE(awaitTask(std::move(epg)).statusCode, 200);
        // The request ends with status 0 when its turn comes, and the one behind it still gets its
        // 200.
        QCOMPARE(awaitTask(std::move(series)).statusCode, 0);
        QCOMPARE(awaitTask(std::move(movies)).statusCode, 200);
        QVERIFY(!apiRequestInFlight());
        QCOMPARE(arrived, (QStringList{"get_live_streams", "get_epg_tn", "get_vod_streams"}));
        // Status 0 alone could also mean a request that was sent and failed; the counts show that
        // these two did not reach the server.
        QCOMPARE(service.requestCount(QStringLiteral("get_movie_info")), 0);
        QCOMPARE(service.requestCount(QStringLiteral("get_series")), 0);
        QVERIFY(!hooks.overlayVisible());
    }

    // The viewer's requests (a movie's info under the overlay, a sign-in) go ahead of queued
    // background work, the newest of them no later than the others; a background request
    // already on the wire runs its course, and the queued background requests keep their order.
    void theViewersRequestsGoFirst()
    {
        FixtureServer service;
        AppConfig::instance().playlistServiceAddress = service.baseUrl();
        QStringList arrived;
        for (const QString action : {"get_live_streams", "get_epg_tn", "get_vod_streams", "get_movie_info", ""}) {
            service.onAction(action, [&arrived, action](const testsupport::RecordedRequest &) {
                arrived << action;
                ScriptedResponse response = testsupport::jsonResponse(json::array());
                if (action == QLatin1String("get_live_streams"))
                    response.delayMs = 300;
                return response;
            });
        }
        testsupport::HookRecorder hooks;
        // Goes out at once, as the queue is empty, and its 300 ms delay holds the wire while the
        // four others are lined up.
        QCoro::Task<ApiResponse> list = callPlayerApi(json{{"action", "get_live_streams"}}, std::nullopt, false, 5);
        // A request that gives way is ordinary background work as long as the panel answers, so
        // this one keeps its place ahead of get_vod_streams.
        QCoro::Task<ApiResponse> epg = callPlayerApi(json{{"action", "get_epg_tn"}}, std::nullopt, false, 5, {},
                                                     RequestOwner(nullptr, RequestKind::GivesWay));
        QCoro::Task<ApiResponse> movies = callPlayerApi(json{{"action", "get_vod_streams"}}, std::nullopt, false, 5);
        // No request kind is given: the overlay argument alone makes this one the viewer's. The
        // sign-in below shows no overlay and therefore has to name its kind.
        QCoro::Task<ApiResponse> info = callPlayerApi(json{{"action", "get_movie_info"}}, std::nullopt, true, 5);
        QCoro::Task<ApiResponse> signIn = callPlayerApi(json{{"username", "jo"}, {"password", "pw"}}, std::nullopt, false,
                                                        5, {}, RequestOwner(nullptr, RequestKind::Viewer));
        // The order of awaiting has no bearing on the order of sending, since all five requests
        // have already been made.
        for (QCoro::Task<ApiResponse> *task : {&list, &epg, &movies, &info, &signIn})
            QCOMPARE(awaitTask(std::move(*task)).statusCode, 200);
        // Made in the order list, epg, movies, info, sign-in. The list was on the wire already and
        // stays first, the viewer's two follow in the order they were made, and then the two
        // background requests in theirs.
        QCOMPARE(arrived, (QStringList{"get_live_streams", "get_movie_info", "", "get_epg_tn", "get_vod_streams"}));
        QVERIFY(!apiRequestInFlight());
    }

    // A request that gives way (a screen's EPG batch) runs its course beside background work,
    // but ends on the wire at once when the viewer's request comes, without a message. Once
    // one to a panel has gone unanswered, every other request goes ahead of the next ones and
    // ends them on the wire, so that a hanging panel costs the others one time-out at most; an
    // answer puts them back in line.
    void aBatchGivesWay()
    {
        FixtureServer panel;
        const Account account = panelAccount(panel.baseUrl(), false);
        QStringList arrived;
        // Read by the handler each time a request arrives, so a change affects the next EPG
        // request and not one the panel is already holding.
        bool epgStalls = false;
        panel.onAction(QStringLiteral("get_epg_tn"), [&](const testsupport::RecordedRequest &) {
            arrived << QStringLiteral("epg");
            ScriptedResponse response = testsupport::jsonResponse(json::array());
            response.stall = epgStalls;
            // Keeps an answered batch on the wire long enough for another request to be made
            // behind it.
            response.delayMs = 300;
            return response;
        });
        for (const QString action : {"get_movie_info", "get_vod_streams"}) {
            panel.onAction(action, [&arrived, action](const testsupport::RecordedRequest &) {
                arrived << action;
                return testsupport::jsonResponse(json::object());
            });
        }
        testsupport::HookRecorder hooks;
        auto batch = [&](std::chrono::milliseconds timeout) {
            return callPlayerApi(json{{"action", "get_epg_tn"}}, account, false, timeout, {},
                                 RequestOwner(nullptr, RequestKind::GivesWay));
        };
        // Ordinary background work: no overlay, no owner and no special kind.
        auto movies = [&] { return callPlayerApi(json{{"action", "get_vod_streams"}}, account, false, 20); };

        // An answering panel: a background request waits for the batch on the wire.
        QCoro::Task<ApiResponse> answering = batch(20s);
        // Waits until the panel has seen the batch, so that it is on the wire and not just queued
        // when the next request is made. The count runs on through the whole test, which is why
        // later waits expect 2, 4 and 6.
        QTRY_COMPARE_WITH_TIMEOUT(panel.requestCount(QStringLiteral("get_epg_tn")), 1, 5000);
        QCoro::Task<ApiResponse> waiting = movies();
        ApiResponse answered = awaitTask(std::move(answering));
        QCOMPARE(answered.statusCode, 200);
        // The background request made meanwhile must not have cut the batch short while the panel
        // was answering.
        QVERIFY(!answered.gaveWay);
        QCOMPARE(awaitTask(std::move(waiting)).statusCode, 200);

        // A hanging batch ends when the viewer asks, and the viewer's request goes out at once.
        epgStalls = true;
        QCoro::Task<ApiResponse> hanging = batch(20s);
        QTRY_COMPARE_WITH_TIMEOUT(panel.requestCount(QStringLiteral("get_epg_tn")), 2, 5000);
        QElapsedTimer asked;
        asked.start();
        QCoro::Task<ApiResponse> info = callPlayerApi(json{{"action", "get_movie_info"}}, account, true, 20);
        const ApiResponse ended = awaitTask(std::move(hanging));
        QCOMPARE(ended.statusCode, 0);
        // Status 0 is shared with real failures; this flag is what lets the caller tell a batch
        // that was pushed aside from one that went wrong.
        QVERIFY(ended.gaveWay);
        QCOMPARE(awaitTask(std::move(info)).statusCode, 200);
        // The batch was given 20 s, so an end within 5 s shows that the viewer's request did not
        // wait for that time-out.
        QVERIFY2(asked.elapsed() < 5000, QByteArray::number(asked.elapsed()));
        // Giving way has to close the connection, not just drop the answer, as the stalled panel
        // would otherwise go on holding it open.
        QTRY_COMPARE_WITH_TIMEOUT(panel.openConnections(), 0, 5000);
        QVERIFY(hooks.messages.isEmpty());

        // Unanswered: a time-out is a failure, not giving way.
        const ApiResponse timedOut = awaitTask(batch(300ms));
        // The third EPG request. Its time-out marks the panel as not answering, and the steps that
        // follow depend on that state.
        QCOMPARE(timedOut.statusCode, 0);
        QVERIFY(!timedOut.gaveWay);
        // From now on a background request ends the batch on the wire and goes ahead of the
        // batch queued behind it.
        hanging = batch(20s);
        // The fourth EPG request, after the answered, the pushed-aside and the timed-out one.
        QTRY_COMPARE_WITH_TIMEOUT(panel.requestCount(QStringLiteral("get_epg_tn")), 4, 5000);
        QCoro::Task<ApiResponse> queued = batch(20s);
        asked.restart();
        waiting = movies();
        // The batch held by the panel has already been given its stalled response, so it can still
        // end only by giving way. The queued batch has not arrived yet and will therefore be
        // answered.
        epgStalls = false;   // the panel answers the EPG again
        QVERIFY(awaitTask(std::move(hanging)).gaveWay);
        QCOMPARE(awaitTask(std::move(waiting)).statusCode, 200);
        QVERIFY2(asked.elapsed() < 5000, QByteArray::number(asked.elapsed()));
        answered = awaitTask(std::move(queued));
        QCOMPARE(answered.statusCode, 200);
        // The last three arrivals are the batch that was ended, the background request and the
        // queued batch. The queued batch was made before the background request, yet it is sent
        // after it.
        QCOMPARE(arrived.mid(arrived.size() - 3), (QStringList{"epg", "get_vod_streams", "epg"}));

        // Answered again: the batch is back in line, and a background request waits for it.
        answering = batch(20s);
        // The queued batch above was the fifth. Its answer put batches back in line, so this one
        // must run to its end although a background request is made behind it.
        QTRY_COMPARE_WITH_TIMEOUT(panel.requestCount(QStringLiteral("get_epg_tn")), 6, 5000);
        waiting = movies();
        answered = awaitTask(std::move(answering));
        QCOMPARE(answered.statusCode, 200);
        QVERIFY(!answered.gaveWay);
        QCOMPARE(awaitTask(std::move(waiting)).statusCode, 200);
        QVERIFY(!apiRequestInFlight());
    }

    // Requests made back to back are on the wire one at a time: each reaches the panel only once
    // the answer before it has come (the panel takes 150 ms over each).
    void queuedRequestsAreNeverOnTheWireTogether()
    {
        FixtureServer service;
        AppConfig::instance().playlistServiceAddress = service.baseUrl();
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals;
        service.onAction(QStringLiteral("get_epg_tn"), [&](const testsupport::RecordedRequest &) {
            arrivals << clock.elapsed();
            ScriptedResponse response = testsupport::jsonResponse(json::array());
            response.delayMs = 150;
            return response;
        });
        // Holds all four tasks, which have all been started before the first one is awaited.
        std::vector<QCoro::Task<ApiResponse>> requests;
        for (int i = 0; i < 4; ++i)
            requests.push_back(callPlayerApi(json{{"action", "get_epg_tn"}}, std::nullopt, false, 5));
        for (QCoro::Task<ApiResponse> &request : requests)
            QCOMPARE(awaitTask(std::move(request)).statusCode, 200);
        QCOMPARE(arrivals.size(), 4);
        // The bound lies 10 ms under the scripted delay, so a timer that fires slightly early does
        // not fail the test. Requests sent together would arrive almost at the same moment.
        for (int i = 1; i < 4; ++i)
            QVERIFY2(arrivals[i] - arrivals[i - 1] >= 140, qPrintable(QString::number(arrivals[i] - arrivals[i - 1])));
    }

    void failuresGiveZeroOr502AndClearEverything_data()
    {
        // Only a connection that cannot be established in time gives 502; the other failures give
        // 0, including the case where there is no address to connect to.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("connection refused") << "refused" << 0;
        QTest::newRow("connect time-out") << "blackhole" << 502;
        QTest::newRow("accepts and never answers") << "stall" << 0;
        QTest::newRow("closes without answer") << "drop" << 0;
        QTest::newRow("no panel address") << "nodns" << 0;
    }
    // Runs one request with a 300 ms time-out into each kind of failure. Whatever the cause, the
    // result must have no body and no message, the overlay must be hidden again, and the queue
    // must be free for the next request.
    void failuresGiveZeroOr502AndClearEverything()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        FixtureServer server;
        testsupport::BlackholeListener blackhole;
        ScriptedResponse drop;
        drop.drop = true;
        server.onAction(QStringLiteral("get_series"), kind == QLatin1String("drop") ? drop : stalled());
        QString dns = server.baseUrl();
        // The port has no listener, so the connection is refused at once and the time-out plays no
        // part.
        if (kind == QLatin1String("refused"))
            dns = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::closedPort());
        else if (kind == QLatin1String("blackhole"))
            dns = blackhole.baseUrl();
        Account account = panelAccount(dns, false);
        // Removes the address altogether: nothing can be sent, yet the overlay must still come and
        // go like in the other rows.
        if (kind == QLatin1String("nodns"))
            account.dns.reset();
        testsupport::HookRecorder hooks;

        QElapsedTimer timer;
        timer.start();
        const ApiResponse response = awaitTask(callPlayerApi(json{{"action", "get_series"}}, account, true, 300ms));
        QCOMPARE(response.statusCode, status);
        QVERIFY(!response.body);
        QVERIFY(!response.messageShown);
        // Far above the 300 ms time-out, so that a slow machine passes, but low enough to catch a
        // request that hangs.
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(hooks.loading.size(), 2);
        QVERIFY(!hooks.overlayVisible());
        QVERIFY(!apiRequestInFlight());
        if (kind == QLatin1String("stall")) {
            QCOMPARE(server.requestCount(QStringLiteral("get_series")), 1);   // it did reach the server
            // The timed-out request's connection is closed, or it would count against the
            // account's connection limit until the program ends.
            QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 1000);
        }
    }

    void timedOutFetchClosesItsConnection()
    {
        FixtureServer server;
        server.on("GET", QStringLiteral("/stall"), stalled());
        // The two values are the connect and the receive time-out, in that order.
        const ApiResponse response = awaitTask(fetchText(server.baseUrl() + QStringLiteral("/stall"), {300ms, 300ms}));
        QCOMPARE(response.statusCode, 0);
        // The request did arrive, so it was the receive time-out that ended it and not the one for
        // connecting.
        QCOMPARE(server.requests().size(), 1);
        // Polled, because the server learns of the closed connection only once the event loop has
        // run.
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 1000);
    }

    // Six requests hold every connection to the server; a seventh waits for one without its
    // connect time-out running, and is sent once a connection is free.
    void aQueuedRequestDoesNotTimeOutUnsent()
    {
        FixtureServer server;
        server.on("GET", QStringLiteral("/stall"), stalled());
        server.on("GET", QStringLiteral("/page"), testsupport::textResponse("ok"));
        std::vector<QCoro::Task<ApiResponse>> holding;
        // Each of the six gives up after waiting 1500 ms for an answer, which is what frees a
        // connection for the page.
        for (int i = 0; i < 6; ++i)
            holding.push_back(fetchText(server.baseUrl() + QStringLiteral("/stall"), {5000ms, 1500ms}));
        // All six must have arrived before the page is asked for; otherwise the page could take
        // one of the connections and would not have to wait.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 6, 5000);
        // Started after the six have reached the server, when part of their 1500 ms may already be
        // spent. The check below therefore asks for at least 1000 ms of waiting, not for the full
        // time.
        QElapsedTimer queued;
        queued.start();
        // The connect time-out of 300 ms is much shorter than the wait for a free connection. If
        // it ran during that wait, the result would be a 502 and not the page.
        const ApiResponse page = awaitTask(fetchText(server.baseUrl() + QStringLiteral("/page"), {300ms, 5000ms}));
        QCOMPARE(page.statusCode, 200);
        QCOMPARE(page.body->text(), QStringLiteral("ok"));
        // It was sent only after a stalled request had given up its connection.
        QVERIFY2(queued.elapsed() >= 1000, QByteArray::number(queued.elapsed()));
        for (QCoro::Task<ApiResponse> &task : holding)
            QCOMPARE(awaitTask(std::move(task)).statusCode, 0);
    }

    // A request ends with its owner, queued or on the wire, and is not sent once it has gone.
    void aRequestEndsWithItsOwner()
    {
        FixtureServer server;
        server.on("GET", QStringLiteral("/stall"), stalled());
        // Held by a pointer so that the test can destroy it at a chosen moment, while the request
        // is on the wire.
        auto owner = std::make_unique<QObject>();
        // With the default time-outs, 5 s to connect and 30 s to receive, the stalled request
        // would run for about half a minute. An end within 5 s of the reset is thus due to the
        // owner.
        QCoro::Task<ApiResponse> asking = fetchText(server.baseUrl() + QStringLiteral("/stall"), {}, {}, owner.get());
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 5000);
        QElapsedTimer ending;
        ending.start();
        owner.reset();
        QCOMPARE(awaitTask(std::move(asking)).statusCode, 0);
        QVERIFY2(ending.elapsed() < 5000, QByteArray::number(ending.elapsed()));
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);

        RequestOwner gone;
        {
            QObject soon;
            // The object is destroyed at the closing brace while the RequestOwner lives on and
            // must notice it. An owner made from nullptr is another matter: it counts as present,
            // as the requests made that way in the queue tests show.
            gone = RequestOwner(&soon);
        }
        QVERIFY(gone.gone());
        QCOMPARE(awaitTask(fetchText(server.baseUrl() + QStringLiteral("/stall"), {}, {}, gone)).statusCode, 0);
        // Still the one request from the first half: the second was ended before anything was
        // sent.
        QCOMPARE(server.requests().size(), 1);
    }

    void tricklingAnswerMeetsTheDeadline()
    {
        // One byte every 100 ms never lets the receive time-out fire; the whole answer's
        // deadline ends it, and its connection is closed.
        FixtureServer server;
        AppConfig::instance().playlistServiceAddress = server.baseUrl();
        // 200 bytes at 100 ms each would take about 20 s, while the deadline below is 1.5 s. The
        // receive time-out of 1 s is ten times the gap between two bytes.
        ScriptedResponse trickle = testsupport::textResponse(QByteArray(200, 'x'));
        trickle.trickleMs = 100;
        server.onAction(QStringLiteral("x"), trickle);
        server.on("GET", QStringLiteral("/page"), trickle);
        AnswerLimits limits;
        limits.deadline = 1500ms;
        QElapsedTimer timer;
        timer.start();
        const ApiResponse panel = awaitTask(callPlayerApi(json{{"action", "x"}}, std::nullopt, true, 1000ms, limits));
        QCOMPARE(panel.statusCode, 0);
        // The bytes that had come in by the deadline are dropped; a partial answer is not handed
        // to the caller.
        QVERIFY(!panel.body);
        // Lies between the 1.5 s deadline and the 20 s that the whole answer would need, so it
        // tells the two apart.
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(!apiRequestInFlight());
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 1000);
        const ApiResponse page = awaitTask(fetchText(server.baseUrl() + QStringLiteral("/page"), {1000ms, 1000ms}, limits));
        QCOMPARE(page.statusCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 1000);

        const AnswerLimits defaults;
        QCOMPARE(defaults.deadline, std::chrono::milliseconds(std::chrono::minutes(2)));
        // With the default limits the size of an answer buys no extra time: 100 MiB get the same
        // two minutes as a small one.
        QCOMPARE(defaults.allowedTime(100 * 1024 * 1024), defaults.deadline);
    }

    // A catalogue list's deadline follows its progress: an answer whose bytes keep coming
    // arrives whole however long past the deadline it takes, one that trickles below the rate
    // still ends. The receive time-out goes on judging each wait.
    void aCatalogueListTakesAsLongAsItsBytesKeepComing_data()
    {
        QTest::addColumn<int>("byteMs");
        QTest::addColumn<int>("status");
        // 100 bytes at 20 ms each take about 2 s, twice the deadline set below, but 50 bytes a
        // second is well above the required 10.
        QTest::newRow("50 bytes a second, past the deadline") << 20 << 200;
        // A byte every 250 ms would need 25 s for the whole list and stays under the required 10
        // bytes a second.
        QTest::newRow("4 bytes a second, below the rate") << 250 << 0;
    }
    void aCatalogueListTakesAsLongAsItsBytesKeepComing()
    {
        QFETCH(int, byteMs);
        QFETCH(int, status);
        FixtureServer server;
        AppConfig::instance().playlistServiceAddress = server.baseUrl();
        ScriptedResponse trickle = testsupport::textResponse(QByteArray(100, 'x'));
        trickle.trickleMs = byteMs;
        server.onAction(QStringLiteral("get_vod_streams"), trickle);
        // Starts from the limits used for real catalogue lists and shrinks only the deadline and
        // the rate, so that the rule can be seen within seconds.
        AnswerLimits limits = AnswerLimits::catalogueDownloadInFile();
        limits.deadline = 1000ms;
        limits.progressBytesPerSecond = 10;
        QElapsedTimer timer;
        timer.start();
        const ApiResponse list =
            awaitTask(callPlayerApi(json{{"action", "get_vod_streams"}}, std::nullopt, false, 1000ms, limits));
        QCOMPARE(list.statusCode, status);
        QCOMPARE(list.body.has_value(), status == 200);
        // The answer must be complete, all 100 bytes, since a list cut off at the deadline would
        // otherwise pass for a good one. In the slow row the end must come well before the 25 s
        // the whole answer would take.
        if (list.body)
            QCOMPARE(list.body->bytes(), QByteArray(100, 'x'));
        else
            QVERIFY2(timer.elapsed() < 10000, QByteArray::number(timer.elapsed()));
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 1000);

        // A 150 MB list on a link of 0.2 MB/s takes 12.5 minutes, and arrives.
        constexpr qint64 listBytes = 150 * 1000 * 1000;
        // 150,000,000 bytes at 200,000 a second make 750 s, and the time allowed has to be
        // strictly more than that.
        QVERIFY(AnswerLimits::catalogueDownload().allowedTime(listBytes) > std::chrono::seconds(listBytes / 200000));
    }

    void answersAboveTheCapFail_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<int>("status");
        // The cap is inclusive: exactly 4096 bytes pass and 4097 fail.
        QTest::newRow("at the cap") << 4096 << true << 200;
        QTest::newRow("at the cap, no length") << 4096 << false << 200;
        QTest::newRow("above, announced") << 4097 << true << 0;
        // Without an announced length the excess shows only as the bytes are counted on arrival,
        // so this row needs a different check from the one above.
        QTest::newRow("above, not announced") << 4097 << false << 0;
        QTest::newRow("far above, not announced") << 3 * 1024 * 1024 << false << 0;
    }
    // Tries the same answer through the panel client, in memory and in a file, and then through
    // the page fetch. All three must agree on where the cap lies.
    void answersAboveTheCapFail()
    {
        QFETCH(int, size);
        QFETCH(bool, withLength);
        QFETCH(int, status);
        FixtureServer server;
        AppConfig::instance().playlistServiceAddress = server.baseUrl();
        ScriptedResponse big = testsupport::textResponse(QByteArray(size, 'x'));
        big.withoutLength = !withLength;
        server.onAction(QStringLiteral("x"), big);
        server.on("GET", QStringLiteral("/page"), big);
        AnswerLimits limits;
        limits.maxBytes = 4096;
        // The cap holds for an answer kept in a file too.
        for (const bool inFile : {false, true}) {
            limits.inFile = inFile;
            testsupport::HookRecorder hooks;
            const ApiResponse panel = awaitTask(callPlayerApi(json{{"action", "x"}}, std::nullopt, true, 5000ms, limits));
            QCOMPARE(panel.statusCode, status);
            // An answer above the cap fails as a whole; it is not shortened to the first 4096
            // bytes.
            QCOMPARE(panel.body.has_value(), status == 200);
            if (panel.body)
                QCOMPARE(panel.body->bytes(), QByteArray(size, 'x'));
            QVERIFY(!hooks.overlayVisible());
            QVERIFY(!apiRequestInFlight());
        }
        limits.inFile = false;
        const ApiResponse page = awaitTask(fetchText(server.baseUrl() + QStringLiteral("/page"), {}, limits));
        QCOMPARE(page.statusCode, status);
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 1000);

        // Ordinary answers are held to 8 MiB, while catalogue lists may reach 512 MiB, so a caller
        // that expects a list has to ask for the larger limits.
        QCOMPARE(AnswerLimits().maxBytes, 8 * 1024 * 1024);
        QCOMPARE(AnswerLimits::catalogueDownload().maxBytes, 512 * 1024 * 1024);
    }

    void slowButSteadyAnswerIsNotCutOff()
    {
        // The time-out limits each wait, so an answer that takes a little longer than the
        // connect time-out still arrives.
        FixtureServer service;
        AppConfig::instance().playlistServiceAddress = service.baseUrl();
        ScriptedResponse slow = testsupport::jsonResponse(json::array());
        slow.delayMs = 150;
        service.onAction(QStringLiteral("x"), slow);
        const ApiResponse response = awaitTask(callPlayerApi(json{{"action", "x"}}, std::nullopt, false, 400ms));
        QCOMPARE(response.statusCode, 200);
    }

    void fetchTextAnswersAndFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        // The line break at the end is expected back: the text is delivered untrimmed, and
        // trimming is left to the caller.
        QTest::newRow("200") << "ok" << 200 << "1.2.3\n";
        QTest::newRow("404 with body") << "missing" << 404 << "not found";
        // The null QString stands for no body at all; the test checks isNull, so an empty but
        // non-null text would mean something else.
        QTest::newRow("stalled server hits the receive time-out") << "stall" << 0 << QString();
        QTest::newRow("connect time-out") << "blackhole" << 502 << QString();
        QTest::newRow("connection refused") << "refused" << 0 << QString();
        QTest::newRow("not an address") << "garbage" << 0 << QString();
    }
    void fetchTextAnswersAndFailures()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, body);
        FixtureServer server;
        testsupport::BlackholeListener blackhole;
        server.on("GET", QStringLiteral("/version.txt"), testsupport::textResponse("1.2.3\n"));
        server.on("GET", QStringLiteral("/stall"), stalled());
        // The handler is registered for the bare path, and the query must not keep the server from
        // finding it.
        QString address = server.baseUrl() + QStringLiteral("/version.txt?x=1");
        // No handler is registered for this path, so the answer is the fixture server's own 404.
        if (kind == QLatin1String("missing"))
            address = server.baseUrl() + QStringLiteral("/other");
        else if (kind == QLatin1String("stall"))
            address = server.baseUrl() + QStringLiteral("/stall");
        else if (kind == QLatin1String("blackhole"))
            address = blackhole.baseUrl() + QStringLiteral("/version.txt");
        else if (kind == QLatin1String("refused"))
            address = QStringLiteral("http://127.0.0.1:%1/v").arg(testsupport::closedPort());
        else if (kind == QLatin1String("garbage"))
            address = QStringLiteral("::not a url::");
        testsupport::HookRecorder hooks;
        const ApiResponse response = awaitTask(fetchText(address, {300ms, 300ms}));
        QCOMPARE(response.statusCode, status);
        QCOMPARE(response.body, body.isNull() ? std::nullopt : std::optional(body));
        // A page fetch leaves the overlay alone, whether it succeeds or fails.
        QVERIFY(hooks.loading.isEmpty());
    }

    void fetchTextDefaultsAndRunsBesidePanelRequest()
    {
        // Pins the defaults, which other tests here rely on when they pass empty braces for the
        // time-outs.
        const FetchTimeouts defaults;
        QCOMPARE(defaults.connect, 5000ms);
        QCOMPARE(defaults.receive, 30000ms);

        FixtureServer server;
        AppConfig::instance().playlistServiceAddress = server.baseUrl();
        ScriptedResponse slow = testsupport::jsonResponse(json::array());
        slow.delayMs = 200;
        server.onAction(QStringLiteral("get_vod_streams"), slow);
        server.on("GET", QStringLiteral("/page"), testsupport::textResponse("<html/>"));
        // Made first and awaited last: the page is fetched without taking a turn in the panel's
        // queue, and neither request disturbs the other.
        QCoro::Task<ApiResponse> panel = callPlayerApi(json{{"action", "get_vod_streams"}}, std::nullopt, false, 5);
        const ApiResponse page = awaitTask(fetchText(server.baseUrl() + QStringLiteral("/page")));
        QCOMPARE(page.statusCode, 200);
        QCOMPARE(awaitTask(std::move(panel)).statusCode, 200);
    }

    void downloadsStopAtTheCallersCap()
    {
        FixtureServer server;
        const QByteArray archive(64 * 1024, 'z');
        server.on("GET", QStringLiteral("/a.zip"), testsupport::textResponse(archive, 200, "application/zip"));
        const QString address = server.baseUrl() + QStringLiteral("/a.zip");

        // A cap equal to the size of the archive, 65536 bytes, lets it through; one byte less,
        // below, makes the fetch fail.
        const BytesResponse whole = awaitTask(fetchBytes(address, archive.size()));
        QCOMPARE(whole.statusCode, 200);
        QCOMPARE(whole.body, archive);
        const BytesResponse capped = awaitTask(fetchBytes(address, archive.size() - 1));
        QCOMPARE(capped.statusCode, 0);
        // The body is a plain byte array here, so a failed download looks like an empty one, and
        // only the status of 0 tells them apart.
        QVERIFY(capped.body.isEmpty());
        // A bare number in place of the limits sets the cap, here 1000 bytes for an answer of
        // 65536.
        QCOMPARE(awaitTask(fetchText(address, {}, 1000)).statusCode, 0);
        QCOMPARE(awaitTask(fetchText(address)).statusCode, 200);   // within the usual cap
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included after it, as
// on the last line; without that the meta-object that QtTest needs to find the slots would not be
// linked in.
TARNOVELLE_TEST(ApiClientTest)
#include "tst_api_client.moc"
