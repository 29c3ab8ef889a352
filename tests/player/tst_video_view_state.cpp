/*
 * Drives a player host and its view with a scripted player, and checks both directions of the
 * traffic. Player signals go in and come out as state reports, track lists or the loading veil,
 * while host commands go in and come out as the call log and picture properties of the fake. A
 * signal carries one value and the rest is read from the fake's state, so a test sets that state
 * before it emits. Settings are global and are reset before each run, and the member pointer
 * follows the player made last.
 */
#include "support/test_registry.h"

#include "fake_media_player.h"
#include "player_harness.h"
#include "support/player_seams.h"

#include "catalog/preferences_store.h"
#include "catalog/settings.h"
#include "player/wake_lock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace tarnovelle;
using namespace std::chrono_literals;
using playertest::FakeMediaPlayer;
using playertest::ScreenSide;

namespace {

MediaTrack track(const QString &id, std::optional<QString> title = {}, std::optional<QString> language = {},
                 bool selected = false)
{
    return MediaTrack{id, std::move(title), std::move(language), selected};
}

} // namespace

// The view's logic against a scripted player: report values, commands, track lists, modes.
class VideoViewStateTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefs;
    // Follows the newest player: a test that starts a second screen must copy this pointer first
    // if it still needs the earlier player. It turns null when that player is destroyed.
    QPointer<FakeMediaPlayer> m_player;

    // A screen whose host plays `address` through a fresh scripted player.
    std::unique_ptr<ScreenSide> playing(const QString &address = QStringLiteral("http://127.0.0.1:1/live/a/b/1.ts"),
                                        bool withReceiver = true)
    {
        // Leaves the report list empty, which the counts in the tests rely on. It does leave calls
        // in the fake's log, such as the first volume and subtitle selection, so tests that
        // compare the whole log clear it first.
        auto screen = std::make_unique<ScreenSide>(withReceiver);
        screen->play(address);
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Settings are written to a file in a temporary folder, so a run does not touch the
        // preferences of whoever starts it.
        PreferencesStore::useFile(m_prefs.filePath(QStringLiteral("prefs.ini")));
        // Stays in place for the whole class. The plain pointer is taken before the return,
        // because ownership then passes to the caller.
        mediaPlayerFactory() = [this] {
            auto player = std::make_unique<FakeMediaPlayer>();
            m_player = player.get();
            return player;
        };
    }
    // Qt Test calls this before each test function and each data row, so a volume, subtitle switch
    // or picture mode set by one does not reach the next.
    void init() { globalSettings() = Settings{}; }

    void percentOfReports_data()
    {
        QTest::addColumn<qint64>("positionUs");
        QTest::addColumn<qint64>("durationUs");
        QTest::addColumn<double>("percent");
        QTest::newRow("nothing known") << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("half") << qint64(30'000'000) << qint64(60'000'000) << 50.0;
        // Both times are cut to whole seconds before the division: 1.9 s becomes 1 and 2.5 s
        // becomes 2, giving 50. The uncut values would give 76.
        QTest::newRow("whole seconds first") << qint64(1'900'000) << qint64(2'500'000) << 50.0;
        QTest::newRow("live, under a second") << qint64(900'000) << qint64(0) << 0.0;
        // One second over a zero duration is infinite, and the host clamps that to 100. In the row
        // above, 0.9 s is cut to 0 and the result is 0.
        QTest::newRow("live, one second in") << qint64(1'000'000) << qint64(0) << 100.0;
        // A duration of 0.8 s is cut to zero as well, so a short stream behaves like a live one: 3
        // over 0 ends at 100.
        QTest::newRow("short stream") << qint64(3'000'000) << qint64(800'000) << 100.0;
        QTest::newRow("near the end") << qint64(59'990'000) << qint64(60'000'000) << 59.0 / 60.0 * 100.0;
    }
    void percentOfReports()
    {
        QFETCH(qint64, positionUs);
        QFETCH(qint64, durationUs);
        QFETCH(double, percent);
        auto screen = playing();
        // The position signal carries no duration, so the report takes it from the player's state,
        // which has to be set before the signal.
        m_player->fakeState.duration = TimeSpan(durationUs);
        Q_EMIT m_player->positionChanged(TimeSpan(positionUs));
        QCOMPARE(screen->reports.size(), 1);
        QCOMPARE(screen->last().percent, percent);
        QCOMPARE(screen->last().position, TimeSpan(positionUs));
        QCOMPARE(screen->last().duration, TimeSpan(durationUs));
    }

    void viewPercentIsUnclampedAndHostClamps()
    {
        // The view's own function lets 5 over 0 become infinite, but gives 0 for 0 over 0, which
        // plain division would make not a number.
        QVERIFY(std::isinf(reportPercent(5s, 0s)));
        QCOMPARE(reportPercent(0s, 0s), 0.0);
        // No address is played here: the host forwards a report handed to it directly, without a
        // view.
        ScreenSide screen;
        PlayerStateReport report;
        report.percent = -3;
        screen.host->forwardPlayerState(report);
        report.percent = 250;
        report.volume = 180;  // the volume passes unchanged
        screen.host->forwardPlayerState(report);
        QCOMPARE(screen.reports.at(0).percent, 0.0);
        QCOMPARE(screen.reports.at(1).percent, 100.0);
        QCOMPARE(screen.reports.at(1).volume, 180.0);
    }

    void reportsTakeTheEventValueElseThePlayerState()
    {
        auto screen = playing();
        MediaPlayerState &s = m_player->fakeState;
        // The state holds other values than the signals below, so each check shows which of the
        // two a report used: 7 s against 5 s, volume 30 against 70.
        s.position = 5s;
        s.duration = 100s;
        s.playing = true;
        s.volume = 70;
        Q_EMIT m_player->positionChanged(7s);
        QCOMPARE(screen->last().position, TimeSpan(7s));
        QVERIFY(screen->last().playing);
        QCOMPARE(screen->last().volume, 70.0);
        Q_EMIT m_player->volumeChanged(30);
        QCOMPARE(screen->last().volume, 30.0);
        // Back to the state's 5 s: the 7 s of the earlier signal belonged to that one report and
        // is not remembered.
        QCOMPARE(screen->last().position, TimeSpan(5s));
        Q_EMIT m_player->playingChanged(false);
        QVERIFY(!screen->last().playing);
        Q_EMIT m_player->completedChanged(true);
        QVERIFY(screen->last().completed);
        QVERIFY(!screen->last().fullScreen);

        // Only the report of the error event carries it.
        Q_EMIT m_player->errorOccurred(QStringLiteral("loading failed"));
        QVERIFY(screen->last().errorSeen);
        Q_EMIT m_player->positionChanged(8s);
        QVERIFY(!screen->last().errorSeen);
        QCOMPARE(screen->errorReports(), 1);
    }

    void reportsStartWithTheStreamAndStopWithTheView()
    {
        // Before any frame is drawn: a stream failing at once must still be reported.
        ScreenSide screen;
        // Sets the address on the host directly and marks the first frame by hand further down, so
        // that the error falls before it.
        screen.host->setStreamAddress(QStringLiteral("http://127.0.0.1:1/a.ts"));
        Q_EMIT m_player->errorOccurred(QStringLiteral("loading failed"));
        QCOMPARE(screen.errorReports(), 1);
        screen.host->view()->firstFrameDrawn();
        Q_EMIT m_player->positionChanged(2s);
        // One report for the error and one for the position: drawing the first frame neither drops
        // nor repeats any.
        QCOMPARE(screen.reports.size(), 2);
        // Keeps hold of the first player, since the next screen makes m_player point at its own.
        QPointer<FakeMediaPlayer> player = m_player;

        // No receiver: the view still plays, reports go nowhere.
        auto silent = playing(QStringLiteral("http://127.0.0.1:1/b.ts"), false);
        // Subtitles are switched off before the address is opened, so this selection must stay the
        // very first call.
        QCOMPARE(m_player->calls.first(), QStringLiteral("select 2 no"));
        QVERIFY(m_player->calls.contains(QStringLiteral("open http://127.0.0.1:1/b.ts")));
        // Nothing is checked after this signal: the point is that a report without a receiver does
        // no harm.
        Q_EMIT m_player->positionChanged(2s);

        // Missing address: the view and its player go at once.
        screen.host->setStreamAddress(std::nullopt);
        QVERIFY(!screen.host->view());
        QVERIFY(!player);
    }

    void loadingVeilFollowsBuffering()
    {
        auto screen = playing();
        VideoViewState *view = screen->host->view();
        QSignalSpy veil(view, &VideoViewState::bufferingShownChanged);
        QSignalSpy rebuilt(view, &VideoViewState::rebuilt);
        // The veil is up from the start, before the player has said anything about buffering.
        QVERIFY(view->bufferingShown());
        m_player->fakeState.buffering = true;
        Q_EMIT m_player->positionChanged(0s);
        QVERIFY(view->bufferingShown());
        QCOMPARE(veil.size(), 0);
        // The state still says buffering here, and the reverse holds for the next signal. The veil
        // follows the value in the signal, not the state.
        Q_EMIT m_player->bufferingChanged(false);
        QVERIFY(!view->bufferingShown());
        m_player->fakeState.buffering = false;
        Q_EMIT m_player->bufferingChanged(true);
        QVERIFY(view->bufferingShown());
        // The veil alone changes: the subtitle look is not read again.
        QCOMPARE(veil.size(), 2);
        QCOMPARE(rebuilt.size(), 0);
    }

    void commandsBeforeAViewAreNoOps()
    {
        // A host that was given no address has no view. The coroutine commands are waited for, so
        // one that failed to finish would hang the test instead of passing unnoticed.
        PlayerHost host;
        host.playOrPause();
        host.restart();
        host.stopAndPlay();
        host.setFullScreen(true);
        host.seekTo(1s);
        host.seekToPercent(5);
        host.setVolume(3);
        host.setAspectRatio(VideoAspectRatio::FILL);
        QCoro::waitFor(host.setSubtitleText(QStringLiteral("x")));
        QCoro::waitFor(host.selectSubtitleTrack(QStringLiteral("1")));
        QCoro::waitFor(host.setAudioTrack(QStringLiteral("1")));
        QCoro::waitFor(host.setVideoTrack(QStringLiteral("1")));
        QCoro::waitFor(host.trackCommand(TrackKind::Subtitle)(QStringLiteral("no")));
        // Not even the settings change: the volume of 3 and the fill mode are dropped, not stored
        // for a later view.
        QCOMPARE(globalSettings(), Settings{});
    }

    void anEmptyAddressPlaysNothing()
    {
        // An empty address differs from a missing one: it still builds a view and a player, while
        // a missing one removes them.
        auto screen = playing(QString());
        QVERIFY(screen->host->view());
        QVERIFY(m_player->callsStartingWith(QStringLiteral("open")).isEmpty());
        // Nothing to open is the player's error, once.
        QTRY_COMPARE(screen->errorReports(), 1);
        QVERIFY(!screen->host->view()->bufferingShown());
        // The view ignores tracks announced while its address is empty, so the receiver's audio
        // list stays empty.
        m_player->fakeState.tracks.audio.append(track(QStringLiteral("1")));
        Q_EMIT m_player->tracksChanged(m_player->fakeState.tracks);
        QVERIFY(screen->audio.isEmpty());
        screen->host->playOrPause();
        QVERIFY(m_player->callsStartingWith(QStringLiteral("playOrPause")).isEmpty());
        // A later real address opens, but the commands stay as they were.
        screen->host->setStreamAddress(QStringLiteral("http://127.0.0.1:1/c.ts"));
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("open")).size(), 1);
        screen->host->playOrPause();
        QVERIFY(m_player->callsStartingWith(QStringLiteral("playOrPause")).isEmpty());
    }

    void sameAddressDoesNotRestart()
    {
        auto screen = playing(QStringLiteral("http://127.0.0.1:1/a.ts"));
        screen->host->setStreamAddress(QStringLiteral("http://127.0.0.1:1/a.ts"));
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("open")).size(), 1);
        VideoViewState *view = screen->host->view();
        screen->host->setStreamAddress(QStringLiteral("http://127.0.0.1:1/b.ts"));
        // A new address reuses the view and its player, and so pointers to them stay valid. Only
        // the open call is repeated.
        QCOMPARE(screen->host->view(), view);
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("open")).size(), 2);
        // A player that holds nothing (stopped) opens the same address again.
        m_player->stop();
        screen->host->setStreamAddress(QStringLiteral("http://127.0.0.1:1/b.ts"));
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("open")).size(), 3);
    }

    void playbackCommands()
    {
        auto screen = playing();
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("volume")), QStringList{QStringLiteral("volume 100")});
        m_player->calls.clear();
        // While the player is buffering, the command is dropped, not queued: the log stays empty
        // until it is given again.
        m_player->fakeState.buffering = true;
        screen->host->playOrPause();
        QVERIFY(m_player->calls.isEmpty());
        m_player->fakeState.buffering = false;
        screen->host->playOrPause();
        // Once playback has completed, the same command no longer passes through as playOrPause
        // but stops the player and opens the address again.
        m_player->fakeState.completed = true;
        screen->host->playOrPause();
        screen->host->restart();
        screen->host->stopAndPlay();
        // After the end, and from the bar's or the menu's start, the stopped player opens its
        // address again: a play alone would find nothing to play.
        const QString open = QStringLiteral("open http://127.0.0.1:1/live/a/b/1.ts");
        QCOMPARE(m_player->calls, (QStringList{QStringLiteral("playOrPause"), QStringLiteral("stop"), open,
                                               QStringLiteral("seek 0"), QStringLiteral("play"), QStringLiteral("stop"),
                                               open}));
        m_player->calls.clear();
        screen->host->setVolume(35);
        QCOMPARE(m_player->calls, QStringList{QStringLiteral("volume 35")});
        QCOMPARE(globalSettings().volume, 35.0);
        // A volume change goes three ways: to the player, to the global settings and into the
        // stored text. Searching for a fragment keeps the check independent of the other settings.
        QVERIFY(PreferencesStore::instance().getString(QStringLiteral("settings"))->contains(QStringLiteral("\"volume\":35.0")));
    }

    void seekToPercent_data()
    {
        QTest::addColumn<qint64>("durationUs");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("seek");
        // Half of 5459 s is 2729.5 s, and the target is cut to 2729.
        QTest::newRow("1 h 30 min 59 s at 50") << qint64(5459'000'000) << 50.0 << QStringLiteral("seek 2729");
        // Here half is 2729.95 s, which rounding would turn into 2730. The fraction has to be cut,
        // not rounded.
        QTest::newRow("fraction of a second cut") << qint64(5459'900'000) << 50.0 << QStringLiteral("seek 2729");
        QTest::newRow("no duration yet") << qint64(0) << 50.0 << QStringLiteral("seek 0");
        QTest::newRow("whole") << qint64(10'000'000) << 100.0 << QStringLiteral("seek 10");
        // An empty expected text means no seek at all: a percent that is not finite is dropped
        // before it reaches the player. A missing duration differs, as it seeks to 0.
        QTest::newRow("not a number") << qint64(10'000'000) << qQNaN() << QString();
        QTest::newRow("infinite") << qint64(10'000'000) << qInf() << QString();
    }
    void seekToPercent()
    {
        QFETCH(qint64, durationUs);
        QFETCH(double, percent);
        QFETCH(QString, seek);
        auto screen = playing();
        m_player->fakeState.duration = TimeSpan(durationUs);
        screen->host->seekToPercent(percent);
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("seek")), seek.isEmpty() ? QStringList() : QStringList{seek});
    }

    void trackListsAreFiltered()
    {
        auto screen = playing();
        MediaTracks tracks = MediaTracks::pseudoOnly();
        // Tracks 3 and 4 have ordinary ids and are left out for their titles, the ones the host
        // gives to subtitles it adds itself. Track 6 has no title and stays.
        tracks.subtitle << track(QStringLiteral("3"), QStringLiteral("custom")) << track(QStringLiteral("4"), QStringLiteral("no"))
                        << track(QStringLiteral("5"), QStringLiteral("English"), QStringLiteral("eng"))
                        << track(QStringLiteral("6"));
        tracks.audio << track(QStringLiteral("1"), {}, QStringLiteral("deu"));
        m_player->fakeState.tracks = tracks;
        Q_EMIT m_player->tracksChanged(tracks);
        QCOMPARE(screen->subtitles, (TrackOptions{TrackOption{QStringLiteral("no"), {}, {}},
                                                  TrackOption{QStringLiteral("5"), QStringLiteral("English"), QStringLiteral("eng")},
                                                  TrackOption{QStringLiteral("6"), {}, {}}}));
        QCOMPARE(screen->audio, (TrackOptions{TrackOption{QStringLiteral("1"), {}, QStringLiteral("deu")}}));
        QVERIFY(screen->video.isEmpty());

        // Only the pseudo-tracks: just the off option.
        Q_EMIT m_player->tracksChanged(MediaTracks::pseudoOnly());
        QCOMPARE(screen->subtitles, (TrackOptions{TrackOption{QStringLiteral("no"), {}, {}}}));
    }

    void automaticSubtitleChoice_data()
    {
        QTest::addColumn<bool>("useSubtitle");
        QTest::addColumn<bool>("realTracks");
        QTest::addColumn<bool>("customSelected");
        QTest::addColumn<QStringList>("selections");
        QTest::newRow("wanted: first real track") << true << true << false << QStringList{QStringLiteral("select 2 5")};
        // With no real track, off is selected explicitly. When subtitles are not wanted, as in the
        // last row, no selection is made, not even off.
        QTest::newRow("wanted, none there: off") << true << false << false << QStringList{QStringLiteral("select 2 no")};
        QTest::newRow("a loaded text stays") << true << false << true << QStringList();
        QTest::newRow("a loaded text stays beside real tracks") << true << true << true << QStringList();
        QTest::newRow("not wanted: left alone") << false << true << false << QStringList();
    }
    void automaticSubtitleChoice()
    {
        QFETCH(bool, useSubtitle);
        QFETCH(bool, realTracks);
        QFETCH(bool, customSelected);
        QFETCH(QStringList, selections);
        globalSettings().useSubtitle = useSubtitle;
        auto screen = playing();
        // Starting the screen has already logged a subtitle selection, which would otherwise count
        // as the automatic choice.
        m_player->calls.clear();
        MediaTracks tracks = MediaTracks::pseudoOnly();
        if (realTracks)
            tracks.subtitle << track(QStringLiteral("5"), QStringLiteral("English")) << track(QStringLiteral("6"));
        if (customSelected) {
            // Clears the mark on the second pseudo-track so that it does not compete with the
            // custom one. This relies on the pseudo list having at least two subtitle entries.
            tracks.subtitle[1].selected = false;
            tracks.subtitle << track(QStringLiteral("7"), QStringLiteral("custom"), {}, true);
        }
        m_player->fakeState.tracks = tracks;
        Q_EMIT m_player->tracksChanged(tracks);
        QCOMPARE(m_player->callsStartingWith(QStringLiteral("select")), selections);
        // One announcement in every case: the automatic choice does not make the host announce the
        // list a second time.
        QCOMPARE(screen->subtitleAnnouncements, 1);
    }

    void subtitleAndTrackSelection()
    {
        auto screen = playing();
        MediaTracks tracks = MediaTracks::pseudoOnly();
        tracks.subtitle << track(QStringLiteral("5"));
        tracks.audio << track(QStringLiteral("1")) << track(QStringLiteral("2"));
        tracks.video << track(QStringLiteral("1"));
        m_player->fakeState.tracks = tracks;
        m_player->calls.clear();

        // Turning subtitles off by hand does not select the off track: it adds a text that lasts
        // one millisecond, titled so that the filter hides it. The setting is changed too.
        QCoro::waitFor(screen->host->selectSubtitleTrack(QStringLiteral("no")));
        QVERIFY(!globalSettings().useSubtitle);
        QCoro::waitFor(screen->host->selectSubtitleTrack(QStringLiteral("5")));
        QVERIFY(globalSettings().useSubtitle);
        // No announced track has this id, so nothing is sent to the player.
        QCoro::waitFor(screen->host->selectSubtitleTrack(QStringLiteral("9")));
        QCoro::waitFor(screen->host->setAudioTrack(QStringLiteral("2")));
        // Ids are compared as text: 02 is not 2, although both read as the same number.
        QCoro::waitFor(screen->host->setAudioTrack(QStringLiteral("02")));
        QCoro::waitFor(screen->host->setVideoTrack(QStringLiteral("1")));
        QCoro::waitFor(screen->host->setSubtitleText(QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHi")));
        QCoro::waitFor(screen->host->setSubtitleText(std::nullopt));
        // Eight commands leave six calls, since the two unknown ids add none. In a select call the
        // first number is the kind: 0 audio, 1 video, 2 subtitle. Removing the subtitle text ends
        // in a plain selection of off.
        QCOMPARE(m_player->calls,
                 (QStringList{QStringLiteral("addSubtitle no: 1\n00:00:00,000 --> 00:00:00,001\ndisabled"),
                              QStringLiteral("select 2 5"), QStringLiteral("select 0 2"), QStringLiteral("select 1 1"),
                              QStringLiteral("addSubtitle custom: 1\n00:00:01,000 --> 00:00:02,000\nHi"),
                              QStringLiteral("select 2 no")}));
    }

    void subtitleStyleFromSettings_data()
    {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("sizeScale");
        QTest::addColumn<double>("fontSize");
        // Alpha is the percentage of 255, so 60 gives 153. The font size is 43.2 at a scale of 100
        // and grows in proportion: 150 gives 64.8.
        QTest::newRow("defaults") << 60 << 153 << 100 << 43.2;
        QTest::newRow("none") << 0 << 0 << 50 << 21.6;
        QTest::newRow("20") << 20 << 51 << 100 << 43.2;
        QTest::newRow("40") << 40 << 102 << 100 << 43.2;
        QTest::newRow("80") << 80 << 204 << 100 << 43.2;
        // The exception to the proportion: 100 percent gives 254, not 255.
        QTest::newRow("full is 254") << 100 << 254 << 150 << 64.8;
    }
    void subtitleStyleFromSettings()
    {
        QFETCH(int, opacity);
        QFETCH(int, alpha);
        QFETCH(int, sizeScale);
        QFETCH(double, fontSize);
        Settings settings;
        settings.subtitleBackgroundOpacity = opacity;
        settings.subtitleTextSizeScale = sizeScale;
        const SubtitleStyle style = subtitleStyle(settings);
        QCOMPARE(style.backgroundColour.alpha(), alpha);
        // QColor::rgb() reports full alpha whatever the colour's own, so the top byte is masked
        // off before the comparison with black.
        QCOMPARE(style.backgroundColour.rgb() & 0xffffff, 0u);
        QVERIFY(qFuzzyCompare(style.fontSize, fontSize));
        QCOMPARE(style.textColour, QColor(Qt::white));
    }

    void pictureModes_data()
    {
        QTest::addColumn<VideoAspectRatio>("mode");
        QTest::addColumn<double>("aspect");  // 0: none
        QTest::addColumn<double>("panscan");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<double>("zoom");
        // Surface 1000 x 1000, frame 640 x 360.
        const double fitHeightZoom = std::log2((1000.0 / 360.0) / (1000.0 / 640.0));
        QTest::newRow("auto") << VideoAspectRatio::AUTO << 0.0 << 0.0 << true << 0.0;
        QTest::newRow("1:1") << VideoAspectRatio::R_1_1 << 1.0 << 0.0 << true << 0.0;
        QTest::newRow("4:3") << VideoAspectRatio::R_4_3 << 4.0 / 3.0 << 0.0 << true << 0.0;
        QTest::newRow("16:9") << VideoAspectRatio::R_16_9 << 16.0 / 9.0 << 0.0 << true << 0.0;
        QTest::newRow("21:9 is 7/3") << VideoAspectRatio::R_21_9 << 7.0 / 3.0 << 0.0 << true << 0.0;
        QTest::newRow("cover") << VideoAspectRatio::COVER << 0.0 << 1.0 << true << 0.0;
        QTest::newRow("fill") << VideoAspectRatio::FILL << 0.0 << 0.0 << false << 0.0;
        QTest::newRow("fit height") << VideoAspectRatio::FIT_HEIGHT << 0.0 << 0.0 << true << fitHeightZoom;
        // The frame is wider than the surface, so containing it already fills the width and no
        // zoom is needed.
        QTest::newRow("fit width") << VideoAspectRatio::FIT_WIDTH << 0.0 << 0.0 << true << 0.0;
    }
    void pictureModes()
    {
        QFETCH(VideoAspectRatio, mode);
        QFETCH(double, aspect);
        QFETCH(double, panscan);
        QFETCH(bool, keepAspect);
        QFETCH(double, zoom);
        auto screen = playing();
        // Both sizes have to be known before the mode is set, because the fit height zoom is
        // worked out from them.
        m_player->fakeState.videoSize = QSize(640, 360);
        screen->host->view()->setSurfaceSize(1000, 1000);
        screen->host->setAspectRatio(mode);
        const PictureProperties p = m_player->pictures.constLast();
        QCOMPARE(p.aspectOverride.value_or(0.0), aspect);
        QCOMPARE(p.panscan, panscan);
        QCOMPARE(p.keepAspect, keepAspect);
        // An absolute tolerance, because most rows expect 0, where a relative comparison is of no
        // use.
        QVERIFY(qAbs(p.zoom - zoom) < 1e-9);
    }

    void theSurfaceKeepsTheScreenAwakeWhilePlaying()
    {
        // Writes into a list owned by the test, so the log can still be read after the view and
        // its lock are gone.
        struct Recorder : WakeLock {
            QStringList *log;
            explicit Recorder(QStringList *l) : log(l) {}
            void setEnabled(bool on) override { log->append(on ? QStringLiteral("on") : QStringLiteral("off")); }
        };
        QStringList log;
        // Has to be in place before the screen is made, or the view would get the real wake lock.
        const testsupport::ReplacedSeam<WakeLockFactory> locks(wakeLockFactory(), [&log] { return std::make_unique<Recorder>(&log); });
        auto screen = playing();
        Q_EMIT m_player->playingChanged(true);
        Q_EMIT m_player->playingChanged(false);
        Q_EMIT m_player->playingChanged(true);
        // The player is still playing when its view goes, so the last off comes from the teardown
        // and not from a signal.
        screen->host->setStreamAddress(std::nullopt);
        QCOMPARE(log, (QStringList{QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("off")}));
    }

    void fitModesFollowTheSizes()
    {
        // Set before the screen is made: the view takes its mode from the settings, and no mode
        // command follows in this test.
        globalSettings().videoAspectRatio = VideoAspectRatio::FIT_WIDTH;
        auto screen = playing();  // the stored mode applies after the first frame
        VideoViewState *view = screen->host->view();
        QCOMPARE(view->pictureMode().fit, VideoFit::FitWidth);
        m_player->fakeState.videoSize = QSize(400, 400);
        Q_EMIT m_player->videoSizeChanged(QSize(400, 400));
        view->setSurfaceSize(1600, 900);  // square frame: contained by height, fit width zooms
        // Contained, the square is scaled by 900 / 400 = 2.25, while the full width needs 1600 /
        // 400 = 4. The ratio 1.778 equals 1600 / 900, hence the logarithm.
        QVERIFY(qAbs(m_player->pictures.constLast().zoom - std::log2(1600.0 / 900.0)) < 1e-9);
        view->setSurfaceSize(900, 1600);
        // In the tall surface the width is the tighter side, so the contained square already spans
        // it and the earlier zoom must go back to 0.
        QCOMPARE(m_player->pictures.constLast().zoom, 0.0);
        m_player->fakeState.videoSize = QSize(1600, 400);
        Q_EMIT m_player->videoSizeChanged(QSize(1600, 400));
        QCOMPARE(m_player->pictures.constLast().zoom, 0.0);
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it. Without that its meta-object code would be missing.
TARNOVELLE_TEST(VideoViewStateTest)
#include "tst_video_view_state.moc"
