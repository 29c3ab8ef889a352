#include "support/test_registry.h"

#include "core/clock.h"
#include "livetv/guide_channel_row_state.h"
#include "livetv/guide_day.h"
#include "livetv/guide_geometry.h"
#include "livetv/guide_grid_state.h"
#include "shell/route_arguments.h"
#include "support/await_task.h"
#include "support/fake_catalog_store.h"
#include "support/fake_clock.h"
#include "support/fixture_server.h"
#include "support/temp_store.h"
#include "catalog/api_client.h"
#include "catalog/epg_fetch.h"
#include "catalog/epg_timeline.h"
#include "catalog/settings.h"
#include "views/option_menu_controller.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;

namespace {

QTimeZone utc() { return QTimeZone::utc(); }
const QDate today(2026, 3, 10);

QDateTime at(const QDate &date, int h, int m)
{
    return QDateTime(date, QTime(h, m), utc());
}

ChannelPtr channel(int id, const QString &epgId, qint64 archiveDays = 0, qint64 category = 7)
{
    auto c = std::make_shared<Channel>();
    c->list_id = QStringLiteral("L1");
    c->stream_id = id;
    c->name = QStringLiteral("Channel %1").arg(id);
    c->epg_channel_id = epgId;
    c->tv_archive_duration = archiveDays;
    c->category_id = category;
    return c;
}

EpgProgramme programme(const QString &id, const QDateTime &start, int minutes, const QString &title = {})
{
    EpgProgramme p;
    p.id = id;
    p.title = title.isEmpty() ? start.toString(QStringLiteral("HH:mm")) : title;
    p.start = start;
    p.stop = start.addSecs(qint64(minutes) * 60);
    return p;
}

struct Request {
    QStringList ids;
    QDateTime day;
};

// The store's programmes: those of `held` whatever the day, each read recorded (the ids and
// the day asked). Every other operation is the real store's.
struct ProgrammeStore : testsupport::FakeCatalogStore {
    using FakeCatalogStore::FakeCatalogStore;
    QCoro::Task<EpgProgrammeList> queryEpgProgrammes(QStringList ids, QDateTime from, std::optional<QDateTime>) override
    {
        requests.append({ids, from});
        EpgProgrammeList found;
        for (const EpgProgramme &p : held)
            if (ids.contains(p.id))
                found.push_back(p);
        co_return found;
    }
    EpgProgrammeList held;
    QList<Request> requests;
};

// A playlist on a panel that has no programmes: what the store lacks never comes.
PlaylistPtr playlistOn(const testsupport::FixtureServer &panel)
{
    Account account = initAccount(QStringLiteral("L1"));
    account.dns = panel.baseUrl();
    return initPlaylist(account);
}

} // namespace

class GuideGridStateTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::FakeClock> m_clock;
    PageKeys m_keys;
    std::unique_ptr<GuideGridState> m_grid;
    std::vector<std::unique_ptr<GuideChannelRowState>> m_rows;
    std::vector<std::unique_ptr<LinkedScrollController>> m_views;
    std::unique_ptr<testsupport::TempStore> m_temp;
    std::unique_ptr<ProgrammeStore> m_store;
    std::unique_ptr<testsupport::FixtureServer> m_panel;   // answers every EPG request with no programme
    const QList<Request> &requests() const { return m_store->requests; }
    QList<QPair<QString, QVariantMap>> m_pushed;

    // A grid on the store whose route requests are recorded.
    std::unique_ptr<GuideGridState> makeGrid(CatalogStore &store)
    {
        auto grid = std::make_unique<GuideGridState>(store);
        QObject::connect(grid.get(), &GuideGridState::routeRequested, grid.get(),
                         [this](const QString &route, const QVariantMap &args) { m_pushed.append({route, args}); });
        return grid;
    }

    // A grid showing these channels, with a header view attached and one row state per channel.
    void open(std::vector<ChannelPtr> channels)
    {
        m_grid = makeGrid(*m_store);
        m_keys.setReceiver(m_grid.get());
        m_views.emplace_back(m_grid->linkedGroup()->addAndGet());
        auto playlist = playlistOn(*m_panel);
        m_grid->update(channels, playlist, nullptr);
        for (int i = 0; i < int(channels.size()); ++i)
            m_rows.push_back(std::make_unique<GuideChannelRowState>(m_grid.get(), i));
        m_grid->viewReady();
    }

    GuideChannelRowState &row(int i) { return *m_rows[size_t(i)]; }
    // The grid is shown from the start and the first batch has been asked of the store; the rows
    // take its programmes once the batch ends (after the panel has been asked for what the
    // store lacks), so a test that reads them waits for them.
    bool firstBatchAnswered() const { return m_grid->epgReady() && !requests().isEmpty(); }
    QString focusedTitle(int i)
    {
        const int p = row(i).focusedProgramme();
        return p < 0 ? QString() : row(i).rowProgrammes()[size_t(p)].title;
    }
    bool press(KeySlot slot, int step = 1) { return awaitTask(m_keys.send(slot, step)); }

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_clock = std::make_unique<testsupport::FakeClock>(at(today, 20, 0), utc());
        m_temp = std::make_unique<testsupport::TempStore>();
        m_store = std::make_unique<ProgrammeStore>(m_temp->store());
        m_panel = std::make_unique<testsupport::FixtureServer>();
        m_panel->onAction(QStringLiteral("get_epg_tn"), testsupport::jsonResponse(nlohmann::ordered_json::array()));
        m_pushed.clear();
    }
    void cleanup()
    {
        m_rows.clear();
        m_views.clear();
        m_grid.reset();
        m_keys.setReceiver(nullptr);
        m_store.reset();
        m_panel.reset();
        m_temp.reset();
        m_clock.reset();
    }

    void downloadsInBatchesAndShowsAtOnce()
    {
        std::vector<ChannelPtr> channels;
        for (int i = 0; i < 25; ++i)
            channels.push_back(channel(i, QStringLiteral("e%1").arg(i)));
        channels.push_back(channel(99, QString()));   // no EPG id: never asked
        m_store->held.push_back(programme(QStringLiteral("e0"), at(today, 19, 0), 120, QStringLiteral("Film")));
        open(channels);
        QVERIFY(!m_grid->epgReady());
        QTRY_VERIFY(firstBatchAnswered());
        QTRY_COMPARE(requests().size(), 2);
        QCOMPARE(requests()[0].ids.size(), 10);
        QCOMPARE(requests()[0].day, guideDayStart(today));
        QCOMPARE(requests()[1].ids.size(), 15);
        // The row of e0 shows its programme between placeholders; others only placeholders.
        bool film = false;
        for (const EpgProgramme &p : row(0).rowProgrammes())
            film |= p.title == QStringLiteral("Film");
        QVERIFY(film);
        QCOMPARE(row(1).rowProgrammes().size(), size_t(24));
        QCOMPARE(row(25).rowProgrammes().size(), size_t(24));
    }

    // The panel reads the first batch and never answers: the rows are shown with their
    // placeholders all the same, well before the request's 30 s time-out.
    void rowsShowWhileTheFirstBatchStalls()
    {
        testsupport::TempStore store;
        testsupport::FixtureServer panel;
        testsupport::ScriptedResponse stalled;
        stalled.stall = true;
        panel.onAction(QStringLiteral("get_epg_tn"), stalled);
        Account account = initAccount(QStringLiteral("L1"));
        account.dns = panel.baseUrl();
        account.username = QStringLiteral("jo");
        account.password = QStringLiteral("pw");
        m_grid = makeGrid(store.store());
        m_keys.setReceiver(m_grid.get());
        m_views.emplace_back(m_grid->linkedGroup()->addAndGet());
        std::vector<ChannelPtr> channels{channel(1, QStringLiteral("a")), channel(2, QStringLiteral("b"))};
        m_grid->update(channels, initPlaylist(account), nullptr);
        for (int i = 0; i < int(channels.size()); ++i)
            m_rows.push_back(std::make_unique<GuideChannelRowState>(m_grid.get(), i));
        m_grid->viewReady();
        QTRY_COMPARE_WITH_TIMEOUT(panel.requestCount(QStringLiteral("get_epg_tn")), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_grid->epgReady(), 10000);
        QCOMPARE(m_grid->channelCount(), 2);
        QTRY_COMPARE(row(1).rowProgrammes().size(), size_t(24));
        QVERIFY(row(1).rowProgrammes().front().dummy);
        m_rows.clear();
        m_views.clear();
        m_grid.reset();
    }

    // A day chosen while the start's refresh downloads a slow list (every EPG batch waits behind
    // it) and the panel's EPG hangs: the rows in view draw the day's stored programmes at once,
    // those of the first batch and those beyond it, not "No event available" until the queue
    // moves.
    void aDayChosenDuringASlowRefreshShowsWhatIsStored()
    {
        const QDate tomorrow = today.addDays(1);
        EpgProgrammeList stored;
        for (int i = 0; i < 15; ++i)   // the store lacks e3: the first batch must ask the panel
            if (i != 3)
                stored.push_back(programme(QStringLiteral("e%1").arg(i), at(tomorrow, 20, 0), 60, QStringLiteral("Tomorrow %1").arg(i)));
        awaitTask(m_temp->store().saveEpgProgrammes(stored));
        m_temp->reopen();
        testsupport::ScriptedResponse hung;
        hung.stall = true;
        m_panel->onAction(QStringLiteral("get_epg_tn"), hung);
        testsupport::ScriptedResponse slowList = testsupport::jsonResponse(nlohmann::ordered_json::array());
        slowList.holdUntil = QStringLiteral("list");
        m_panel->onAction(QStringLiteral("get_live_streams"), slowList);
        Account account = initAccount(QStringLiteral("L1"));
        account.dns = m_panel->baseUrl();
        QCoro::Task<ApiResponse> refreshList =
            callPlayerApi(nlohmann::ordered_json{{"action", "get_live_streams"}}, account, false, 50);
        QTRY_COMPARE(m_panel->heldCount(QStringLiteral("list")), 1);

        std::vector<ChannelPtr> channels;
        for (int i = 0; i < 40; ++i)
            channels.push_back(channel(i, QStringLiteral("e%1").arg(i)));
        m_grid = makeGrid(m_temp->store());
        m_keys.setReceiver(m_grid.get());
        m_views.emplace_back(m_grid->linkedGroup()->addAndGet());
        m_grid->update(channels, playlistOn(*m_panel), nullptr);
        for (int i = 0; i < int(channels.size()); ++i)
            m_rows.push_back(std::make_unique<GuideChannelRowState>(m_grid.get(), i));
        m_grid->viewReady();
        m_grid->setRowsInView(0, 14);
        QTRY_VERIFY(m_grid->epgReady());
        m_grid->changeGuideDay(1);
        auto shows = [this](int i, const QString &title) {
            for (const EpgProgramme &p : row(i).rowProgrammes())
                if (p.title == title && !p.dummy)
                    return true;
            return false;
        };
        for (int i = 0; i < 15; ++i)
            if (i != 3)
                QTRY_VERIFY2_WITH_TIMEOUT(shows(i, QStringLiteral("Tomorrow %1").arg(i)), qPrintable(QString::number(i)),
                                          10000);
        QVERIFY(m_panel->heldCount(QStringLiteral("list")) == 1);
        QCOMPARE(m_panel->requestCount(QStringLiteral("get_epg_tn")), 0);

        m_panel->release(QStringLiteral("list"));
        QCOMPARE(awaitTask(std::move(refreshList)).statusCode, 200);
        m_rows.clear();
        m_views.clear();
        m_grid.reset();
    }

    // A programme from 22:30 to 00:30 stored the evening before, the guide opened after a
    // restart at 00:10: today's row begins with it, and it has the focus, being on air.
    void aProgrammeOverMidnightOpensTheDay()
    {
        const QDateTime midnight = at(today, 0, 0);
        awaitTask(m_temp->store().saveEpgProgrammes({programme(QStringLiteral("e1"), midnight.addSecs(-90 * 60), 120,
                                                               QStringLiteral("Late film")),
                                                     programme(QStringLiteral("e1"), midnight.addSecs(30 * 60), 60,
                                                               QStringLiteral("Night news"))}));
        m_temp->reopen();
        m_clock->setNow(midnight.addSecs(10 * 60));
        m_grid = makeGrid(m_temp->store());
        m_keys.setReceiver(m_grid.get());
        m_views.emplace_back(m_grid->linkedGroup()->addAndGet());
        m_grid->update({channel(1, QStringLiteral("e1"))}, playlistOn(*m_panel), nullptr);
        m_rows.push_back(std::make_unique<GuideChannelRowState>(m_grid.get(), 0));
        m_grid->viewReady();
        QTRY_COMPARE(row(0).rowProgrammes().front().title, QStringLiteral("Late film"));
        QVERIFY(!row(0).rowProgrammes().front().dummy);
        QCOMPARE(row(0).rowProgrammes()[1].title, QStringLiteral("Night news"));
        QTRY_COMPARE(focusedTitle(0), QStringLiteral("Late film"));
    }

    // The panel fails the first batch (busy, an error): its rows are asked for again and get
    // their programmes, rather than being taken for channels without any.
    void aFailedBatchIsAskedAgain()
    {
        int refusals = 1;
        m_panel->onAction(QStringLiteral("get_epg_tn"), [&](const testsupport::RecordedRequest &request) {
            if (refusals-- > 0)
                return testsupport::jsonResponse(nlohmann::ordered_json::object(), 503);
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const auto &id : request.json["epg_ids"])
                list.push_back({{"id", id}, {"title", "News"}, {"start", at(today, 19, 0).toSecsSinceEpoch()},
                                {"stop", at(today, 21, 0).toSecsSinceEpoch()}});
            return testsupport::jsonResponse(list);
        });
        open({channel(1, QStringLiteral("a")), channel(2, QStringLiteral("b"))});
        auto shows = [this](int i) {
            for (const EpgProgramme &p : row(i).rowProgrammes())
                if (p.title == QStringLiteral("News"))
                    return true;
            return false;
        };
        for (int i = 0; i < 2; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(shows(i), 10000);
        QCOMPARE(m_panel->requestCount(QStringLiteral("get_epg_tn")), 2);
    }

    void aCategoryWithoutEpgIdsStillShows()
    {
        open({channel(1, QString()), channel(2, QString())});
        QTRY_VERIFY(m_grid->epgReady());
        QCOMPARE(m_grid->channelCount(), 2);
        QTRY_COMPARE(row(1).rowProgrammes().size(), size_t(24));
        QVERIFY(requests().isEmpty());   // nothing to ask for
    }

    // Left and right across programmes of different lengths, down to the closest programme of
    // the next row, and right past the last programme into the next day.
    void focusMovesAcrossProgrammesAndRows()
    {
        const QString a = QStringLiteral("a"), b = QStringLiteral("b");
        m_store->held = {programme(a, at(today, 19, 30), 45), programme(a, at(today, 20, 15), 15),
                             programme(a, at(today, 20, 30), 95), programme(b, at(today, 19, 50), 30),
                             programme(b, at(today, 20, 20), 40)};
        open({channel(1, a), channel(2, b), channel(3, QStringLiteral("c"))});
        QTRY_VERIFY(firstBatchAnswered());
        QTRY_VERIFY(row(0).focused());
        QTRY_COMPARE(focusedTitle(0), QStringLiteral("19:30"));   // the first one stopping 10+ min after 20:00
        QVERIFY(press(KeySlot::Right));
        QCOMPARE(focusedTitle(0), QStringLiteral("20:15"));
        QCOMPARE(m_grid->selectedProgramme()->title, QStringLiteral("20:15"));
        QVERIFY(press(KeySlot::Left));
        QCOMPARE(focusedTitle(0), QStringLiteral("19:30"));
        QVERIFY(press(KeySlot::Right));

        // Down: row 1 focuses 20:20, the programme closest to 20:15 (within 10 minutes).
        QVERIFY(press(KeySlot::Down));
        QCOMPARE(m_grid->focusedRow(), 1);
        QTRY_VERIFY(row(1).focused());
        QVERIFY(!row(0).focused());
        QCOMPARE(focusedTitle(1), QStringLiteral("20:20"));
        // A held up key stops at the top; a single press from the bottom wraps to the first row.
        QVERIFY(press(KeySlot::Up, 2));
        QCOMPARE(m_grid->focusedRow(), 0);
        QVERIFY(press(KeySlot::Up, 6));
        QCOMPARE(m_grid->focusedRow(), 0);
        QVERIFY(!m_grid->dayButtonFocused());
        {
            const RepeatedKey held(true);   // the hold's first seconds: step 1, as a press's
            QVERIFY(press(KeySlot::Up));
            QCOMPARE(m_grid->focusedRow(), 0);
            QVERIFY(!m_grid->dayButtonFocused());
        }
        QVERIFY(press(KeySlot::Down));
        QVERIFY(press(KeySlot::Down));
        QVERIFY(press(KeySlot::Down));
        QCOMPARE(m_grid->focusedRow(), 0);
        QVERIFY(press(KeySlot::Up));   // from the top: the header's day button
        QVERIFY(m_grid->dayButtonFocused());
        QVERIFY(press(KeySlot::Down));
        QVERIFY(press(KeySlot::Down));
        QVERIFY(press(KeySlot::Down));
        QCOMPARE(m_grid->focusedRow(), 2);
        {
            const RepeatedKey held(true);
            QVERIFY(press(KeySlot::Down));   // held on the last row: it stays
            QCOMPARE(m_grid->focusedRow(), 2);
        }
        QTRY_VERIFY(row(2).focused());

        // Right along row 2 (placeholders every hour) to its last cell, then into tomorrow.
        for (int i = 0; i < 30 && m_grid->dayStart() == guideDayStart(today); ++i)
            QVERIFY(press(KeySlot::Right));
        QCOMPARE(m_grid->dayStart(), guideDayStart(today.addDays(1)));
        QCOMPARE(m_grid->anchorTime(), at(today.addDays(1), 0, 0));
        QVERIFY(!m_grid->today());
        QCOMPARE(row(2).focusedProgramme(), 0);
        // Left on the first programme goes back to today with its last programme focused.
        QVERIFY(press(KeySlot::Left));
        QCOMPARE(m_grid->dayStart(), guideDayStart(today));
        QCOMPARE(m_grid->anchorTime(), at(today, 21, 15));
        QCOMPARE(row(2).focusedProgramme(), int(row(2).rowProgrammes().size()) - 1);
        QVERIFY(m_grid->today());
    }

    void dayChangeCarriesOverTheMonth()
    {
        m_clock->setNow(at(QDate(2026, 3, 1), 10, 0));
        open({channel(1, QStringLiteral("a"))});
        m_grid->changeGuideDay(-1);
        QCOMPARE(m_grid->dayStart(), guideDayStart(QDate(2026, 2, 28)));
        QCOMPARE(m_grid->anchorTime(), at(QDate(2026, 2, 28), 21, 15));
        QVERIFY(!m_grid->epgReady());
        QTRY_VERIFY(m_grid->epgReady() && !requests().isEmpty() && requests().last().day == guideDayStart(QDate(2026, 2, 28)));
    }

    void selectPlaysRunningAndArchivedProgrammes_data()
    {
        QTest::addColumn<qint64>("archiveDays");
        QTest::addColumn<int>("startHoursAgo");
        QTest::addColumn<bool>("opens");
        QTest::newRow("running now, no archive") << qint64(0) << 0 << true;
        QTest::newRow("ended, no archive") << qint64(0) << 3 << false;
        QTest::newRow("yesterday within 1 archive day") << qint64(1) << 23 << true;
        QTest::newRow("yesterday outside 1 archive day") << qint64(1) << 25 << false;
    }
    void selectPlaysRunningAndArchivedProgrammes()
    {
        QFETCH(qint64, archiveDays);
        QFETCH(int, startHoursAgo);
        QFETCH(bool, opens);
        const QDateTime start = at(today, 20, 0).addSecs(-3600 * startHoursAgo).addSecs(startHoursAgo ? 0 : -600);
        m_store->held = {programme(QStringLiteral("a"), start, 60, QStringLiteral("Show"))};
        open({channel(1, QStringLiteral("a"), archiveDays)});
        m_grid->onProgrammeFocused(m_store->held[0]);
        QVERIFY(press(KeySlot::Select));
        QCOMPARE(m_pushed.size(), opens ? 1 : 0);
        // What cannot play shows its details instead.
        QCOMPARE(m_grid->detailsOpen(), !opens);
        if (opens) {
            QCOMPARE(m_pushed[0].first, QStringLiteral("/channel"));
            const QVariantMap args = m_pushed[0].second;
            QCOMPARE(routeArgument<ChannelPtr>(args, QStringLiteral("channel")).value()->stream_id, qint64(1));
            QCOMPARE(args.value(QStringLiteral("playlist_id")).toString(), QStringLiteral("L1"));
            QVERIFY(args.contains(QStringLiteral("event")));
        }
    }

    void selectAndBackCloseTheDetails()
    {
        open({channel(1, QStringLiteral("a"))});
        QTRY_VERIFY(firstBatchAnswered());
        row(0).openGuideProgramme(2);
        QVERIFY(m_grid->detailsOpen());
        QCOMPARE(row(0).focusedProgramme(), 2);
        QVERIFY(m_grid->details()->visible());
        QCOMPARE(m_grid->details()->programme()->start, row(0).rowProgrammes()[2].start);
        QCOMPARE(m_grid->details()->focusedButton(), ProgrammeDetailsState::Button::None);
        QVERIFY(press(KeySlot::Down));   // held while the details are open
        QCOMPARE(m_grid->focusedRow(), 0);
        QVERIFY(press(KeySlot::Select));
        QVERIFY(!m_grid->detailsOpen());
        QVERIFY(!m_grid->details()->visible());
        QVERIFY(m_pushed.isEmpty());
        row(0).openGuideProgramme(1);
        QVERIFY(m_grid->detailsOpen());
        press(KeySlot::Back);
        QVERIFY(!m_grid->detailsOpen());
    }

    // Holding select shows the focused programme's details whatever its time, and plays nothing.
    void holdingSelectOpensTheDetails_data()
    {
        QTest::addColumn<int>("startMinutesFromNow");
        QTest::newRow("upcoming") << 90;
        QTest::newRow("running") << -10;
        QTest::newRow("ended, no archive") << -180;
    }
    void holdingSelectOpensTheDetails()
    {
        QFETCH(int, startMinutesFromNow);
        const QDateTime start = at(today, 20, 0).addSecs(60 * startMinutesFromNow);
        m_store->held = {programme(QStringLiteral("a"), start, 60, QStringLiteral("Show"))};
        open({channel(1, QStringLiteral("a"))});
        m_grid->onProgrammeFocused(m_store->held[0]);
        QVERIFY(press(KeySlot::LongSelect));
        QVERIFY(m_grid->detailsOpen());
        QCOMPARE(m_grid->details()->programme()->start, start);
        QVERIFY(m_pushed.isEmpty());
        QVERIFY(press(KeySlot::Back));
        QVERIFY(!m_grid->detailsOpen());
    }

    // The first row keeps its highlight once the grid has opened (it used to lose it after half
    // a second, leaving nothing focused).
    void theFirstRowKeepsItsFocus()
    {
        m_store->held = {programme(QStringLiteral("a"), at(today, 19, 30), 60)};
        open({channel(1, QStringLiteral("a")), channel(2, QStringLiteral("b"))});
        QTRY_VERIFY(m_grid->epgReady());
        QTRY_VERIFY(row(0).focused());
        QTest::qWait(800);   // does not happen: past the old half second, the focus stays
        QVERIFY(row(0).focused());
        QVERIFY(!row(1).focused());
        QVERIFY(m_grid->rowsLit());
    }

    // Up from the first row reaches the day button; select opens the days, which the keys walk
    // and choose; down returns to the rows. Up and left from the button are the screen's.
    void theDayButtonByKeys()
    {
        open({channel(1, QStringLiteral("a")), channel(2, QStringLiteral("b"))});
        QTRY_VERIFY(row(0).focused());
        QVERIFY(press(KeySlot::Up));
        QVERIFY(m_grid->dayButtonFocused());
        QVERIFY(m_grid->dayButtonLit());
        QVERIFY(!m_grid->rowsLit());
        QVERIFY(press(KeySlot::Right));   // nowhere to go: stays
        QVERIFY(m_grid->dayButtonFocused());
        QVERIFY(!press(KeySlot::Up));
        QVERIFY(!press(KeySlot::Left));
        QVERIFY(press(KeySlot::Select));
        OptionMenuController &menu = OptionMenuController::instance();
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.title(), QStringLiteral("Select day"));
        QCOMPARE(menu.selectedIndex(), 3);   // today
        QVERIFY(awaitTask(sendKey(&menu, KeySlot::Down, 1)));
        QVERIFY(awaitTask(sendKey(&menu, KeySlot::Down, 1)));
        QVERIFY(awaitTask(sendKey(&menu, KeySlot::Select, 1)));
        QVERIFY(!menu.isOpen());
        QCOMPARE(m_grid->dayStart(), guideDayStart(today.addDays(2)));
        QVERIFY(m_grid->dayButtonFocused());
        QVERIFY(press(KeySlot::Down));
        QVERIFY(!m_grid->dayButtonFocused());
        QVERIFY(m_grid->rowsLit());
        QCOMPARE(m_grid->focusedRow(), 0);
        QVERIFY(row(0).focused());
        // The screen's keys elsewhere (its menu bar): no row shows the focus.
        m_grid->setKeyFocus(false);
        QVERIFY(!m_grid->rowsLit());
        QVERIFY(!m_grid->dayButtonLit());
    }

    // A newer day's run ends the old one: no batch for the old day is sent after the change.
    void aDayChangeEndsTheOldBatchRun()
    {
        std::vector<ChannelPtr> channels;
        for (int i = 0; i < 200; ++i)
            channels.push_back(channel(i, QStringLiteral("e%1").arg(i)));
        m_store->held.push_back(programme(QStringLiteral("e0"), at(today, 19, 0), 60));
        open(channels);
        QTRY_COMPARE(requests().size(), 2);    // 10, then the first 90
        m_grid->changeGuideDay(1);
        QTRY_VERIFY_WITH_TIMEOUT(requests().size() >= 5, 15000);
        for (int i = 2; i < requests().size(); ++i)
            QCOMPARE(requests()[i].day, guideDayStart(today.addDays(1)));
        QCOMPARE(requests()[2].ids.size(), 10);
    }

    // Rows scrolled far down are read in the next batch; the rows left far behind give their
    // programmes back and take them again from the store, at once, when the view returns to them.
    void rowsInViewComeFirstAndComeBack()
    {
        std::vector<ChannelPtr> channels;
        for (int i = 0; i < 1000; ++i) {
            channels.push_back(channel(i, QStringLiteral("e%1").arg(i)));
            m_store->held.push_back(programme(QStringLiteral("e%1").arg(i), at(today, 19, 0), 60));
        }
        open(channels);
        m_grid->setRowsInView(0, 9);
        QTRY_COMPARE(requests().size(), 2);   // 10, then the 90 nearest
        m_grid->setRowsInView(700, 709);
        QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 3, 8000);
        QStringList inView;
        for (int i = 700; i < 710; ++i)
            inView << QStringLiteral("e%1").arg(i);
        QCOMPARE(requests()[2].ids.mid(0, 10), inView);
        auto holds = [this](const QString &id) { return !channelProgrammePositions(*m_grid->guideTimeline(), id).empty(); };
        QTRY_VERIFY(holds(QStringLiteral("e700")));
        // Once the next batch has come, the focused first row keeps its programmes; the others
        // near it went.
        QTRY_VERIFY_WITH_TIMEOUT(!holds(QStringLiteral("e1")), 8000);
        QVERIFY(holds(QStringLiteral("e0")));
        QVERIFY(m_grid->guideTimeline()->programmes.size() <= size_t(10 + 2 * GuideGridState::keptRowsAround + 1));

        // Back at once from the store, not with the next batch: the rows in view whose
        // programmes went are read alone.
        const qsizetype before = requests().size();
        m_grid->setRowsInView(0, 9);
        QTRY_VERIFY_WITH_TIMEOUT(requests().size() > before, 8000);
        QStringList dropped;
        for (int i = 1; i < 10; ++i)
            dropped << QStringLiteral("e%1").arg(i);
        QCOMPARE(requests()[before].ids, dropped);
        QTRY_VERIFY(holds(QStringLiteral("e1")));
    }

    void headerClockAndDays_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("highlighted");
        QTest::newRow("20:55 hides 21:00") << at(today, 20, 55) << 21;
        QTest::newRow("21:05 hides 21:00") << at(today, 21, 5) << 21;
        QTest::newRow("21:30 hides none") << at(today, 21, 30) << -1;
        QTest::newRow("23:55 is past the last label") << at(today, 23, 55) << 24;
    }
    void headerClockAndDays()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, highlighted);
        m_clock->setNow(now);
        open({channel(1, QStringLiteral("a"))});
        QCOMPARE(m_grid->highlightedHour(), highlighted);
        QCOMPARE(m_grid->hourLabels().size(), 24);
        QCOMPARE(m_grid->hourLabels().at(20), QStringLiteral("20:00"));
        QCOMPARE(m_grid->dayLabel(), QStringLiteral("TUE 3/10"));
        QCOMPARE(m_grid->dayWidth(), 9720.0);
        QVERIFY(qAbs(m_grid->nowMarkerX() - programmeOffset(now, guideDayStart(today)) * 1.35) < 0.01);
        m_grid->changeGuideDay(1);
        QCOMPARE(m_grid->highlightedHour(), -1);
    }

    void twelveHourClock()
    {
        globalSettings().amPm = true;
        auto restore = qScopeGuard([] { globalSettings().amPm = false; });
        open({channel(1, QStringLiteral("a"))});
        QCOMPARE(m_grid->hourLabels().at(20), QStringLiteral("8:00 PM"));
        QCOMPARE(m_grid->nowLabel(), QStringLiteral("8:00 PM"));
    }

    // Another category keeps the rows made: each shows the channel now at its index with that
    // channel's programmes, the focus on the first row as in a new list; the new category's
    // EPG is downloaded.
    void rowsShowAnotherCategoryInPlace()
    {
        m_store->held = {programme(QStringLiteral("a"), at(today, 19, 30), 60, QStringLiteral("Old film")),
                             programme(QStringLiteral("x"), at(today, 19, 45), 30, QStringLiteral("New film"))};
        open({channel(1, QStringLiteral("a")), channel(2, QStringLiteral("b")), channel(3, QStringLiteral("c"))});
        QTRY_VERIFY(firstBatchAnswered());
        QTRY_COMPARE(focusedTitle(0), QStringLiteral("Old film"));
        QVERIFY(press(KeySlot::Down));
        QTRY_VERIFY(row(1).focused());
        QSignalSpy renamed(&row(0), &GuideChannelRowState::channelChanged);
        m_grid->update({channel(8, QStringLiteral("x"), 0, 9), channel(9, QStringLiteral("y"), 0, 9)},
                       m_grid->playlist(), nullptr);
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(row(0).channelName(), QStringLiteral("Channel 8"));
        QCOMPARE(row(1).channelName(), QStringLiteral("Channel 9"));
        QVERIFY(row(1).last());
        QCOMPARE(m_grid->focusedRow(), 0);
        QVERIFY(row(0).focused());
        QVERIFY(!row(1).focused());
        QTRY_VERIFY(!requests().isEmpty() && requests().last().ids == (QStringList{"x", "y"}));
        QTRY_COMPARE(focusedTitle(0), QStringLiteral("New film"));
        for (const EpgProgramme &p : row(1).rowProgrammes())
            QVERIFY(p.dummy);
    }

    // From an empty category to one with channels: that category's EPG is downloaded.
    void anEmptyCategoryThenOneWithChannels()
    {
        m_grid = makeGrid(*m_store);
        m_keys.setReceiver(m_grid.get());
        m_views.emplace_back(m_grid->linkedGroup()->addAndGet());
        auto playlist = playlistOn(*m_panel);
        m_grid->update({}, playlist, nullptr);
        m_grid->viewReady();
        QTRY_VERIFY(m_grid->epgReady());
        QVERIFY(requests().isEmpty());
        m_grid->update({channel(1, QStringLiteral("a")), channel(2, QStringLiteral("b"))}, playlist, nullptr);
        QTRY_COMPARE(requests().size(), 1);
        QCOMPARE(requests()[0].ids, (QStringList{"a", "b"}));
        QCOMPARE(m_grid->focusedRow(), 0);
    }

    // The view reports itself ready after the channels came and their first batch was shown
    // (a busy machine draws the first frame late): the rows keep their programmes and nothing
    // is asked again, so a select in between is not lost.
    void aLateFirstFrameLoadsNothingAgain()
    {
        m_store->held.push_back(programme(QStringLiteral("e0"), at(today, 19, 0), 120, QStringLiteral("Film")));
        m_grid = makeGrid(*m_store);
        m_keys.setReceiver(m_grid.get());
        m_views.emplace_back(m_grid->linkedGroup()->addAndGet());
        m_grid->update({channel(1, QStringLiteral("e0"))}, playlistOn(*m_panel), nullptr);
        m_rows.push_back(std::make_unique<GuideChannelRowState>(m_grid.get(), 0));
        QTRY_VERIFY(firstBatchAnswered());
        QTRY_COMPARE(focusedTitle(0), QStringLiteral("Film"));
        const std::shared_ptr<EpgTimeline> shown = m_grid->guideTimeline();
        m_grid->viewReady();
        QTest::qWait(600);   // does not happen: a second load would start within 300 ms
        QCOMPARE(requests().size(), 1);
        QCOMPARE(m_grid->guideTimeline(), shown);
        QCOMPARE(focusedTitle(0), QStringLiteral("Film"));
        QVERIFY(press(KeySlot::Select));
        QCOMPARE(m_pushed.size(), 1);
    }

    // A second tap on the focused cell of a running or archived programme opens it in the live
    // TV screen over the guide, whose details close: Back returns to the grid.
    void tappingTheFocusedCellPlaysIt()
    {
        const QString a = QStringLiteral("a");
        m_store->held = {programme(a, at(today, 18, 0), 60), programme(a, at(today, 19, 0), 30),
                             programme(a, at(today, 19, 30), 60)};
        open({channel(1, a, 1)});
        QTRY_VERIFY(firstBatchAnswered());
        QTRY_VERIFY(row(0).rowProgrammes().size() > 3);
        int past = -1;
        for (int i = 0; i < int(row(0).rowProgrammes().size()); ++i)
            if (row(0).rowProgrammes()[size_t(i)].start == at(today, 18, 0))
                past = i;
        QVERIFY(past >= 0);
        row(0).openGuideProgramme(past);
        QVERIFY(m_pushed.isEmpty());
        QVERIFY(m_grid->detailsOpen());
        row(0).openGuideProgramme(past);
        QCOMPARE(m_pushed.size(), 1);
        QCOMPARE(routeArgument<EpgProgramme>(m_pushed[0].second, QStringLiteral("event"))->start, at(today, 18, 0));
        QVERIFY(!m_grid->detailsOpen());
        QCOMPARE(row(0).focusedProgramme(), past);
    }

    // A scroll across the day: once idle, the row has the slots its densest stretch needs, so
    // the scroll adds none; and it sets the row's rebinding (which every cell sees) only for a
    // step that moves the focused programme's slot (or the one focused before), not for the
    // others.
    void aScrollRebindsTheRowOnlyWhereTheFocusMoves()
    {
        const QString a = QStringLiteral("a");
        for (QDateTime t = at(today, 0, 0); t < at(today.addDays(1), 0, 0);) {
            const int minutes = t.time().hour() >= 10 && t.time().hour() < 12 ? 15 : 30;
            m_store->held.push_back(programme(a, t, minutes));
            t = t.addSecs(minutes * 60);
        }
        open({channel(1, a)});
        LinkedScrollGroup &group = *m_grid->linkedGroup();
        group.setMaxOffset(m_grid->dayWidth() - 1000);
        QTRY_VERIFY(firstBatchAnswered());
        QTRY_VERIFY(row(0).rowProgrammes().size() > 50);
        QTRY_VERIFY(!group.moving());
        QTRY_COMPARE(row(0).programmes()->rowCount(), 10);
        const int focused = row(0).focusedProgramme();
        QVERIFY(focused > 0);

        QAbstractItemModel &cells = *row(0).programmes();
        auto slotOf = [&](int p) {
            for (int r = 0; r < cells.rowCount(); ++r)
                if (cells.data(cells.index(r, 0), GuideProgrammeModel::ProgrammeRole).toInt() == p)
                    return r;
            return -1;
        };
        group.jumpTo(0);
        m_clock->advanceMs(1000);   // the cells' animations of the focus and the inset are over
        QSignalSpy inserted(&cells, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&cells, &QAbstractItemModel::dataChanged);
        int rebindingSteps = 0;
        int changingSteps = 0;
        for (qreal x = 24; x < group.maxOffset(); x += 24) {
            const int focusedSlot = slotOf(focused);
            const int changes = int(changed.size());
            bool rebinding = false;
            auto watch = connect(&row(0), &GuideChannelRowState::rebindingChanged, [&] { rebinding = rebinding || row(0).rebinding(); });
            group.changeOffset(x);
            disconnect(watch);
            changingSteps += changed.size() > changes ? 1 : 0;
            rebindingSteps += rebinding ? 1 : 0;
            if (slotOf(focused) != focusedSlot)
                QVERIFY2(rebinding, qPrintable(QString::number(x)));
        }
        QCOMPARE(inserted.size(), 0);
        QVERIFY2(changingSteps > 40, qPrintable(QString::number(changingSteps)));
        QVERIFY2(rebindingSteps <= 2, qPrintable(QString::number(rebindingSteps)));
    }

    void clockChangeDays_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("hours");
        QTest::addColumn<QStringList>("firstLabels");
        QTest::newRow("spring forward") << QDate(2026, 3, 29) << 23
                                        << QStringList{"00:00", "01:00", "03:00", "04:00"};
        QTest::newRow("fall back") << QDate(2026, 10, 25) << 25 << QStringList{"00:00", "01:00", "02:00", "02:00"};
    }
    void clockChangeDays()
    {
        QFETCH(QDate, day);
        QFETCH(int, hours);
        QFETCH(QStringList, firstLabels);
        const QTimeZone berlin("Europe/Berlin");
        m_clock->setTimeZone(berlin);
        m_clock->setNow(QDateTime(day, QTime(12, 0), berlin));
        open({channel(1, QStringLiteral("a"))});
        QCOMPARE(m_grid->hourLabels().size(), hours);
        QCOMPARE(m_grid->hourLabels().mid(0, 4), firstLabels);
        QCOMPARE(m_grid->dayWidth(), hours * 300 * 1.35);
        // The now marker at noon sits as many hours from the start as have passed since midnight.
        const double hoursSinceMidnight = hours == 23 ? 11 : 13;
        QVERIFY(qAbs(m_grid->nowMarkerX() - hoursSinceMidnight * 300 * 1.35) < 0.01);
        QCOMPARE(m_grid->highlightedHour(), int(hoursSinceMidnight));
        // The row with no EPG is covered by placeholders up to the day's end.
        double covered = 0;
        for (const EpgProgramme &p : row(0).rowProgrammes())
            covered += programmeWidth(p, m_grid->dayStart()) + guideCellGapUnits;
        QVERIFY(qAbs(covered - hours * 300.0) < 0.1);
    }

    void dayOptions()
    {
        open({channel(1, QStringLiteral("a"))});
        m_grid->showDayOptions();
        OptionMenuController &menu = OptionMenuController::instance();
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.title(), QStringLiteral("Select day"));
        QCOMPARE(menu.selectedIndex(), 3);
        QCOMPARE(menu.labels().mid(0, 5),
                 (QStringList{"MON 3/9", "SUN 3/8", "SAT 3/7", "TUE 3/10", "WED 3/11"}));
        menu.close();

        // Five days back (by the left key), no entry matches: the fifth is marked.
        m_grid->changeGuideDay(-5);
        QCOMPARE(guideDayOptions(Clock::instance().now(), m_grid->dayStart()).marked, 4);
        // Two days ahead, choosing today moves back two days.
        m_grid->changeGuideDay(7);
        m_grid->showDayOptions();
        QCOMPARE(menu.selectedIndex(), 5);
        menu.tapEntry(3);
        QCOMPARE(m_grid->dayStart(), guideDayStart(today));
    }
};

TARNOVELLE_TEST(GuideGridStateTest)
#include "tst_guide_grid_state.moc"
