#include "support/test_registry.h"

#include "catalog/api_client.h"
#include "catalog/epg_fetch.h"
#include "catalog/epg_timeline.h"
#include "livetv/channel_list_model.h"
#include "catalog/preferences_store.h"
#include "livetv/live_tv_scene.h"
#include "livetv/quick_epg_retries.h"
#include "livetv/live_tv_screen_state.h"
#include "livetv/guide_grid_state.h"
#include "catalog/playlist_sync.h"
#include "support/catalogue_fixture.h"
#include "support/hook_recorder.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "support/fake_clock.h"
#include "support/fixture_server.h"
#include "support/screen_harness.h"
#include "support/temp_store.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;
using json = nlohmann::ordered_json;

namespace {

QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }
const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0), QTimeZone("Europe/Berlin"));

// One EPG request as the panel saw it: when, and which ids.
struct EpgRequest {
    qint64 atMs;
    QStringList ids;
};

} // namespace

class LiveTvScreenStateTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::FakeClock> m_clock;
    std::unique_ptr<testsupport::TempStore> m_store;
    std::unique_ptr<testsupport::FixtureServer> m_panel;
    QElapsedTimer m_elapsed;
    QList<EpgRequest> m_epgRequests;
    // Programmes the panel sends for an id (start offset from noon in minutes); none: [].
    QHash<QString, int> m_programmeAt;
    int m_answerDelayMs = 0;
    bool m_stallEpg = false;   // the panel reads EPG requests and never answers them
    std::unique_ptr<livetvtest::CountedChannelReads> m_counted;
    std::unique_ptr<testsupport::ScreenHarness> m_harness;

    PlaylistPtr addPlaylist(const QString &listId)
    {
        Account account = initAccount(listId);
        account.dns = m_panel->baseUrl();
        account.username = QStringLiteral("jo");
        account.password = QStringLiteral("pw");
        account.tarnovelle = false;
        account.status = AccountStatus::OK;
        PlaylistPtr playlist = initPlaylist(account);
        m_harness->playlists.append(playlist);
        m_store->execute("INSERT INTO account (list_id, username, password, timeShift, maxConnections, lastUpdate,"
                         " status) VALUES (?, 'jo', 'pw', 0, 1, 0, 0)",
                         {listId.toStdString()});
        return playlist;
    }
    void addCategory(const QString &listId, int id, const std::string &name)
    {
        m_store->execute("INSERT INTO channels_categories (list_id, category_id, position, category_name) VALUES (?, ?, ?, ?)",
                         {listId.toStdString(), id, id, name});
    }
    // Channels `first`..`last` of the category; their EPG id is made by `epgId`.
    void addChannels(const QString &listId, int category, int first, int last,
                     const std::function<std::string(int)> &epgId, int archiveDays = 0)
    {
        for (int id = first; id <= last; ++id)
            m_store->execute("INSERT INTO channels (list_id, stream_id, position, name, url, category_id, num,"
                             " epg_channel_id, tv_archive_duration) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {listId.toStdString(), id, id, "Channel " + std::to_string(id),
                              "http://127.0.0.1:1/live/jo/pw/" + std::to_string(id) + ".ts", category, id, epgId(id),
                              archiveDays});
    }

    std::unique_ptr<LiveTvScreenState> makeScreen(Page *page = nullptr)
    {
        auto screen = std::make_unique<LiveTvScreenState>(m_harness->context(page));
        screen->start();
        return screen;
    }
    // A small panel's catalogue lists (30 channels, 40 movies, 12 series), by action.
    static QList<QPair<QString, QByteArray>> refreshLists()
    {
        const testsupport::PanelCatalogue catalogue = testsupport::generatedCatalogue(
            testsupport::PanelCatalogGenerator({.channels = 30, .movies = 40, .series = 12, .categoriesPerType = 3}));
        return {{"get_live_streams", catalogue.liveStreams}, {"get_live_categories", catalogue.liveCategories},
                {"get_vod_streams", catalogue.vodStreams},   {"get_vod_categories", catalogue.vodCategories},
                {"get_series", catalogue.series},            {"get_series_categories", catalogue.seriesCategories}};
    }
    QList<int> batchSizes() const
    {
        QList<int> sizes;
        for (const EpgRequest &r : m_epgRequests)
            sizes << int(r.ids.size());
        return sizes;
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<testsupport::FakeClock>(noon, berlin());
        m_store = std::make_unique<testsupport::TempStore>();
        m_panel = std::make_unique<testsupport::FixtureServer>();
        m_harness = std::make_unique<testsupport::ScreenHarness>();
        m_counted = std::make_unique<livetvtest::CountedChannelReads>(m_store->store());
        m_harness->store = m_counted.get();
        m_epgRequests.clear();
        m_programmeAt.clear();
        m_answerDelayMs = 0;
        m_stallEpg = false;
        globalSettings() = Settings{};
        m_elapsed.start();
        m_panel->onAction(QStringLiteral("get_epg_tn"), [this](const testsupport::RecordedRequest &request) {
            EpgRequest seen{m_elapsed.elapsed(), {}};
            json answer = json::array();
            for (const auto &id : request.json["epg_ids"]) {
                const QString text = QString::fromStdString(id.get<std::string>());
                seen.ids << text;
                if (m_programmeAt.contains(text)) {
                    const qint64 start = noon.toSecsSinceEpoch() + m_programmeAt.value(text) * 60;
                    answer.push_back({{"id", id}, {"title", "Show of " + id.get<std::string>()}, {"start", start},
                                      {"stop", start + 3600}});
                }
            }
            m_epgRequests << seen;
            testsupport::ScriptedResponse response = testsupport::jsonResponse(answer);
            response.delayMs = m_answerDelayMs;
            response.stall = m_stallEpg;
            return response;
        });
    }
    void cleanup()
    {
        m_harness.reset();
        m_panel.reset();
        m_counted.reset();
        m_store.reset();
        m_clock.reset();
    }

    void firstStartOpensThePlaylistWithChannels()
    {
        addPlaylist(QStringLiteral("P1"));
        addCategory(QStringLiteral("P1"), 5, "Empty");
        PlaylistPtr second = addPlaylist(QStringLiteral("P2"));
        addCategory(QStringLiteral("P2"), 10, "News");
        addCategory(QStringLiteral("P2"), 20, "Sport");
        addChannels(QStringLiteral("P2"), 10, 1, 3, [](int id) { return "n" + std::to_string(id); });
        addChannels(QStringLiteral("P2"), 20, 4, 5, [](int) { return std::string(); });

        auto screen = makeScreen();
        QSignalSpy shown(screen.get(), &LiveTvScreenState::shownChanged);
        awaitTask(screen->openFromArguments());
        QCOMPARE(screen->playlist(), second);
        QVERIFY(screen->selectedCategory());
        QCOMPARE(screen->selectedCategory()->category_id, qint64(10));
        QCOMPARE(screen->channels().size(), size_t(3));
        QVERIFY(screen->loaded());
        QVERIFY(!screen->shown());
        QVERIFY(shown.wait(2000));
        QVERIFY(screen->shown());
        // Nothing plays until a channel is chosen.
        QVERIFY(!screen->selectedChannel());
        QVERIFY(!screen->streamAddress());
        // Remembered once the first EPG batch has been answered.
        QTRY_COMPARE(globalSettings().channelLastOpened, std::optional<LastOpened>(LastOpened{"P2", 10, std::nullopt}));
        QCOMPARE(m_harness->navigator.depth(), 0);

        // The All category is shown but not remembered; a channel played from it records its own
        // category and stream.
        const CategoryPtr all = screen->categories()[1];
        QCOMPARE(all->category_id, qint64(-1));
        awaitTask(screen->selectCategory(all, screen->playlist()));
        QCOMPARE(screen->channels().size(), size_t(5));
        QCOMPARE(globalSettings().channelLastOpened->category, qint64(10));
        screen->tapChannel(screen->channels()[4]);
        QCOMPARE(globalSettings().channelLastOpened, std::optional<LastOpened>(LastOpened{"P2", 20, 5}));
        QCOMPARE(screen->streamAddress(), std::optional<QString>("http://127.0.0.1:1/live/jo/pw/5.ts"));
    }

    // The catalogue refresh of every start and the EPG of live TV and of the guide share the
    // panel in turn: on a slow panel (every list takes 400 ms) the screens' batches wait between
    // the refresh's lists instead of being refused, so every row in view gets its programmes;
    // every list of the refresh is stored; and no message blames the panel for a request that
    // never reached it. The panel never has two requests at once.
    void theRefreshAndTheEpgTakeThePanelInTurn()
    {
        PlaylistPtr playlist = addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addChannels(QStringLiteral("P"), 10, 1, 120, [](int id) { return "e" + std::to_string(id); });
        for (int id = 1; id <= 120; ++id)
            m_programmeAt.insert(QStringLiteral("e%1").arg(id), -30);
        m_answerDelayMs = 150;
        const QList<QPair<QString, QByteArray>> lists = refreshLists();
        QList<EpgRequest> listRequests;   // when each list was asked (its ids: the action)
        constexpr int listDelayMs = 400;
        for (const auto &[action, body] : lists) {
            m_panel->onAction(action, [&, action, body](const testsupport::RecordedRequest &) {
                listRequests << EpgRequest{m_elapsed.elapsed(), {action}};
                testsupport::ScriptedResponse response = testsupport::jsonResponse(nlohmann::ordered_json::parse(body.toStdString()));
                response.delayMs = listDelayMs;
                return response;
            });
        }
        testsupport::HookRecorder hooks;

        // The start's refresh runs in the background while live TV and the guide open.
        QCoro::Task<bool> refresh =
            syncPlaylist(m_store->store(), playlist, SyncOptions{.showProgress = false, .skipAccountInfo = true});
        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        ChannelListPanelState *list = screen->channelList();
        ChannelListModel *model = list->model();
        list->setRowsInView(40, 54);
        GuideGridState guide(*m_harness->store);
        guide.update(screen->channels(), playlist, nullptr);
        guide.viewReady();
        guide.setRowsInView(80, 94);

        QTRY_VERIFY_WITH_TIMEOUT(refresh.isReady(), 30000);
        QVERIFY(awaitTask(std::move(refresh)));
        for (int row = 40; row <= 54; ++row)
            QTRY_VERIFY2_WITH_TIMEOUT(model->data(model->index(row), ChannelListModel::HasProgrammeRole).toBool(),
                                      qPrintable(QStringLiteral("live TV row %1").arg(row)), 20000);
        for (int row = 80; row <= 94; ++row)
            QTRY_VERIFY2_WITH_TIMEOUT(!channelProgrammePositions(*guide.guideTimeline(), QStringLiteral("e%1").arg(row + 1)).empty(),
                                      qPrintable(QStringLiteral("guide row %1").arg(row)), 20000);
        QCOMPARE(m_store->count("channels"), qint64(30));
        QCOMPARE(m_store->count("vods"), qint64(40));
        QCOMPARE(m_store->count("series"), qint64(12));
        QVERIFY(m_store->count("channels_categories") > 0);
        QVERIFY(m_store->count("vods_categories") > 0);
        QVERIFY(m_store->count("series_categories") > 0);
        for (const auto &[action, body] : lists)
            QCOMPARE(m_panel->requestCount(action), 1);
        QVERIFY2(hooks.messages.isEmpty(), qPrintable(hooks.messages.value(0).message.value_or(QString())));
        // Each request reached the panel once the answer before it had gone (a coarse timer
        // may end the panel's delay a little early).
        QList<QPair<qint64, qint64>> spans;   // arrival, answer
        for (const EpgRequest &r : std::as_const(listRequests))
            spans.append({r.atMs, r.atMs + listDelayMs});
        for (const EpgRequest &r : std::as_const(m_epgRequests))
            spans.append({r.atMs, r.atMs + m_answerDelayMs});
        std::sort(spans.begin(), spans.end());
        for (int i = 1; i < spans.size(); ++i)
            QVERIFY2(spans[i].first >= spans[i - 1].second - 30,
                     qPrintable(QStringLiteral("request at %1 ms while one was on the wire until %2 ms")
                                    .arg(spans[i].first).arg(spans[i - 1].second)));
        QVERIFY(!m_epgRequests.isEmpty());
    }

    // The screen's batch goes with the screen: one on the wire is ended at once (its connection
    // closed, not held until its 30 s time-out), one waiting behind a refresh list that is
    // downloading is never sent.
    void aLeftScreensBatchIsDropped_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::newRow("on the wire") << false;
        QTest::newRow("waiting behind a list") << true;
    }
    void aLeftScreensBatchIsDropped()
    {
        QFETCH(bool, queued);
        PlaylistPtr playlist = addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addChannels(QStringLiteral("P"), 10, 1, 12, [](int id) { return "e" + std::to_string(id); });
        m_stallEpg = true;
        testsupport::ScriptedResponse held = testsupport::jsonResponse(json::array());
        held.holdUntil = QStringLiteral("list");
        m_panel->onAction(QStringLiteral("get_live_streams"), held);
        std::optional<QCoro::Task<ApiResponse>> list;
        if (queued) {
            list.emplace(callPlayerApi(json{{"action", "get_live_streams"}}, playlist->account, false, 20));
            QTRY_COMPARE_WITH_TIMEOUT(m_panel->heldCount(QStringLiteral("list")), 1, 5000);
        }
        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        if (queued)
            QTRY_VERIFY_WITH_TIMEOUT(screen->epgRunner().requestInFlight(), 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_epgRequests.size(), 1, 5000);
        screen.reset();
        if (queued) {
            m_panel->release(QStringLiteral("list"));
            QCOMPARE(awaitTask(std::move(*list)).statusCode, 200);
            // The slot passes straight on to a request still waiting: none is.
            QVERIFY(!apiRequestInFlight());
            QCOMPARE(m_epgRequests.size(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_panel->openConnections(), 0, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!apiRequestInFlight(), 5000);
            QCOMPARE(m_epgRequests.size(), 1);
        }
    }

    // With live TV and the guide open during the start's refresh, a panel whose EPG hangs costs
    // the refresh one EPG time-out at most, not one per list: once a batch has gone unanswered,
    // the refresh's lists go ahead of the next batches and end them on the wire. Every list is
    // stored. (The EPG time-out is 3 s here, the pauses between batches short, so that the
    // batches follow each other as 30 s ones do.)
    void aHungEpgCostsTheRefreshOneTimeOut()
    {
        constexpr auto epgTimeout = std::chrono::milliseconds(3000);
        setEpgRequestTimeoutForTests(epgTimeout);
        EpgBatchRunner::setPauseOverrideMs(50);
        const auto restore = qScopeGuard([] {
            setEpgRequestTimeoutForTests(std::chrono::milliseconds(0));
            EpgBatchRunner::setPauseOverrideMs(-1);
        });
        PlaylistPtr playlist = addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addChannels(QStringLiteral("P"), 10, 1, 120, [](int id) { return "e" + std::to_string(id); });
        m_stallEpg = true;
        const QList<QPair<QString, QByteArray>> lists = refreshLists();
        for (const auto &[action, body] : lists)
            m_panel->onAction(action, testsupport::jsonResponse(nlohmann::ordered_json::parse(body.toStdString())));

        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        screen->channelList()->setRowsInView(0, 14);
        GuideGridState guide(*m_harness->store);
        guide.update(screen->channels(), playlist, nullptr);
        guide.viewReady();
        guide.setRowsInView(40, 54);
        QTRY_COMPARE_WITH_TIMEOUT(m_epgRequests.size(), 1, 5000);

        QElapsedTimer took;
        took.start();
        QCoro::Task<bool> refresh =
            syncPlaylist(m_store->store(), playlist, SyncOptions{.showProgress = false, .skipAccountInfo = true});
        QTRY_VERIFY_WITH_TIMEOUT(refresh.isReady(), 60000);
        QVERIFY(awaitTask(std::move(refresh)));
        const qint64 ms = took.elapsed();
        QVERIFY2(ms < epgTimeout.count() + 4000, qPrintable(QStringLiteral("the refresh took %1 ms").arg(ms)));
        for (const auto &[action, body] : lists)
            QCOMPARE(m_panel->requestCount(action), 1);
        QCOMPARE(m_store->count("channels"), qint64(30));
        QCOMPARE(m_store->count("vods"), qint64(40));
        QCOMPARE(m_store->count("series"), qint64(12));
    }

    void epgBatchesOfALargeCategory()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "Big");
        addChannels(QStringLiteral("P"), 10, 1, 250, [](int id) { return "e" + std::to_string(id); });
        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        // The load shows the channels; the first batch follows on its own.
        QTRY_COMPARE(batchSizes(), QList<int>{10});
        QTRY_COMPARE_WITH_TIMEOUT(m_epgRequests.size(), 4, 15000);
        QCOMPARE(batchSizes(), (QList<int>{10, 90, 90, 60}));
        QCOMPARE(m_epgRequests[0].ids.first(), QStringLiteral("e1"));
        QCOMPARE(m_epgRequests[1].ids.first(), QStringLiteral("e11"));
        QCOMPARE(m_epgRequests[3].ids.last(), QStringLiteral("e250"));
        const qint64 second = m_epgRequests[1].atMs - m_epgRequests[0].atMs;
        QVERIFY2(second >= 300 && second < 2500, QByteArray::number(second));
        // Pauses of 3 s run on coarse timers, which may fire up to 5 % early.
        for (int i = 2; i < 4; ++i) {
            const qint64 gap = m_epgRequests[i].atMs - m_epgRequests[i - 1].atMs;
            QVERIFY2(gap >= 2850 && gap < 6000, QByteArray::number(gap));
        }
    }

    // The viewer scrolls far down a large category: the rows there are asked for in the next
    // batch; the programmes of the rows left far behind are dropped, and when the viewer comes
    // back they are read again from the store at once, not asked of the panel again.
    void rowsInViewComeFirstAndComeBackFromTheStore()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "Huge");
        addChannels(QStringLiteral("P"), 10, 1, 2000, [](int id) { return "e" + std::to_string(id); });
        for (int id = 1; id <= 2000; ++id)
            m_programmeAt.insert(QStringLiteral("e%1").arg(id), -30);
        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        ChannelListPanelState *list = screen->channelList();
        ChannelListModel *model = list->model();
        list->setRowsInView(0, 9);
        QTRY_COMPARE_WITH_TIMEOUT(m_epgRequests.size(), 2, 5000);
        QTRY_VERIFY(model->data(model->index(0), ChannelListModel::HasProgrammeRole).toBool());

        list->setRowsInView(1500, 1509);
        const qint64 scrolled = m_elapsed.elapsed();
        QVERIFY(!model->data(model->index(1500), ChannelListModel::HasProgrammeRole).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(m_epgRequests.size(), 3, 8000);
        QStringList inView;
        for (int id = 1501; id <= 1510; ++id)
            inView << QStringLiteral("e%1").arg(id);
        QCOMPARE(m_epgRequests[2].ids.mid(0, 10), inView);
        // Within the one pause that was running when the view moved (a coarse timer's slack).
        QVERIFY2(m_epgRequests[2].atMs - scrolled <= LiveTvScreenState::epgBatchPauseMs + 500,
                 QByteArray::number(m_epgRequests[2].atMs - scrolled));
        QTRY_VERIFY(model->data(model->index(1500), ChannelListModel::HasProgrammeRole).toBool());
        // The first rows lie far beyond the kept ones now: their programmes went.
        QVERIFY(channelProgrammePositions(*screen->categoryTimeline(), QStringLiteral("e1")).empty());
        const int keptIds = 10 + 2 * LiveTvScreenState::epgKeptAround;
        QVERIFY(screen->epgPlan()->heldCount() <= keptIds);
        QVERIFY(screen->categoryTimeline()->programmes.size() <= size_t(keptIds));

        // Read back at once, not with the next batch: no batch asks for them.
        QSignalSpy batches(&screen->epgRunner(), &EpgBatchRunner::requestStarted);
        list->setRowsInView(0, 9);
        QTRY_VERIFY_WITH_TIMEOUT(model->data(model->index(0), ChannelListModel::HasProgrammeRole).toBool(), 8000);
        QCOMPARE(model->data(model->index(0), ChannelListModel::ProgrammeTitleRole).toString(),
                 QStringLiteral("Show of e1"));
        for (const QList<QVariant> &batch : std::as_const(batches))
            QVERIFY(!batch[0].toStringList().contains(QStringLiteral("e1")));
        int askedForE1 = 0;
        for (const EpgRequest &r : std::as_const(m_epgRequests))
            askedForE1 += int(r.ids.count(QStringLiteral("e1")));
        QCOMPARE(askedForE1, 1);
    }

    void sharedAndEmptyIdsAreAskedOnce()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "Mixed");
        const std::string ids[] = {"a", "", "a", "b", ""};
        addChannels(QStringLiteral("P"), 10, 1, 5, [&ids](int id) { return ids[id - 1]; });
        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        QTRY_COMPARE(m_epgRequests.size(), 1);
        QCOMPARE(m_epgRequests[0].ids, (QStringList{"a", "b"}));
        QTest::qWait(600);   // does not happen: no later batch follows
        QCOMPARE(m_epgRequests.size(), 1);
    }

    void categoryChangeEndsTheRunningBatches()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "First");
        addCategory(QStringLiteral("P"), 20, "Second");
        addChannels(QStringLiteral("P"), 10, 1, 250, [](int id) { return "a" + std::to_string(id); });
        addChannels(QStringLiteral("P"), 20, 301, 550, [](int id) { return "b" + std::to_string(id); });
        m_answerDelayMs = 400;
        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        QCOMPARE(screen->selectedCategory()->category_id, qint64(10));
        // The run's second batch is on the wire when the viewer picks the other category.
        QTRY_COMPARE_WITH_TIMEOUT(m_epgRequests.size(), 2, 5000);
        const CategoryPtr second = screen->categories().back();
        QCOMPARE(second->category_id, qint64(20));
        awaitTask(screen->selectCategory(second, screen->playlist()));

        // The new run's first batch waited for the old request instead of being refused, and
        // its own batches follow.
        QTRY_COMPARE_WITH_TIMEOUT(m_epgRequests.size(), 4, 8000);
        QCOMPARE(batchSizes(), (QList<int>{10, 90, 10, 90}));
        QCOMPARE(m_epgRequests[2].ids.first(), QStringLiteral("b301"));
        QCOMPARE(m_epgRequests[3].ids.first(), QStringLiteral("b311"));
        // No further batch of the first category ever reaches the panel.
        QTest::qWait(3500);   // does not happen: past the pause before the next batch
        for (const EpgRequest &r : std::as_const(m_epgRequests).mid(2))
            QVERIFY(r.ids.first().startsWith(QLatin1Char('b')));

        // Leaving the screen ends the run as well.
        const int seen = int(m_epgRequests.size());
        screen.reset();
        QTest::qWait(3500);   // does not happen: past the pause before the next batch, no request
        QCOMPARE(int(m_epgRequests.size()), seen);
    }

    void previewAndRowsFollowArrivingBatches()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "Big");
        addChannels(QStringLiteral("P"), 10, 1, 30, [](int id) { return "e" + std::to_string(id); });
        m_programmeAt.insert(QStringLiteral("e2"), -30);
        m_programmeAt.insert(QStringLiteral("e20"), -15);
        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        ChannelListModel *model = screen->channelList()->model();
        QCOMPARE(model->rowCount(), 30);
        QTRY_VERIFY(model->data(model->index(1), ChannelListModel::HasProgrammeRole).toBool());
        QCOMPARE(model->data(model->index(1), ChannelListModel::PeriodRole).toString(), QStringLiteral("11:30 - 12:30"));
        QCOMPARE(model->data(model->index(1), ChannelListModel::ProgressRole).toDouble(), 0.5);
        QVERIFY(!model->data(model->index(19), ChannelListModel::HasProgrammeRole).toBool());

        // Channel 20 is chosen before its batch came: its preview is placeholders at first.
        screen->tapChannel(screen->channels()[19]);
        QCOMPARE(timelineLength(screen->previewTimeline()), 24);
        QVERIFY(screen->previewTimeline().programmes.front().dummy);
        QSignalSpy rows(model, &QAbstractItemModel::dataChanged);
        QSignalSpy preview(screen.get(), &LiveTvScreenState::previewChanged);
        QVERIFY(preview.wait(5000));
        QCOMPARE(screen->currentProgramme()->title, QStringLiteral("Show of e20"));
        QVERIFY(model->data(model->index(19), ChannelListModel::HasProgrammeRole).toBool());
        QVERIFY(!rows.isEmpty());
        QCOMPARE(model->data(model->index(19), ChannelListModel::ProgrammeTitleRole).toString(),
                 QStringLiteral("Show of e20"));
    }

    // A programme from 22:30 to 00:30, stored the evening before, read back after a restart at
    // 00:10: the row, the preview and the full-screen banner show it on air; the day's stored
    // programmes ask the panel for nothing.
    void aProgrammeOverMidnightShowsAfterARestart()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addChannels(QStringLiteral("P"), 10, 1, 1, [](int id) { return "e" + std::to_string(id); });
        const QDateTime midnight(QDate(2024, 3, 6), QTime(0, 0), berlin());
        EpgProgramme late;
        late.id = QStringLiteral("e1");
        late.title = QStringLiteral("Late film");
        late.start = midnight.addSecs(-90 * 60);
        late.stop = midnight.addSecs(30 * 60);
        EpgProgramme next = late;
        next.title = QStringLiteral("Night news");
        next.start = late.stop;
        next.stop = late.stop.addSecs(3600);
        awaitTask(m_store->store().saveEpgProgrammes({late, next}));
        m_store->reopen();
        m_clock->setNow(midnight.addSecs(10 * 60));

        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        ChannelListModel *model = screen->channelList()->model();
        QTRY_VERIFY(model->data(model->index(0), ChannelListModel::HasProgrammeRole).toBool());
        QCOMPARE(model->data(model->index(0), ChannelListModel::ProgrammeTitleRole).toString(), QStringLiteral("Late film"));
        QCOMPARE(model->data(model->index(0), ChannelListModel::PeriodRole).toString(), QStringLiteral("22:30 - 00:30"));
        screen->tapChannel(screen->channels()[0]);
        QCOMPARE(screen->currentProgramme() ? screen->currentProgramme()->title : QString(), QStringLiteral("Late film"));
        QCOMPARE(screen->preview()->titleLine(), QStringLiteral("22:30 - 00:30 Late film"));
        QVERIFY(!screen->previewTimeline().programmes.front().dummy);
        screen->setFullScreen(true);
        QTRY_VERIFY2(screen->preview()->overlay()->banner()->programmeLine().contains(QStringLiteral("Late film")),
                     qPrintable(screen->preview()->overlay()->banner()->programmeLine()));
        QCOMPARE(m_epgRequests.size(), 0);
    }

    // Left open across midnight: the preview's caption and programme list move on to the new
    // day, as the rows do, with the new day's programmes read from the store and the cursor on
    // the programme on air.
    void thePreviewMovesOnToTheNewDayAtMidnight()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addChannels(QStringLiteral("P"), 10, 1, 1, [](int id) { return "e" + std::to_string(id); });
        const QDateTime midnight(QDate(2024, 3, 6), QTime(0, 0), berlin());
        const auto programme = [](const char *title, const QDateTime &start, int minutes) {
            EpgProgramme p;
            p.id = QStringLiteral("e1");
            p.title = QString::fromLatin1(title);
            p.start = start;
            p.stop = start.addSecs(minutes * 60);
            return p;
        };
        awaitTask(m_store->store().saveEpgProgrammes({programme("World Report", midnight.addSecs(-30 * 60), 30),
                                                      programme("Night news", midnight, 60),
                                                      programme("Early show", midnight.addSecs(3600), 60)}));
        m_store->reopen();
        m_clock->setNow(midnight.addMSecs(-400));
        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        screen->tapChannel(screen->channels()[0]);
        QTRY_COMPARE(screen->preview()->titleLine(), QStringLiteral("23:30 - 00:00 World Report"));
        const auto titles = [&] {
            QStringList shown;
            for (const EpgProgramme &p : screen->preview()->programmes()->programmes())
                shown << p.title;
            return shown;
        };
        QVERIFY2(titles().contains(QStringLiteral("World Report")), qPrintable(titles().join(", ")));
        QVERIFY(!titles().contains(QStringLiteral("Early show")));

        m_clock->setNow(midnight.addSecs(5 * 60));
        QTRY_VERIFY2(titles().contains(QStringLiteral("Early show")), qPrintable(titles().join(", ")));
        QVERIFY2(!titles().contains(QStringLiteral("World Report")), qPrintable(titles().join(", ")));
        QCOMPARE(screen->preview()->titleLine(), QStringLiteral("00:00 - 01:00 Night news"));
        QCOMPARE(screen->preview()->currentIndex(), int(titles().indexOf(QStringLiteral("Night news"))));
        QCOMPARE(screen->previewTimeline().programmes.front().start.date(), midnight.date());
        // Full screen, the banner names the new day's programme too.
        screen->setFullScreen(true);
        QTRY_VERIFY2(screen->preview()->overlay()->banner()->programmeLine().contains(QStringLiteral("Night news")),
                     qPrintable(screen->preview()->overlay()->banner()->programmeLine()));
        QCOMPARE(m_epgRequests.size(), 0);
    }

    // The panel's EPG hangs: the stored channels are shown (and the last channel selected) at
    // once, with placeholder programmes, and the EPG comes in whenever it does.
    void channelsShowWhileTheEpgStalls()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addChannels(QStringLiteral("P"), 10, 1, 12, [](int id) { return "e" + std::to_string(id); });
        globalSettings().channelLastOpened = LastOpened{"P", 10, 3};
        m_stallEpg = true;
        auto screen = makeScreen();
        QCoro::Task<void> opening = screen->openFromArguments();
        // The request's own time-out is 30 s; the screen must not wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(screen->shown(), 10000);
        // The first batch goes out after its short start pause, which may end after the rows show.
        QTRY_COMPARE(m_epgRequests.size(), 1);
        ChannelListModel *model = screen->channelList()->model();
        QCOMPARE(model->rowCount(), 12);
        QCOMPARE(model->data(model->index(0), ChannelListModel::NameRole).toString(), QStringLiteral("Channel 1"));
        QVERIFY(!model->data(model->index(0), ChannelListModel::HasProgrammeRole).toBool());
        QTRY_VERIFY(screen->selectedChannel());
        QCOMPARE(screen->selectedChannel()->stream_id, qint64(3));
        QCOMPARE(timelineLength(screen->previewTimeline()), 24);
        QVERIFY(screen->previewTimeline().programmes.front().dummy);
    }

    // A panel that fails every EPG batch as real ones do: with its own message ("Service error",
    // "get_epg_tn failed (503)."), by closing every connection, or by never answering. Live TV
    // and the guide each show the panel's message once, not with every re-ask; the re-asks wait
    // twice as long each time (up to the longest wait); and once the screen is gone nothing more
    // is asked.
    void aFailingEpgIsAskedLessOftenAndToldOnce_data()
    {
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<QString>("failure");
        for (const char *screen : {"live TV", "guide"}) {
            QTest::addRow("%s, its own message", screen) << screen << "message";
            QTest::addRow("%s, closes every connection", screen) << screen << "drop";
            QTest::addRow("%s, never answers", screen) << screen << "stall";
        }
    }
    void aFailingEpgIsAskedLessOftenAndToldOnce()
    {
        QFETCH(QString, screenName);
        QFETCH(QString, failure);
        const livetvtest::QuickEpgRetries quick;
        constexpr int longestMs = livetvtest::QuickEpgRetries::longestMs;
        constexpr int timeoutMs = livetvtest::QuickEpgRetries::timeoutMs;
        PlaylistPtr playlist = addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addChannels(QStringLiteral("P"), 10, 1, 5, [](int id) { return "e" + std::to_string(id); });
        m_panel->onAction(QStringLiteral("get_epg_tn"), [&](const testsupport::RecordedRequest &request) {
            EpgRequest seen{m_elapsed.elapsed(), {}};
            for (const auto &id : request.json["epg_ids"])
                seen.ids << QString::fromStdString(id.get<std::string>());
            m_epgRequests << seen;
            testsupport::ScriptedResponse refused =
                testsupport::jsonResponse(json{{"title", "Service error"}, {"body", "get_epg_tn failed (503)."}}, 503);
            refused.drop = failure == QLatin1String("drop");
            refused.stall = failure == QLatin1String("stall");
            return refused;
        });
        testsupport::HookRecorder hooks;

        // When the screen made its batches (a connection the panel closes may be tried twice by
        // the network stack, so the panel may see one batch twice).
        QList<EpgRequest> batches;
        auto record = [&](const QStringList &ids) { batches << EpgRequest{m_elapsed.elapsed(), ids}; };
        std::unique_ptr<LiveTvScreenState> screen;
        std::unique_ptr<GuideGridState> guide;
        if (screenName == QLatin1String("live TV")) {
            screen = makeScreen();
            connect(&screen->epgRunner(), &EpgBatchRunner::requestStarted, this, record);
            awaitTask(screen->openPlaylist());
        } else {
            std::vector<ChannelPtr> channels;
            for (int id = 1; id <= 5; ++id) {
                auto channel = std::make_shared<Channel>();
                channel->list_id = QStringLiteral("P");
                channel->stream_id = id;
                channel->category_id = 10;
                channel->epg_channel_id = QStringLiteral("e%1").arg(id);
                channels.push_back(channel);
            }
            guide = std::make_unique<GuideGridState>(*m_harness->store);
            connect(&guide->epgRunner(), &EpgBatchRunner::requestStarted, this, record);
            guide->update(channels, playlist, nullptr);
            guide->viewReady();
        }
        QTRY_VERIFY_WITH_TIMEOUT(batches.size() >= 6, 20000);
        const int requestMs = failure == QLatin1String("stall") ? timeoutMs : 0;
        for (int i = 1; i < 6; ++i) {
            const qint64 gap = batches[i].atMs - batches[i - 1].atMs;
            const int wait = livetvtest::QuickEpgRetries::waitAfter(i);
            QVERIFY2(gap >= requestMs + wait - 40, qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gap)));
            QVERIFY2(gap <= requestMs + longestMs + 1500, qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gap)));
            QCOMPARE(batches[i].ids, batches[0].ids);
        }
        if (failure == QLatin1String("message")) {
            QCOMPARE(hooks.messages.size(), 1);
            QCOMPARE(hooks.messages[0].title, std::optional<QString>(QStringLiteral("Service error")));
            QCOMPARE(hooks.messages[0].message, std::optional<QString>(QStringLiteral("get_epg_tn failed (503).")));
        } else {
            QCOMPARE(hooks.messages.size(), 0);
        }

        // The screen closes: its re-asks end with it (the panel sees no more of them).
        screen.reset();
        guide.reset();
        QTest::qWait(200);   // a connection closed just now may be tried once more
        const qsizetype asked = m_epgRequests.size();
        QTest::qWait(2 * (longestMs + timeoutMs));
        QCOMPARE(m_epgRequests.size(), asked);
        QVERIFY(hooks.messages.size() <= 1);
    }

    // The panel's EPG hangs (it reads the requests and never answers, 30 s each): every row in
    // view whose programmes are in the store draws them at once, those of the first batch and
    // those beyond it alike; only the channel the store lacks waits for the panel.
    void storedProgrammesShowAtOnceWhileTheEpgHangs()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addChannels(QStringLiteral("P"), 10, 1, 30, [](int id) { return "e" + std::to_string(id); });
        EpgProgrammeList stored;
        for (int id = 1; id <= 30; ++id) {
            if (id == 5)
                continue;
            EpgProgramme p;
            p.id = QStringLiteral("e%1").arg(id);
            p.title = QStringLiteral("Stored %1").arg(id);
            p.start = noon.addSecs(-30 * 60);
            p.stop = noon.addSecs(30 * 60);
            EpgProgramme later = p;
            later.title = QStringLiteral("Later %1").arg(id);
            later.start = p.stop;
            later.stop = p.stop.addSecs(3600);
            stored.push_back(p);
            stored.push_back(later);
        }
        awaitTask(m_store->store().saveEpgProgrammes(stored));
        m_store->reopen();
        m_stallEpg = true;

        auto screen = makeScreen();
        awaitTask(screen->openPlaylist());
        ChannelListPanelState *list = screen->channelList();
        ChannelListModel *model = list->model();
        list->setRowsInView(0, 19);
        // Well before the hung request's 30 s time-out.
        for (int row = 0; row < 20; ++row) {
            if (row == 4)
                continue;
            QTRY_VERIFY2_WITH_TIMEOUT(model->data(model->index(row), ChannelListModel::HasProgrammeRole).toBool(),
                                      qPrintable(QStringLiteral("row %1").arg(row)), 10000);
            QCOMPARE(model->data(model->index(row), ChannelListModel::ProgrammeTitleRole).toString(),
                     QStringLiteral("Stored %1").arg(row + 1));
        }
        QVERIFY(!model->data(model->index(4), ChannelListModel::HasProgrammeRole).toBool());
        // Only what the store lacks went to the panel.
        QTRY_COMPARE(m_epgRequests.size(), 1);
        QCOMPARE(m_epgRequests[0].ids, QStringList{QStringLiteral("e5")});
        // The channel selected shows its stored day in the preview at once.
        screen->tapChannel(screen->channels()[14]);
        QCOMPARE(screen->currentProgramme() ? screen->currentProgramme()->title : QString(), QStringLiteral("Stored 15"));
    }

    // The category's own remembering waits for its first EPG batch: a channel the viewer plays
    // before that batch arrives (or the one restored) stays in the record, and is the one the
    // next visit plays. A category that does not list the channel playing leaves the record.
    void aChannelPlayedBeforeTheFirstBatchIsRestored()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addCategory(QStringLiteral("P"), 20, "Sport");
        addChannels(QStringLiteral("P"), 10, 1, 12, [](int id) { return "e" + std::to_string(id); });
        addChannels(QStringLiteral("P"), 20, 13, 14, [](int id) { return "e" + std::to_string(id); });
        for (int id = 1; id <= 14; ++id)
            m_programmeAt.insert(QStringLiteral("e%1").arg(id), 0);
        m_answerDelayMs = 400;
        {
            auto screen = makeScreen();
            QCoro::Task<void> opening = screen->openFromArguments();
            QTRY_VERIFY(screen->loaded());
            QCOMPARE(screen->channels().size(), size_t(12));
            QTRY_COMPARE(m_epgRequests.size(), 1);   // asked, not yet answered
            screen->tapChannel(screen->channels()[2]);
            QCOMPARE(screen->streamAddress(), std::optional<QString>("http://127.0.0.1:1/live/jo/pw/3.ts"));
            // The second batch is asked for only after the first has been answered and the
            // category remembered.
            QTRY_COMPARE_WITH_TIMEOUT(m_epgRequests.size(), 2, 5000);
            QCOMPARE(globalSettings().channelLastOpened, std::optional<LastOpened>(LastOpened{"P", 10, 3}));

            // Another category, which does not list the channel playing, leaves the record.
            awaitTask(screen->selectCategory(categoryWithId(screen->categories(), 20), screen->playlist()));
            QCOMPARE(screen->selectedCategory()->category_id, qint64(20));
            QCOMPARE(globalSettings().channelLastOpened, std::optional<LastOpened>(LastOpened{"P", 10, 3}));
        }
        m_answerDelayMs = 0;
        for (int visit = 0; visit < 2; ++visit) {
            // The section opened last tells when the category's remembering has run.
            globalSettings().lastModeOpened = QStringLiteral("/movie");
            auto screen = makeScreen();
            awaitTask(screen->openFromArguments());
            QCOMPARE(screen->streamAddress(), std::optional<QString>("http://127.0.0.1:1/live/jo/pw/3.ts"));
            // Restoring shows the category again, whose remembering keeps the channel.
            QTRY_COMPARE_WITH_TIMEOUT(globalSettings().lastModeOpened, std::optional<QString>("/channel"), 5000);
            QCOMPARE(globalSettings().channelLastOpened, std::optional<LastOpened>(LastOpened{"P", 10, 3}));
        }
    }

    void routeArguments_data()
    {
        QTest::addColumn<QString>("playlistId");       // "" for none
        QTest::addColumn<bool>("withChannel");
        QTest::addColumn<int>("eventEndedHoursAgo");  // -1 for none
        QTest::addColumn<bool>("remembered");          // a channelLastOpened record exists
        QTest::addColumn<qint64>("selected");          // stream id of the selected channel, 0 none
        QTest::addColumn<bool>("catchup");             // the stream address replays
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("openedWithChannel");

        QTest::newRow("channel and an event older than the archive") << "P" << true << 72 << false << qint64(3) << false
                                                                     << true << true;
        QTest::newRow("channel and an event inside the archive") << "P" << true << 20 << false << qint64(3) << true
                                                                 << true << true;
        QTest::newRow("channel, no event") << "P" << true << -1 << false << qint64(3) << false << true << true;
        QTest::newRow("channel without playlist id restores the last one")
            << "" << true << -1 << true << qint64(2) << false << false << false;
        QTest::newRow("channel without playlist id, nothing remembered")
            << "" << true << -1 << false << qint64(0) << false << false << false;
        QTest::newRow("unknown playlist id opens the first playlist")
            << "X" << false << -1 << false << qint64(0) << false << false << false;
    }
    void routeArguments()
    {
        QFETCH(QString, playlistId);
        QFETCH(bool, withChannel);
        QFETCH(int, eventEndedHoursAgo);
        QFETCH(bool, remembered);
        QFETCH(qint64, selected);
        QFETCH(bool, catchup);
        QFETCH(bool, fullScreen);
        QFETCH(bool, openedWithChannel);

        PlaylistPtr playlist = addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addChannels(QStringLiteral("P"), 10, 1, 4, [](int id) { return "e" + std::to_string(id); }, 2);
        if (remembered)
            globalSettings().channelLastOpened = LastOpened{"P", 10, 2};
        auto channels = awaitTask(queryPlaylistChannels(m_store->store(), playlist, PlaylistQuery{}));

        QVariantMap arguments;
        if (!playlistId.isEmpty())
            arguments.insert(QStringLiteral("playlist_id"), playlistId);
        if (withChannel)
            arguments.insert(QStringLiteral("channel"), routeValue(channels[2]));
        if (eventEndedHoursAgo >= 0) {
            EpgProgramme event;
            event.id = QStringLiteral("e3");
            event.title = QStringLiteral("Past");
            event.stop = noon.addSecs(-3600 * eventEndedHoursAgo);
            event.start = event.stop.addSecs(-3600);
            arguments.insert(QStringLiteral("event"), routeValue(event));
        }
        Page page(RouteSpec{QStringLiteral("/channel")}, arguments);
        auto screen = makeScreen(&page);
        awaitTask(screen->openFromArguments());

        QCOMPARE(screen->selectedChannel() ? screen->selectedChannel()->stream_id : qint64(0), selected);
        QCOMPARE(screen->openedWithChannel(), openedWithChannel);
        if (selected) {
            QVERIFY(screen->streamAddress());
            QCOMPARE(screen->streamAddress()->contains(QStringLiteral("/timeshift/")), catchup);
            QCOMPARE(screen->playingProgramme().has_value(), catchup);
        }
        if (fullScreen)
            QTRY_VERIFY(screen->fullScreen());
        else
            QVERIFY(!screen->fullScreen());
        // Opened with a channel (from the guide), back leaves full screen at once, banner or not;
        // the next back says the page may close, so the host returns to the guide.
        if (openedWithChannel) {
            QCOMPARE(m_harness->back(), BackAnswer::Stay);
            QVERIFY(!screen->fullScreen());
            QCOMPARE(screen->focusColumn(), LiveColumn::ChannelList);
            QCOMPARE(m_harness->back(), BackAnswer::MayClose);
        }
        // A playlist was shown: the screen never leaves for the settings.
        QCOMPARE(m_harness->navigator.depth(), 0);
    }

    // Opened from the guide with its record of channel 3: the list's own record of the channel
    // is selected once the category's channels come, the list's cursor stands on it, and
    // select after leaving full screen goes on with channel 3 instead of playing channel 1.
    void aChannelFromTheGuideTakesTheListsCursor()
    {
        PlaylistPtr playlist = addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "News");
        addChannels(QStringLiteral("P"), 10, 1, 4, [](int id) { return "e" + std::to_string(id); });
        auto guideRecords = awaitTask(queryPlaylistChannels(m_store->store(), playlist, PlaylistQuery{}));
        Page page(RouteSpec{QStringLiteral("/channel")},
                  {{QStringLiteral("playlist_id"), QStringLiteral("P")}, {QStringLiteral("channel"), routeValue(guideRecords[2])}});
        auto screen = makeScreen(&page);
        awaitTask(screen->openFromArguments());
        QTRY_COMPARE(screen->channels().size(), size_t(4));
        QVERIFY(screen->selectedChannel() == screen->channels()[2]);
        QCOMPARE(screen->channelList()->currentIndex(), 2);
        const QString playing = screen->streamAddressText();
        QVERIFY(playing.endsWith(QStringLiteral("/3.ts")));
        QTRY_VERIFY(screen->fullScreen());
        screen->setFullScreen(false);
        QVERIFY(m_harness->press(KeySlot::Select));
        QCOMPARE(screen->selectedChannel()->stream_id, qint64(3));
        QCOMPARE(screen->streamAddressText(), playing);
    }

    void nothingToShowLeavesForSettings()
    {
        addPlaylist(QStringLiteral("P"));
        addCategory(QStringLiteral("P"), 10, "Empty");
        auto screen = makeScreen();
        awaitTask(screen->openFromArguments());
        QVERIFY(!screen->loaded());
        QCOMPARE(m_harness->navigator.depth(), 1);
        QCOMPARE(m_harness->navigator.currentPage()->routeName(), QStringLiteral("/settings"));
    }

    void restoresTheLastOpenedChannel()
    {
        addPlaylist(QStringLiteral("P1"));
        addCategory(QStringLiteral("P1"), 10, "One");
        addChannels(QStringLiteral("P1"), 10, 1, 2, [](int id) { return "e" + std::to_string(id); });
        addPlaylist(QStringLiteral("P2"));
        addCategory(QStringLiteral("P2"), 10, "Ten");
        addCategory(QStringLiteral("P2"), 20, "Twenty");
        addChannels(QStringLiteral("P2"), 10, 1, 2, [](int id) { return "e" + std::to_string(id); });
        addChannels(QStringLiteral("P2"), 20, 3, 5, [](int id) { return "e" + std::to_string(id); });
        globalSettings().channelLastOpened = LastOpened{"P2", 20, 4};
        auto screen = makeScreen();
        awaitTask(screen->openFromArguments());
        QCOMPARE(screen->playlist()->account.list_id, QStringLiteral("P2"));
        QCOMPARE(screen->selectedCategory()->category_id, qint64(20));
        QCOMPARE(screen->selectedChannel()->stream_id, qint64(4));
        QCOMPARE(screen->streamAddress(), std::optional<QString>("http://127.0.0.1:1/live/jo/pw/4.ts"));
        // The list, once shown, starts on the playing channel.
        screen->channelList()->setViewAttached(true);
        QCOMPARE(screen->channelList()->currentIndex(), 1);
        // The list shows the playing channel.
        ChannelListModel *model = screen->channelList()->model();
        QVERIFY(model->data(model->index(1), ChannelListModel::PlayingRole).toBool());

        // The playlists changed: the same category is read again.
        const int queries = m_counted->count;
        m_harness->playlists.announce();
        QTRY_COMPARE(m_counted->count, queries + 1);
        QCOMPARE(screen->selectedCategory()->category_id, qint64(20));
    }
};

TARNOVELLE_TEST(LiveTvScreenStateTest)
#include "tst_live_tv_screen_state.moc"
