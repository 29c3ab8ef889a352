#include "support/test_registry.h"

#include "fake_media_player.h"

#include "catalog/series_info.h"
#include "player/mpv_player.h"
#include "player/player_screen_state.h"
#include "player/register_player_screens.h"
#include "support/route_flags.h"
#include "support/fixture_server.h"
#include "support/player_seams.h"
#include "shell/route_arguments.h"
#include "support/screen_harness.h"
#include "support/temp_store.h"
#include "views/option_menu_controller.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;
using namespace std::chrono_literals;
using playertest::FakeMediaPlayer;
using json = nlohmann::ordered_json;

namespace {

PlaylistPtr makePlaylist(AccountStatus status = AccountStatus::OK)
{
    Account account = initAccount(QStringLiteral("L1"));
    account.status = status;
    account.dns = QStringLiteral("http://127.0.0.1:9");
    return initPlaylist(account);
}

CategoryPtr continueWatching()
{
    auto category = std::make_shared<Category>();
    category->list_id = QStringLiteral("L1");
    category->category_id = kContinueWatchingCategoryId;
    category->category_name = QStringLiteral("Continue to watch");
    return category;
}

EpisodePtr episode(qint64 season, qint64 number, const char *title = nullptr)
{
    auto e = std::make_shared<Episode>();
    e->season = season;
    e->episodeNumber = number;
    if (title)
        e->title = QString::fromLatin1(title);
    e->url = QStringLiteral("http://127.0.0.1:9/series/u/p/%1%2.mkv").arg(season).arg(number);
    e->stream = std::make_shared<EpisodeStream>(QStringLiteral("L1"), e->title.value_or(QStringLiteral("Episode")), e->url);
    return e;
}

// A series with seasons 1 (episodes 1..3) and 2 (episodes 1..2).
SeriesPtr makeSeries()
{
    auto series = std::make_shared<Series>(QStringLiteral("L1"), 77, QStringLiteral("The Show"), std::nullopt, 1, std::nullopt);
    auto info = std::make_shared<SeriesInfo>();
    info->seasons = {1, 2};
    info->episodes = {episode(1, 1, "Pilot"), episode(1, 2), episode(1, 3, "Cliff"), episode(2, 1, "Return"),
                      episode(2, 2, "End")};
    series->seriesInfo = info;
    return series;
}

PlayerStateReport report(TimeSpan position, TimeSpan duration, bool playing = true)
{
    PlayerStateReport r;
    r.position = position;
    r.duration = duration;
    r.percent = reportPercent(position, duration);
    r.playing = playing;
    r.volume = 50;
    return r;
}

} // namespace

// The player screen's state against a scripted player: resume, seeks, keys, completion and
// the watch progress it leaves in the store.
class PlayerScreenStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempStore> m_store;
    QPointer<FakeMediaPlayer> m_player;
    std::unique_ptr<testsupport::ScreenHarness> m_harness;
    int m_pops = 0;
    QList<QPair<QString, QVariantMap>> m_replaced;
    QList<QString> m_menus;
    std::unique_ptr<PlayerScreenState> m_state;
    PlaylistPtr m_playlist;
    CategoryPtr m_continue;

    // The page over a page below it, in a navigator of its own; the test counts what it does.
    PlayerScreenState &open(QVariantMap arguments, bool drawn = true)
    {
        m_state.reset();
        m_harness = std::make_unique<testsupport::ScreenHarness>();
        m_harness->store = &m_store->store();
        m_harness->navigator.push(QStringLiteral("/"));
        m_harness->navigator.push(QStringLiteral("/movie/play"), arguments);
        connect(&m_harness->navigator, &Navigator::changed, this, [this](Page *page, Navigator::Operation operation) {
            if (operation == Navigator::Operation::Pop)
                ++m_pops;
            else if (operation == Navigator::Operation::Replace && page)
                m_replaced.append({page->routeName(), page->arguments()});
        });
        PlayerScreenServices services = defaultPlayerScreenServices();
        services.showTrackMenu = [this](TrackCommand select, QString kind, TrackOptions options) {
            m_menus << kind + QLatin1Char(':') + QString::number(options.size());
            if (!options.isEmpty())
                select(options.last().id);
        };
        m_state = std::make_unique<PlayerScreenState>(m_harness->context(), std::move(services));
        m_state->start();
        m_state->firstFrameDrawn();
        if (drawn && m_state->playerHost()->view())
            m_state->playerHost()->view()->firstFrameDrawn();
        return *m_state;
    }
    MoviePtr movie(double progress)
    {
        auto m = std::make_shared<Movie>(QStringLiteral("L1"), 5, QStringLiteral("A Film"),
                                         QStringLiteral("http://127.0.0.1:9/movie/u/p/5.mkv"), std::nullopt, 1, 0);
        m->continueToWatch = progress;
        m->releaseDate = QStringLiteral("2019-05-03");
        return m;
    }
    QVariantMap movieArguments(const MoviePtr &m)
    {
        return {{QStringLiteral("stream"), routeValue(m)},
                {QStringLiteral("playlist"), routeValue(m_playlist)},
                {QStringLiteral("continueToWatch"), QVariant::fromValue(m_continue)}};
    }
    QVariantMap episodeArguments(const SeriesPtr &series, int index)
    {
        return {{QStringLiteral("episode"), QVariant::fromValue(series->seriesInfo->episodes.at(std::size_t(index)))},
                {QStringLiteral("series"), routeValue(series)},
                {QStringLiteral("playlist"), routeValue(m_playlist)},
                {QStringLiteral("continueToWatch"), QVariant::fromValue(m_continue)}};
    }
    // Hands a report to the screen and lets its zero-length delay pass.
    void send(const PlayerStateReport &r)
    {
        if (m_player) {
            m_player->fakeState.duration = r.duration;
            m_player->fakeState.position = r.position;
        }
        m_state->onPlayerState(r);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QStringList seeks() const { return m_player ? m_player->callsStartingWith(QStringLiteral("seek")) : QStringList(); }
    // The series' stored watch mark.
    RecordMap seriesMark() const
    {
        const RecordMap *mark = m_playlist->preferences.s.cw.find(77);
        return mark ? *mark : RecordMap();
    }
    void waitForSaves() { waitForWatchProgressSaves(10s); }
    void press(KeySlot slot, int step = 1) { testsupport::awaitTask(m_harness->keys.send(slot, step)); }

private Q_SLOTS:
    void initTestCase()
    {
        mediaPlayerFactory() = [this] {
            auto player = std::make_unique<FakeMediaPlayer>();
            m_player = player.get();
            return player;
        };
    }
    void init()
    {
        m_store = std::make_unique<testsupport::TempStore>();
        globalSettings() = Settings{};
        m_pops = 0;
        m_replaced.clear();
        m_menus.clear();
        m_playlist = makePlaylist();
        m_continue = continueWatching();
    }
    void cleanup()
    {
        m_state.reset();
        m_harness.reset();
        m_store.reset();
    }

    void resumesOnceOnTheFirstReportWithADuration()
    {
        auto &state = open(movieArguments(movie(0.42)));
        QVERIFY(state.started());
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("open")),
                 QStringList{QStringLiteral("open http://127.0.0.1:9/movie/u/p/5.mkv")});
        QCOMPARE(state.title(), QStringLiteral("A Film"));
        send(report(0s, 500ms));   // under a second: nothing happens
        QVERIFY(!state.resumed());
        QVERIFY(seeks().isEmpty());
        send(report(0s, 100min));
        QCOMPARE(seeks(), QStringList{QStringLiteral("seek 2520")});
        QVERIFY(state.resumed());
        send(report(1s, 100min));
        QCOMPARE(seeks().size(), 1);
    }

    void leavingKeepsTheResumePointUntilPlaybackReachesIt_data()
    {
        QTest::addColumn<int>("reports");     // 0: none; 1: the report that seeks; 2: one at the point
        QTest::addColumn<double>("saved");
        QTest::newRow("before any report") << 0 << 0.42;
        QTest::newRow("after the seeking report") << 1 << 0.42;
        QTest::newRow("at the resume point") << 2 << 0.43;
    }
    void leavingKeepsTheResumePointUntilPlaybackReachesIt()
    {
        QFETCH(int, reports);
        QFETCH(double, saved);
        MoviePtr film = movie(0.42);
        auto &state = open(movieArguments(film));
        if (reports >= 1)
            send(report(0s, 100s));
        if (reports >= 2)
            send(report(43s, 100s));
        QSignalSpy exits(&state, &PlayerScreenState::exited);
        state.finishPlayback();
        QCOMPARE(exits.size(), 1);
        waitForSaves();
        QCOMPARE(film->continueToWatch, saved);
        QCOMPARE(QString::fromStdString(m_playlist->preferences.m.cw.find(5)->get<std::string>()), progressText(saved));
        QTRY_COMPARE(m_pops, 1);
        state.finishPlayback();   // runs once
        QTest::qWait(150);        // does not happen: no second page is closed
        QCOMPARE(m_pops, 1);
        QCOMPARE(exits.size(), 1);
    }

    void burstsOfStepSeeksSendOneSeek()
    {
        auto &state = open(movieArguments(movie(0)));
        send(report(100s, 3600s));
        QElapsedTimer sinceLast;
        press(KeySlot::Right);
        press(KeySlot::Right);
        // Started before the last press, so a busy machine pausing this test between the press
        // and the start cannot make the seek look early.
        sinceLast.start();
        press(KeySlot::Right);
        QCOMPARE(state.pendingPosition(), TimeSpan(190s));
        // A report during the pending seek moves nothing.
        send(report(101s, 3600s));
        QCOMPARE(state.positionMs(), 100000);
        QTRY_COMPARE_WITH_TIMEOUT(seeks().size(), 1, 5000);
        // The 900 ms wait is a coarse timer, which Qt lets end up to 5 % early.
        QVERIFY2(sinceLast.elapsed() >= 900 * 95 / 100, qPrintable(QString::number(sinceLast.elapsed())));
        QCOMPARE(seeks(), QStringList{QStringLiteral("seek 190")});
        QTest::qWait(300);   // does not happen: no second seek follows
        QCOMPARE(seeks().size(), 1);
        // Held keys: repeat steps 4 and 5 move 60 s each.
        QTRY_VERIFY_WITH_TIMEOUT(!state.seeking(), 5000);
        send(report(200s, 3600s));
        press(KeySlot::Right, 4);
        press(KeySlot::Right, 5);
        QCOMPARE(state.pendingPosition(), TimeSpan(320s));
        press(KeySlot::Left, 2);
        QCOMPARE(state.pendingPosition(), TimeSpan(290s));
    }

    void stepSeeksStayWithinTheStream()
    {
        auto &state = open(movieArguments(movie(0)));
        send(report(10s, 100s));
        press(KeySlot::Left);
        QCOMPARE(state.pendingPosition(), TimeSpan(0s));
        QCOMPARE(state.shownPercent(), 0.0);
        for (int i = 0; i < 5; ++i)
            press(KeySlot::Right);
        QCOMPARE(state.pendingPosition(), TimeSpan(100s));
        QCOMPARE(state.shownPercent(), 100.0);
        QTRY_COMPARE_WITH_TIMEOUT(seeks(), QStringList{QStringLiteral("seek 100")}, 5000);
    }

    void completionPlaysTheNextEpisodeOrCloses()
    {
        SeriesPtr series = makeSeries();
        auto &state = open(episodeArguments(series, 1));   // S1E2
        QCOMPARE(state.nextEpisodeLabel(), QStringLiteral("Episode 3 - Cliff"));
        PlayerStateReport done = report(100s, 100s);
        done.completed = true;
        send(done);
        QCOMPARE(m_replaced.size(), 1);
        QCOMPARE(m_replaced[0].first, QStringLiteral("/series/play"));
        QCOMPARE(routeArgument<EpisodePtr>(m_replaced[0].second, QStringLiteral("episode")), series->seriesInfo->episodes[2]);
        QVERIFY(m_replaced[0].second.contains(QStringLiteral("continueToWatch")));
        QVERIFY(!m_replaced[0].second.contains(QStringLiteral("tmdbTitle")));
        // The finished episode saves nothing on this path, not even at exit.
        state.saveAtExit();
        waitForSaves();
        QVERIFY(seriesMark().is_null());
        // The next episode's page saves its own progress when it is left.
        auto &next = open(m_replaced[0].second);
        QCOMPARE(next.title(), QStringLiteral("Cliff"));
        send(report(50s, 100s));
        next.finishPlayback();
        waitForSaves();
        QCOMPARE(QString::fromStdString(seriesMark().dump()), QStringLiteral(R"({"s":1,"e":3,"w":"0.500000"})"));
        m_pops = 0;

        // The last episode of the last season: no next, completion closes.
        auto &last = open(episodeArguments(series, 4));
        QVERIFY(!last.nextEpisodeLabel());
        send(done);
        QTRY_COMPARE(m_pops, 1);
        QVERIFY(last.finished());
        QCOMPARE(m_replaced.size(), 1);
    }

    void nextEpisodeLabels()
    {
        SeriesPtr series = makeSeries();
        QCOMPARE(open(episodeArguments(series, 0)).nextEpisodeLabel(), QStringLiteral("Episode 2"));
        QCOMPARE(open(episodeArguments(series, 2)).nextEpisodeLabel(), QStringLiteral("Season 2 - Return"));
        series->seriesInfo->episodes[3]->title.reset();
        QCOMPARE(open(episodeArguments(series, 2)).nextEpisodeLabel(), QStringLiteral("Episode 1"));
        // An episode without a number offers no next one, and the screen still starts.
        series->seriesInfo->episodes[0]->episodeNumber.reset();
        auto &unnumbered = open(episodeArguments(series, 0));
        QVERIFY(unnumbered.started());
        QVERIFY(!unnumbered.nextEpisodeLabel());
        QVERIFY(m_harness->keys.receiver() == &unnumbered);
    }

    void leavingAnEpisodeRecordsItsMark_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("mark");     // "" = no mark
        QTest::newRow("95 % with a next episode") << 1 << 95 << R"({"s":1,"e":3,"w":"0.000001"})";
        QTest::newRow("50 %") << 1 << 50 << R"({"s":1,"e":2,"w":"0.500000"})";
        QTest::newRow("95 % of the last episode") << 4 << 95 << "";
    }
    void leavingAnEpisodeRecordsItsMark()
    {
        QFETCH(int, index);
        QFETCH(int, percent);
        QFETCH(QString, mark);
        SeriesPtr series = makeSeries();
        auto &state = open(episodeArguments(series, index));
        send(report(std::chrono::seconds(percent), 100s));
        state.finishPlayback();
        waitForSaves();
        QCOMPARE(QString::fromStdString(seriesMark().is_null() ? std::string() : seriesMark().dump()), mark);
    }

    void onlyTheLastWatchedEpisodeResumes()
    {
        SeriesPtr series = makeSeries();
        series->lastSeasonWatched = 1;
        series->lastEpisodeWatched = 2;
        series->continueToWatch = 0.4;
        auto &other = open(episodeArguments(series, 4));
        QCOMPARE(other.resumeFraction(), 0.0);
        send(report(0s, 100s));
        QVERIFY(seeks().isEmpty());
        auto &same = open(episodeArguments(series, 1));
        QCOMPARE(same.resumeFraction(), 0.4);
        send(report(0s, 100s));
        QCOMPARE(seeks(), QStringList{QStringLiteral("seek 40")});
    }

    void closingTheWindowSavesTheProgress()
    {
        MoviePtr film = movie(0);
        auto &state = open(movieArguments(film));
        send(report(30s, 100s));
        state.saveAtExit();   // what the application quitting runs
        waitForSaves();
        QCOMPARE(film->continueToWatch, 0.3);
        // Nothing further when the page is then left.
        film->continueToWatch = 0.7;
        state.finishPlayback();
        waitForSaves();
        QCOMPARE(film->continueToWatch, 0.7);
    }

    // libmpv on loopback, before the view's first frame: a movie answered 404 at once, or one
    // without a stream address, shows the error and its retry; the retry opens it again.
    void aStreamThatFailsAtOnceShowsTheError_data()
    {
        QTest::addColumn<bool>("answered404");
        QTest::newRow("answered 404") << true;
        QTest::newRow("no address") << false;
    }
    void aStreamThatFailsAtOnceShowsTheError()
    {
        QFETCH(bool, answered404);
        testsupport::FixtureServer server;   // no routes: every address is answered 404
        const testsupport::ReplacedSeam players(mediaPlayerFactory(), testsupport::mpvPlayers(QStringLiteral("null")));
        MoviePtr film = movie(0);
        film->url = answered404 ? server.baseUrl() + QStringLiteral("/movie/u/p/5.mkv") : QString();
        auto &state = open(movieArguments(film), false);
        QVERIFY(state.playerHost()->view());
        QTRY_VERIFY_WITH_TIMEOUT(state.errorShown(), 10000);
        QVERIFY(!state.playerHost()->view()->bufferingShown());
        QTest::qWait(300);   // does not happen: the error is not taken back
        QVERIFY(state.errorShown());
        if (answered404) {
            const qsizetype asked = server.requests().size();
            QVERIFY(asked > 0);
            state.restart();
            QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() > asked, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(state.errorShown(), 10000);
        }
        m_state.reset();
    }

    void keysFollowThePanelAndTheErrorFlag()
    {
        auto &state = open(movieArguments(movie(0)));
        state.playerHost()->subtitleTracks()->setOptions({TrackOption{QStringLiteral("no"), {}, {}},
                                                          TrackOption{QStringLiteral("1"), QStringLiteral("Eng"), QStringLiteral("en")}});
        send(report(10s, 100s));
        m_player->fakeState.tracks.subtitle = {MediaTrack{QStringLiteral("1"), QStringLiteral("Eng"), QStringLiteral("en"), false}};
        press(KeySlot::Up);
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("volume")).last(), QStringLiteral("volume 60"));

        PlayerStateReport failed = report(10s, 100s);
        failed.errorSeen = true;
        send(failed);
        QVERIFY(state.errorShown());
        m_player->calls.clear();
        press(KeySlot::Left);
        press(KeySlot::Right);
        press(KeySlot::Up);
        press(KeySlot::Down);
        QVERIFY(m_player->calls.isEmpty());
        QCOMPARE(state.pendingPosition(), TimeSpan(10s));
        // With the panel shown, down still does nothing and up still moves its focus.
        state.showSubtitlePanel();
        SubtitlePanelState *panel = state.subtitlePanel();
        QTRY_COMPARE(panel->rowCount(), 61);
        press(KeySlot::Down);
        QCOMPARE(panel->focusedRow(), 0);
        send(report(10s, 100s));   // playing again clears the error
        QVERIFY(!state.errorShown());
        press(KeySlot::Down);
        press(KeySlot::Down);
        QCOMPARE(panel->focusedRow(), 2);
        press(KeySlot::Up);
        QCOMPARE(panel->focusedRow(), 1);
        press(KeySlot::Left);
        QCOMPARE(state.pendingPosition(), TimeSpan(10s));
        // Choosing the embedded track applies it and closes the panel.
        m_playlist->preferences.m.sl = QStringLiteral("English");
        press(KeySlot::Select);
        QTRY_VERIFY(!state.subtitlePanelVisible());
        QVERIFY(!m_playlist->preferences.m.sl);
        QVERIFY(m_player->calls.contains(QStringLiteral("select 2 1")));
        // Down during the error was the volume key, which the error stops: the keys stayed out
        // of the bar.
        QCOMPARE(state.bar()->focus(), PlayerBar::NoButton);
        press(KeySlot::Back);
        QVERIFY(!state.controlsVisible());
    }

    void backHidesOneThingAtATimeThenCloses()
    {
        MoviePtr film = movie(0);
        auto &state = open(movieArguments(film));
        send(report(40s, 100s));
        state.toggleFullScreen();
        QVERIFY(state.fullScreen());
        press(KeySlot::Tab);   // into the bar
        QCOMPARE(state.bar()->focus(), PlayerBar::PlayPause);
        // Each back hides one thing and keeps the page.
        QCOMPARE(m_harness->back(), BackAnswer::Stay);   // leaves the bar
        QCOMPARE(state.bar()->focus(), PlayerBar::NoButton);
        QVERIFY(state.controlsVisible());
        QCOMPARE(m_harness->back(), BackAnswer::Stay);   // hides the controls
        QVERIFY(!state.controlsVisible());
        QCOMPARE(m_harness->back(), BackAnswer::Stay);   // leaves full screen
        QVERIFY(!state.fullScreen());
        QCOMPARE(m_pops, 0);
        // Nothing left to hide: back leaves as the close button does, saving the progress.
        QCOMPARE(m_harness->back(), BackAnswer::MayClose);
        QVERIFY(state.finished());
        waitForSaves();
        QTRY_COMPARE(m_pops, 1);
        QCOMPARE(film->continueToWatch, 0.4);
    }

    // Tab takes the keys into the bar on its first button, Shift+Tab on its last, and both move
    // them round it; left and right move along it (the ends hold), Enter presses the focused
    // button and Escape leaves. Up and down stay the volume keys there.
    void theKeysWalkTheBar()
    {
        SeriesPtr series = makeSeries();
        auto &state = open(episodeArguments(series, 0));
        send(report(10s, 100s));
        state.playerHost()->audioTracks()->setOptions({TrackOption{QStringLiteral("1"), {}, {}}, TrackOption{QStringLiteral("2"), {}, {}}});
        // Close, the left group (no video-track button with one video track), the volume, then
        // the next episode and full screen on the right.
        QCOMPARE(state.bar()->buttons(),
                 (QList<PlayerBar::Button>{PlayerBar::Close, PlayerBar::PlayPause, PlayerBar::StopAndPlay, PlayerBar::SeekBack,
                                           PlayerBar::SeekForward, PlayerBar::AudioTracks, PlayerBar::Subtitles,
                                           PlayerBar::Resize, PlayerBar::Volume, PlayerBar::NextEpisode,
                                           PlayerBar::FullScreen}));
        press(KeySlot::Tab);
        QCOMPARE(state.bar()->focus(), PlayerBar::PlayPause);
        press(KeySlot::Tab);
        QCOMPARE(state.bar()->focus(), PlayerBar::StopAndPlay);
        press(KeySlot::Backtab);
        press(KeySlot::Backtab);
        QCOMPARE(state.bar()->focus(), PlayerBar::Close);
        press(KeySlot::Backtab);   // round to the other end
        QCOMPARE(state.bar()->focus(), PlayerBar::FullScreen);
        press(KeySlot::Tab);
        QCOMPARE(state.bar()->focus(), PlayerBar::Close);
        press(KeySlot::Left);   // the arrows' ends hold
        QCOMPARE(state.bar()->focus(), PlayerBar::Close);
        for (int i = 0; i < 20; ++i)
            press(KeySlot::Right);
        QCOMPARE(state.bar()->focus(), PlayerBar::FullScreen);
        // No seek was sent by the arrows in the bar.
        QVERIFY(!state.seeking());
        // Down and up change the volume and leave the keys where they are.
        const qsizetype volumeCalls = m_player->callsStartingWith(QStringLiteral("volume")).size();
        press(KeySlot::Down);
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("volume")).last(), QStringLiteral("volume 40"));
        press(KeySlot::Up);
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("volume")).size(), volumeCalls + 2);
        QCOMPARE(state.bar()->focus(), PlayerBar::FullScreen);
        // Enter presses the focused button: full screen, then the audio tracks' menu.
        press(KeySlot::Select);
        QVERIFY(state.fullScreen());
        QCOMPARE(state.bar()->lastPressedIndex(), 9);
        for (int i = 0; i < 5; ++i)
            press(KeySlot::Left);
        QCOMPARE(state.bar()->focus(), PlayerBar::AudioTracks);
        press(KeySlot::Select);
        QCOMPARE(m_menus, QStringList{QStringLiteral("audio:2")});
        // Escape leaves the bar, the controls still shown; select plays or pauses again, and the
        // arrows seek.
        QCOMPARE(m_harness->back(), BackAnswer::Stay);
        QCOMPARE(state.bar()->focus(), PlayerBar::NoButton);
        QVERIFY(state.controlsVisible());
        const qsizetype toggles = m_player->callsStartingWith(QStringLiteral("playOrPause")).size();
        press(KeySlot::Select);
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("playOrPause")).size(), toggles + 1);
        press(KeySlot::Right);
        QVERIFY(state.seeking());
        // The subtitle button by keys; Tab with the panel shown does nothing, and back closes
        // the panel with the keys in the bar again.
        press(KeySlot::Tab);
        for (int i = 0; i < 5; ++i)
            press(KeySlot::Right);
        QCOMPARE(state.bar()->focus(), PlayerBar::Subtitles);
        press(KeySlot::Select);
        QVERIFY(state.subtitlePanelVisible());
        press(KeySlot::Tab);
        QCOMPARE(state.bar()->focus(), PlayerBar::Subtitles);
        press(KeySlot::Back);
        QVERIFY(!state.subtitlePanelVisible());
        QCOMPARE(state.bar()->focus(), PlayerBar::Subtitles);
        // The hide leaves the bar; Shift+Tab then comes in on the last button.
        QTRY_VERIFY_WITH_TIMEOUT(!state.controlsVisible(), 6000);
        QCOMPARE(state.bar()->focus(), PlayerBar::NoButton);
        press(KeySlot::Backtab);
        QVERIFY(state.controlsVisible());
        QCOMPARE(state.bar()->focus(), PlayerBar::FullScreen);
        // With an error only close and retry are there, and the focus goes to retry.
        PlayerStateReport failed = report(10s, 100s);
        failed.errorSeen = true;
        send(failed);
        QCOMPARE(state.bar()->buttons(), (QList<PlayerBar::Button>{PlayerBar::Close, PlayerBar::Retry}));
        QCOMPARE(state.bar()->focus(), PlayerBar::Retry);
        press(KeySlot::Tab);
        QCOMPARE(state.bar()->focus(), PlayerBar::Close);
        press(KeySlot::Tab);
        QCOMPARE(state.bar()->focus(), PlayerBar::Retry);
        m_player->calls.clear();
        press(KeySlot::Select);
        QCOMPARE(m_player->calls, (QStringList{"seek 0", "play"}));
    }

    void volumeKeysShowTheControlsWithTheVolume()
    {
        auto &state = open(movieArguments(movie(0)));
        send(report(10s, 100s));
        QTRY_VERIFY_WITH_TIMEOUT(!state.controlsVisible(), 6000);
        QVERIFY(!state.bar()->volumeShown());
        press(KeySlot::Up);
        QVERIFY(state.controlsVisible());
        QVERIFY(state.bar()->volumeShown());
        // The level shows as long as the controls do.
        QTRY_VERIFY_WITH_TIMEOUT(!state.controlsVisible(), 6000);
        QVERIFY(!state.bar()->volumeShown());
        // The volume button by keys mutes.
        press(KeySlot::Tab);
        for (int i = 0; i < 6; ++i)
            press(KeySlot::Right);
        QCOMPARE(state.bar()->focus(), PlayerBar::Volume);
        press(KeySlot::Select);
        QVERIFY(m_player->calls.contains(QStringLiteral("volume 0")));
    }

    // Up and down step the volume at every press and every repeat, whatever showed the
    // controls and wherever the keys are.
    void theVolumeKeysStepEachTime_data()
    {
        QTest::addColumn<QString>("after");
        for (const char *after : {"start", "hide", "seek", "enter", "tab"})
            QTest::newRow(after) << QString::fromLatin1(after);
    }
    void theVolumeKeysStepEachTime()
    {
        QFETCH(QString, after);
        auto &state = open(movieArguments(movie(0)));
        double volume = 90;
        PlayerStateReport loud = report(10s, 100s);
        loud.volume = volume;
        send(loud);
        // The start shows the controls; the others come after it.
        if (after == QLatin1String("hide"))
            QTRY_VERIFY_WITH_TIMEOUT(!state.controlsVisible(), 6000);
        else if (after == QLatin1String("seek"))
            press(KeySlot::Left);
        else if (after == QLatin1String("enter"))
            press(KeySlot::Select);
        else if (after == QLatin1String("tab"))
            press(KeySlot::Tab);
        const PlayerBar::Button focus = state.bar()->focus();
        QCOMPARE(focus, after == QLatin1String("tab") ? PlayerBar::PlayPause : PlayerBar::NoButton);
        const auto lastVolume = [this] {
            const QStringList calls = m_player->callsStartingWith(QStringLiteral("volume"));
            return calls.isEmpty() ? QString() : calls.last();
        };
        // Pressed three times, then held (repeat steps 2, 3 and 6): one step down each time;
        // then up, pressed and held.
        const QList<QPair<KeySlot, int>> keys{{KeySlot::Down, 1}, {KeySlot::Down, 1}, {KeySlot::Down, 1},
                                              {KeySlot::Down, 2}, {KeySlot::Down, 3}, {KeySlot::Down, 6},
                                              {KeySlot::Up, 1},   {KeySlot::Up, 2}};
        for (const auto &[key, step] : keys) {
            press(key, step);
            volume += key == KeySlot::Up ? kVolumeKeyStep : -kVolumeKeyStep;
            QCOMPARE(lastVolume(), QStringLiteral("volume %1").arg(volume));
            QVERIFY(state.controlsVisible());
            QVERIFY(state.bar()->volumeShown());
            QCOMPARE(state.bar()->focus(), focus);
            PlayerStateReport changed = report(10s, 100s);
            changed.volume = volume;
            send(changed);
        }
    }

    // The hide takes the keys out of the bar and forgets the pressed button: the next keys act
    // as without the bar, right seeks and select plays or pauses.
    void theHideLeavesTheBar()
    {
        auto &state = open(movieArguments(movie(0)));
        send(report(10s, 100s));
        for (int i = 0; i < 3; ++i)
            press(KeySlot::Tab);
        QCOMPARE(state.bar()->focus(), PlayerBar::SeekBack);
        state.bar()->recordPressed(6, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!state.controlsVisible(), 6000);
        QCOMPARE(state.bar()->focus(), PlayerBar::NoButton);
        QCOMPARE(state.bar()->lastPressedIndex(), 0);
        press(KeySlot::Right);
        QVERIFY(state.controlsVisible());
        QVERIFY(state.seeking());
        QCOMPARE(state.pendingPosition(), TimeSpan(40s));
        QCOMPARE(state.bar()->focus(), PlayerBar::NoButton);
        press(KeySlot::Select);
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("playOrPause")).size(), 1);
    }

    void aMenuOfThePlayerClosesWithIt()
    {
        auto &state = open(movieArguments(movie(0)));
        send(report(10s, 100s));
        auto &menu = OptionMenuController::instance();
        state.showResizeMenu();
        QVERIFY(menu.isOpen());
        PlayerStateReport ended = report(100s, 100s);
        ended.completed = true;
        send(ended);
        QVERIFY(state.finished());
        QVERIFY(!menu.isOpen());
        QTRY_COMPARE(m_pops, 1);
    }

    void selectPlaysOrPausesFromTheFirstButtonOnly()
    {
        auto &state = open(movieArguments(movie(0)));
        send(report(10s, 100s));
        press(KeySlot::Select);
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("playOrPause")).size(), 1);
        state.bar()->recordPressed(6, 0);
        press(KeySlot::Select);
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("playOrPause")).size(), 1);
        QVERIFY(state.controlsVisible());
        // The hide timer resets the pressed button.
        QTRY_VERIFY_WITH_TIMEOUT(!state.controlsVisible(), 6000);
        QCOMPARE(state.bar()->lastPressedIndex(), 0);
        // A pressed button records its index, then acts; one without an index records nothing.
        state.pressButton(PlayerBar::Resize);
        QCOMPARE(state.bar()->lastPressedIndex(), 7);
        QVERIFY(OptionMenuController::instance().isOpen());
        OptionMenuController::instance().close();
        state.pressButton(PlayerBar::Volume);
        QCOMPARE(state.bar()->lastPressedIndex(), 7);
        QVERIFY(m_player->calls.contains(QStringLiteral("volume 0")));
    }

    void eachShownValueAnnouncesOnlyItsOwnChange()
    {
        auto &state = open(movieArguments(movie(0)));
        QSignalSpy positions(&state, &PlayerScreenState::positionChanged);
        QSignalSpy durations(&state, &PlayerScreenState::durationChanged);
        QSignalSpy percents(&state, &PlayerScreenState::shownPercentChanged);
        QSignalSpy volumes(&state, &PlayerScreenState::volumeChanged);
        send(report(10s, 100s));
        QCOMPARE(positions.size(), 1);
        QCOMPARE(durations.size(), 1);
        QCOMPARE(percents.size(), 1);
        QCOMPARE(volumes.size(), 1);
        // A position tick moves the position and the percent only.
        send(report(11s, 100s));
        QCOMPARE(positions.size(), 2);
        QCOMPARE(percents.size(), 2);
        QCOMPARE(durations.size(), 1);
        QCOMPARE(volumes.size(), 1);
        // The same report again announces nothing.
        send(report(11s, 100s));
        QCOMPARE(positions.size(), 2);
        QCOMPARE(percents.size(), 2);
        PlayerStateReport louder = report(11s, 100s);
        louder.volume = 70;
        send(louder);
        QCOMPARE(volumes.size(), 2);
        QCOMPARE(state.volume(), 70.0);
        QCOMPARE(positions.size(), 2);
    }

    void trackAnnouncementsFillTheModelsAndThePanel()
    {
        auto &state = open(movieArguments(movie(0)));
        QAbstractItemModelTester tester(state.playerHost()->audioTracks(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        state.playerHost()->audioTracks()->setOptions({TrackOption{QStringLiteral("1"), {}, {}}, TrackOption{QStringLiteral("2"), {}, {}}});
        QCOMPARE(state.playerHost()->audioTracks()->count(), 2);
        QCOMPARE(state.playerHost()->videoTracks()->count(), 0);
        state.playerHost()->subtitleTracks()->setOptions({TrackOption{QStringLiteral("no"), {}, {}},
                                                          TrackOption{QStringLiteral("3"), QStringLiteral("Forced"), {}}});
        QCOMPARE(state.playerHost()->subtitleTracks()->count(), 2);
        QVERIFY(state.subtitlePanel());
        QCOMPARE(state.subtitlePanel()->rowText(1), QStringLiteral("Embedded track Forced"));
    }

    void trackMenusListTheirTracks()
    {
        auto &state = open(movieArguments(movie(0)));
        state.playerHost()->videoTracks()->setOptions({TrackOption{QStringLiteral("1"), {}, {}}, TrackOption{QStringLiteral("2"), {}, {}}});
        m_player->fakeState.tracks.video = {MediaTrack{QStringLiteral("1"), {}, {}, true}, MediaTrack{QStringLiteral("2"), {}, {}, false}};
        state.showVideoTrackMenu();
        QCOMPARE(m_menus, QStringList{QStringLiteral("video:2")});
        QTRY_VERIFY(m_player->calls.contains(QStringLiteral("select 1 2")));
    }

    void holdingSelectListsTheBarsActions()
    {
        SeriesPtr series = makeSeries();
        auto &state = open(episodeArguments(series, 0));
        send(report(10s, 100s));
        auto &menu = OptionMenuController::instance();
        QVERIFY(testsupport::awaitTask(m_harness->keys.send(KeySlot::LongSelect)));
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.title(), QStringLiteral("Pilot"));
        QCOMPARE(menu.labels(), QStringList({"Subtitles", "Resize video", "Episode 2", "Play from the start",
                                             "Fullscreen", "Close player", "Back"}));
        menu.tapEntry(0);
        QTRY_VERIFY(state.subtitlePanelVisible());
        // With the panel shown, a held select is the panel's select.
        QVERIFY(testsupport::awaitTask(m_harness->keys.send(KeySlot::LongSelect)));
        QVERIFY(!menu.isOpen());
        state.hideSubtitlePanel();
        QVERIFY(testsupport::awaitTask(m_harness->keys.send(KeySlot::LongSelect)));
        menu.tapEntry(5);
        QTRY_COMPARE(m_pops, 1);
    }

    void missingArgumentsCloseThePage_data()
    {
        QTest::addColumn<bool>("withPlaylist");
        QTest::addColumn<bool>("withStream");
        QTest::newRow("no playlist") << false << true;
        QTest::newRow("no stream") << true << false;
    }
    void missingArgumentsCloseThePage()
    {
        QFETCH(bool, withPlaylist);
        QFETCH(bool, withStream);
        QVariantMap arguments;
        if (withPlaylist)
            arguments.insert(QStringLiteral("playlist"), routeValue(m_playlist));
        if (withStream)
            arguments.insert(QStringLiteral("stream"), routeValue(movie(0)));
        auto &state = open(arguments);
        QCOMPARE(m_pops, 1);
        QVERIFY(!state.started());
        QVERIFY(!state.playerHost()->view());
    }

    // An error stands, from before any duration, through every later event of the failed
    // player (its stored volume arriving, its position, its tracks and picture size) until the
    // stream buffers or plays again.
    void anErrorStandsUntilTheStreamBuffersOrPlaysAgain_data()
    {
        QTest::addColumn<bool>("byBuffering");
        QTest::newRow("buffering again") << true;
        QTest::newRow("playing again") << false;
    }
    void anErrorStandsUntilTheStreamBuffersOrPlaysAgain()
    {
        QFETCH(bool, byBuffering);
        auto &state = open(movieArguments(movie(0.3)));
        Q_EMIT m_player->errorOccurred(QStringLiteral("loading failed"));
        QTRY_VERIFY(state.errorShown());
        QVERIFY(!state.resumed());
        m_player->fakeState.volume = 40;   // the stored volume, applied after the failure
        Q_EMIT m_player->volumeChanged(40);
        Q_EMIT m_player->positionChanged(0s);
        Q_EMIT m_player->tracksChanged(MediaTracks::pseudoOnly());
        Q_EMIT m_player->videoSizeChanged(QSize());
        Q_EMIT m_player->bufferingChanged(false);
        Q_EMIT m_player->playingChanged(false);
        QTRY_COMPARE(state.volume(), 40.0);
        QCoreApplication::processEvents();   // the reports are applied after a zero-length delay
        QVERIFY(state.errorShown());
        QCOMPARE(state.bar()->buttons(), (QList<PlayerBar::Button>{PlayerBar::Close, PlayerBar::Retry}));
        // Enter retries; the stream opened again clears the error.
        m_player->calls.clear();
        press(KeySlot::Select);
        QCOMPARE(m_player->calls, (QStringList{"seek 0", "play"}));
        if (byBuffering)
            Q_EMIT m_player->bufferingChanged(true);
        else
            Q_EMIT m_player->playingChanged(true);
        QTRY_VERIFY(!state.errorShown());
    }

    // A stream that fails after the controls have hidden brings them back with its error and
    // Retry, and they stay over the black picture until the viewer acts.
    void aFailedStreamKeepsItsErrorShownUntilTheViewerActs()
    {
        auto &state = open(movieArguments(movie(0)));
        send(report(10s, 100s));
        QTRY_VERIFY_WITH_TIMEOUT(!state.controlsVisible(), 6000);
        PlayerStateReport failed = report(10s, 100s);
        failed.errorSeen = true;
        send(failed);
        QVERIFY(state.errorShown());
        QVERIFY(state.controlsVisible());
        QTest::qWait(3500);   // does not happen: the controls' 3 s hide leaves the error shown
        QVERIFY(state.controlsVisible());
        // Once the error has gone the controls hide in their time again.
        send(report(10s, 100s));
        QVERIFY(!state.errorShown());
        QTRY_VERIFY_WITH_TIMEOUT(!state.controlsVisible(), 6000);
        // Enter tries a failed stream again at once; back hides the controls: the viewer chose so.
        send(failed);
        QVERIFY(state.controlsVisible());
        QCOMPARE(state.bar()->focus(), PlayerBar::NoButton);
        m_player->calls.clear();
        press(KeySlot::Select);
        QCOMPARE(m_player->calls, (QStringList{"seek 0", "play"}));
        press(KeySlot::Back);
        QVERIFY(!state.controlsVisible());
    }

    // Paused with the controls hidden, a small sign says so; it goes with the controls' return,
    // with playing and with an error.
    void aPauseSignShowsWhileTheControlsAreHidden()
    {
        auto &state = open(movieArguments(movie(0)));
        send(report(10s, 100s, false));
        QVERIFY(!state.pauseSignShown());
        press(KeySlot::Back);   // hides the controls
        QVERIFY(state.pauseSignShown());
        press(KeySlot::Up);
        QVERIFY(!state.pauseSignShown());
        QTRY_VERIFY_WITH_TIMEOUT(!state.controlsVisible(), 6000);
        QVERIFY(state.pauseSignShown());
        send(report(11s, 100s, true));
        QVERIFY(!state.pauseSignShown());
        send(report(11s, 100s, false));
        QVERIFY(state.pauseSignShown());
        PlayerStateReport failed = report(11s, 100s, false);
        failed.errorSeen = true;
        send(failed);
        QVERIFY(!state.pauseSignShown());
    }

    void anAccountNotOkPlaysNothing()
    {
        m_playlist = makePlaylist(AccountStatus::EXPIRED);
        auto &state = open(movieArguments(movie(0)));
        QVERIFY(state.started());
        QCOMPARE(state.playerHost()->streamAddress(), QString());
        QVERIFY(!m_player || m_player->callsStartingWith(QStringLiteral("open http")).isEmpty());
    }

    void playRoutesAreRegisteredWithTheirFlags()
    {
        QCOMPARE(testsupport::registeredRoutes(&registerPlayerScreens),
                 (QStringList{"/movie/play: pushed page, 350 ms", "/series/play: pushed page, 350 ms"}));
    }
};

TARNOVELLE_TEST(PlayerScreenStateTest)

#include "tst_player_screen_state.moc"
