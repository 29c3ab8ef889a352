/*
 * Tests fetching programme data against a local HTTP server, a temporary database and a fake clock
 * set to noon on 5 March 2024 in Berlin. A fetch first fills the caller's timeline from the store,
 * asks the panel for channels that still lack programmes for the day, and then adds the answer to
 * the timeline and, in the background, to the store. It returns the same timeline pointer when
 * there is something to show and a null pointer when there is not. Channels missing from a usable
 * answer are remembered in the store, so later fetches skip them; the tests follow this through
 * request counts and the last request body.
 */
#include "support/global_state.h"
#include "support/test_registry.h"

#include "catalog/epg_fetch.h"
#include "catalog/epg_store.h"
#include "support/fake_clock.h"
#include "support/fixture_server.h"
#include "support/temp_store.h"

#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;
using testsupport::FixtureServer;
using json = nlohmann::ordered_json;

namespace {

QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }

// 5 March 2024 00:00 in Berlin.
constexpr qint64 midnight = 1709593200;

// Builds one element of a panel answer, always half an hour long. The default title "Show" differs
// from the "Stored" of the helper below, so a test can tell whether a programme came from the
// panel or from rows it saved itself.
json programmeJson(const char *id, qint64 start, const char *title = "Show")
{
    return json{{"id", id}, {"title", title}, {"start", start}, {"stop", start + 1800}};
}

EpgProgramme programme(const QString &id, qint64 start)
{
    EpgProgramme p;
    p.id = id;
    p.title = QStringLiteral("Stored");
    p.start = dateTimeFromSeconds(start);
    p.stop = dateTimeFromSeconds(start + 1800);
    return p;
}

} // namespace

class EpgFetchTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::FakeClock> m_clock;
    std::unique_ptr<testsupport::TempStore> m_store;
    std::unique_ptr<FixtureServer> m_panel;
    Account m_account;

    // Runs a fetch for today to its end and returns its result. Callers keep their own pointer to
    // the timeline, which lets them check both the returned pointer and what was added to the
    // object.
    std::shared_ptr<EpgTimeline> fetch(std::shared_ptr<EpgTimeline> timeline, QStringList ids)
    {
        return awaitTask(fetchEpg(m_store->store(), std::move(timeline), m_account, std::move(ids)));
    }
    int requests() const { return m_panel->requestCount(QStringLiteral("get_epg_tn")); }
    json lastBody() const { return m_panel->lastRequest(QStringLiteral("get_epg_tn")).json; }

private Q_SLOTS:
    // Qt Test calls this before each test and each table row, so requests, stored rows and
    // channels marked as empty never carry over. The account's address is taken from the server
    // just started, which therefore has to exist first.
    void init()
    {
        m_clock = std::make_unique<testsupport::FakeClock>(QDateTime(QDate(2024, 3, 5), QTime(12, 0), berlin()), berlin());
        m_store = std::make_unique<testsupport::TempStore>();
        m_panel = std::make_unique<FixtureServer>();
        m_account = initAccount(QStringLiteral("L1"));
        m_account.dns = m_panel->baseUrl();
        m_account.username = QStringLiteral("jo");
        m_account.password = QStringLiteral("pw");
        m_account.tarnovelle = false;
        m_account.status = AccountStatus::OK;
        testsupport::resetGlobalState();
    }
    // Tears down in the reverse order of init. Releasing the objects here also means that the next
    // init does not build a new clock or store while the old one still exists, since an assignment
    // to a unique_ptr creates the new object before it destroys the old.
    void cleanup()
    {
        m_panel.reset();
        m_store.reset();
        m_clock.reset();
    }

    void asksOnceForDistinctIdsAndMarksTheSilentOnes()
    {
        m_panel->onAction(QStringLiteral("get_epg_tn"),
                          testsupport::jsonResponse(json::array({programmeJson("a", midnight + 3600),
                                                                 programmeJson("a", midnight + 5400)})));
        auto timeline = std::make_shared<EpgTimeline>();
        // Four ids go in, but the empty one and the repeated "a" are dropped, so the request body
        // below lists a and b once each, in their first order.
        const auto result = fetch(timeline, {QStringLiteral("a"), QString(), QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(result, timeline);
        QCOMPARE(timeline->programmes.size(), size_t(2));
        QCOMPARE(timeline->count, 2);
        QCOMPARE(requests(), 1);
        const json body = lastBody();
        QCOMPARE(body["action"].dump(), std::string("\"get_epg_tn\""));
        QCOMPARE(body["epg_ids"].dump(), std::string("[\"a\",\"b\"]"));
        // The date must be sent as a JSON floating-point number, hence the ".0" in the text. It is
        // the day's midnight, although the clock says noon.
        QVERIFY(body["date"].is_number_float());
        QCOMPARE(body["date"].dump(), std::string("1709593200.0"));
        QCOMPARE(body["username"].dump(), std::string("\"jo\""));
        // The answer held programmes for a and none for b, so b alone is recorded as having no
        // programme data.
        QVERIFY(m_store->store().noEpgChannelIds()->contains(QStringLiteral("b")));
        QVERIFY(!m_store->store().noEpgChannelIds()->contains(QStringLiteral("a")));
        // The answer is stored in the background.
        QTRY_COMPARE(m_store->count("epg"), qint64(2));

        // Asked again: a is held, b is known to have nothing; no request, nothing doubled.
        QCOMPARE(fetch(timeline, {QStringLiteral("a"), QStringLiteral("b")}), timeline);
        // Still two entries and one request: the repeated fetch returned the timeline without
        // adding its programmes a second time.
        QCOMPARE(timeline->programmes.size(), size_t(2));
        QCOMPARE(requests(), 1);

        // A fresh timeline gets a from the store and still asks nothing.
        auto fresh = std::make_shared<EpgTimeline>();
        // This works because the stored rows were awaited above; without that wait the new
        // timeline could find the store still empty and send a second request.
        QCOMPARE(fetch(fresh, {QStringLiteral("b"), QStringLiteral("a")}), fresh);
        QCOMPARE(fresh->programmes.size(), size_t(2));
        QCOMPARE(fresh->programmes[0].title, QStringLiteral("Show"));
        QCOMPARE(requests(), 1);
    }

    void programmeAtMidnightDoesNotCountButIsNotDoubled()
    {
        // The stored programme starts exactly at midnight, which does not count as having data for
        // the day, so c is still requested. The answer repeats that start under another title and
        // adds one programme at 00:30.
        awaitTask(m_store->store().saveEpgProgrammes({programme(QStringLiteral("c"), midnight)}));
        m_panel->onAction(QStringLiteral("get_epg_tn"),
                          testsupport::jsonResponse(json::array({programmeJson("c", midnight, "Again"),
                                                                 programmeJson("c", midnight + 1800)})));
        auto timeline = std::make_shared<EpgTimeline>();
        QCOMPARE(fetch(timeline, {QStringLiteral("c")}), timeline);
        QCOMPARE(requests(), 1);
        QCOMPARE(lastBody()["epg_ids"].dump(), std::string("[\"c\"]"));
        QCOMPARE(timeline->programmes.size(), size_t(2));
        // For the same channel and start the entry already in the timeline wins, so "Stored" stays
        // here, while in the database the newer row wins.
        QCOMPARE(timeline->programmes[0].title, QStringLiteral("Stored"));
        QCOMPARE(timeline->programmes[1].start.toSecsSinceEpoch(), midnight + 1800);
        QCOMPARE(timeline->count, 2);
        // The fetched copy replaces the stored row.
        QTRY_COMPARE(m_store->query("SELECT title FROM epg WHERE start = ?", {midnight}).front()["title"].dump(),
                     std::string("\"Again\""));
    }

    // Each row is an answer that must not be taken as proof that a channel has no programmes;
    // marking d after one of them would stop later requests for it.
    void failedOrEmptyAnswersMarkNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty array") << 200 << QByteArray("[]");
        QTest::newRow("not an array") << 200 << QByteArray("{\"error\":\"none\"}");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        // The body alone would be a readable array naming d, so this row shows that the status
        // code decides.
        QTest::newRow("server error") << 500 << QByteArray("[{\"id\":\"d\"}]");
    }
    void failedOrEmptyAnswersMarkNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_panel->onAction(QStringLiteral("get_epg_tn"), testsupport::textResponse(body, status, "application/json"));
        // One minute past midnight is late enough to count for the day, so e can be served from
        // the store whatever the panel answers.
        awaitTask(m_store->store().saveEpgProgrammes({programme(QStringLiteral("e"), midnight + 60)}));

        // d has nothing anywhere: nothing changed, nothing returned, nothing marked.
        auto timeline = std::make_shared<EpgTimeline>();
        QCOMPARE(fetch(timeline, {QStringLiteral("d")}), std::shared_ptr<EpgTimeline>());
        QCOMPARE(timeline->count, 0);
        QVERIFY(m_store->store().noEpgChannelIds()->isEmpty());
        // Stored programmes of another channel still come back with the timeline.
        QCOMPARE(fetch(timeline, {QStringLiteral("d"), QStringLiteral("e")}), timeline);
        QCOMPARE(timeline->count, 1);
        // Both fetches reached the panel, because d was not marked after the first one.
        QCOMPARE(requests(), 2);
        QVERIFY(m_store->store().noEpgChannelIds()->isEmpty());
    }

    void deadPanelChangesNothing()
    {
        // Nothing listens on this port, so the connection itself fails. That has to end like a bad
        // answer: a null result and no marked channel.
        m_account.dns = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::closedPort());
        auto timeline = std::make_shared<EpgTimeline>();
        QCOMPARE(fetch(timeline, {QStringLiteral("f")}), std::shared_ptr<EpgTimeline>());
        QVERIFY(m_store->store().noEpgChannelIds()->isEmpty());
    }

    void noUsableIdsAsksNothing()
    {
        auto timeline = std::make_shared<EpgTimeline>();
        // Empty ids are removed before the request is built. With none left, no request goes out
        // and the result is null.
        QCOMPARE(fetch(timeline, {QString(), QString()}), std::shared_ptr<EpgTimeline>());
        QCOMPARE(requests(), 0);
    }

    void chosenDayAsksForItsMidnight()
    {
        m_panel->onAction(QStringLiteral("get_epg_tn"),
                          testsupport::jsonResponse(json::array({programmeJson("g", midnight + 86400 + 600)})));
        auto timeline = std::make_shared<EpgTimeline>();
        // The TV guide passes a moment just after the day's midnight.
        const QDateTime nextDay = dateTimeFromSeconds(midnight + 86400).addMSecs(1);
        QCOMPARE(awaitTask(fetchEpg(m_store->store(), timeline, m_account, {QStringLiteral("g")}, nextDay)), timeline);
        // One millisecond past midnight is brought back to midnight itself: 1709593200 plus 86400
        // is 1709679600.
        QCOMPARE(lastBody()["date"].dump(), std::string("1709679600.0"));
    }
};

TARNOVELLE_TEST(EpgFetchTest)
#include "tst_epg_fetch.moc"
