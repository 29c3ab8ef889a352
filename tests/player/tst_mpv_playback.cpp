#include "support/test_registry.h"

#include "player_harness.h"
#include "support/fixture_server.h"
#include "support/media_clip.h"
#include "support/player_seams.h"

#include "catalog/preferences_store.h"
#include "catalog/settings.h"
#include "player/mpv_player.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using namespace std::chrono_literals;
using playertest::ScreenSide;

namespace {
constexpr int waitMs = 15000;

QStringList *capturedLog = nullptr;
QtMessageHandler previousHandler = nullptr;
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (capturedLog)
        capturedLog->append(text);
    previousHandler(type, context, text);
}
} // namespace

// Real libmpv without picture or sound devices, playing a clip from the loopback server.
class MpvPlaybackTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefs;
    std::unique_ptr<testsupport::FixtureServer> m_server;
    QString m_clipUrl;

private Q_SLOTS:
    void initTestCase()
    {
        PreferencesStore::useFile(m_prefs.filePath(QStringLiteral("prefs.ini")));
        const testsupport::MediaClip clip = testsupport::mediaClip(testsupport::ClipKind::Matroska);
        QVERIFY2(clip.isValid(), "the test clip could not be made");
        m_server = std::make_unique<testsupport::FixtureServer>();
        m_server->serveFile(QStringLiteral("/movie/jo/secret/7.mkv"), clip.mainPath(), "video/x-matroska");
        m_clipUrl = m_server->baseUrl() + QStringLiteral("/movie/jo/secret/7.mkv");
        mediaPlayerFactory() = testsupport::mpvPlayers(QStringLiteral("null"));
    }

    void init() { globalSettings() = Settings{}; }

    void opensPlaysAndAnnouncesTracks()
    {
        ScreenSide screen;
        screen.play(m_clipUrl);
        QVERIFY(screen.host->view()->bufferingShown());
        QTRY_VERIFY_WITH_TIMEOUT(screen.anyReport([](const auto &r) { return r.playing && r.duration > 9s; }), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.host->view()->bufferingShown(), waitMs);
        QCOMPARE(screen.last().duration.count() / 1'000'000, 10);
        QCOMPARE(screen.last().volume, 100.0);  // the settings' default volume was applied

        QTRY_COMPARE_WITH_TIMEOUT(screen.audio.size(), 2, waitMs);
        QCOMPARE(screen.audio.at(0), (TrackOption{QStringLiteral("1"), QStringLiteral("English"), QStringLiteral("eng")}));
        QCOMPARE(screen.audio.at(1).language, std::optional<QString>(QStringLiteral("deu")));
        QCOMPARE(screen.video.size(), 1);
        QCOMPARE(screen.video.at(0).id, QStringLiteral("1"));
        // The off option first, then the stream's subtitle tracks; no "auto".
        QCOMPARE(screen.subtitles.size(), 3);
        QCOMPARE(screen.subtitles.at(0).id, QStringLiteral("no"));
        QCOMPARE(screen.subtitles.at(1), (TrackOption{QStringLiteral("1"), QStringLiteral("English"), QStringLiteral("eng")}));
        QCOMPARE(screen.subtitles.at(2).title, std::optional<QString>(QStringLiteral("French")));
        // Subtitles start switched off.
        QCOMPARE(screen.host->view()->subtitleText(), QString());
    }

    void seeksByPositionAndPercent()
    {
        ScreenSide screen;
        screen.play(m_clipUrl);
        QTRY_VERIFY_WITH_TIMEOUT(screen.anyReport([](const auto &r) { return r.playing && r.duration > 9s; }), waitMs);
        screen.host->seekToPercent(50);
        QTRY_VERIFY_WITH_TIMEOUT(screen.last().position >= 5s && screen.last().position < 7s, waitMs);
        QVERIFY(screen.last().percent >= 50 && screen.last().percent < 70);
        screen.host->seekTo(8s);
        QTRY_VERIFY_WITH_TIMEOUT(screen.last().position >= 8s, waitMs);
    }

    void completesAtTheEnd()
    {
        ScreenSide screen;
        screen.play(m_clipUrl);
        QTRY_VERIFY_WITH_TIMEOUT(screen.anyReport([](const auto &r) { return r.playing && r.duration > 9s; }), waitMs);
        screen.host->seekTo(9500ms);
        QTRY_VERIFY_WITH_TIMEOUT(screen.last().completed, waitMs);
        QVERIFY(!screen.last().playing);
        QVERIFY(screen.last().percent >= 90.0);
        // After completion play-or-pause plays the same address again from its start.
        screen.reports.clear();
        screen.host->playOrPause();
        QTRY_VERIFY_WITH_TIMEOUT(screen.playedOnFromTheStart(), waitMs);
    }

    void stopsAndReopens()
    {
        ScreenSide screen;
        screen.play(m_clipUrl);
        QTRY_VERIFY_WITH_TIMEOUT(screen.anyReport([](const auto &r) { return r.playing; }), waitMs);
        VideoViewState *view = screen.host->view();
        // Stop and play: the same view and player play the same address again from its start,
        // without a rebuild, and go on from there.
        QTRY_VERIFY_WITH_TIMEOUT(screen.last().position > 2s, waitMs);
        screen.reports.clear();
        screen.host->stopAndPlay();
        QCOMPARE(screen.host->view(), view);
        QTRY_VERIFY_WITH_TIMEOUT(screen.playedOnFromTheStart(), waitMs);

        // A rebuild with the address the player holds does not restart it: playing on, it passes
        // half a second beyond where it was, and no report on the way goes back to the start.
        QTRY_VERIFY_WITH_TIMEOUT(screen.last().position > 1s, waitMs);
        const auto rebuiltAt = screen.last().position;
        screen.reports.clear();
        screen.host->setStreamAddress(m_clipUrl);
        QTRY_VERIFY_WITH_TIMEOUT(screen.anyReport([&](const auto &r) { return r.position > rebuiltAt + 500ms; }), waitMs);
        QVERIFY(!screen.anyReport([](const auto &r) { return r.position <= 1s; }));

        // Missing and back: a new view with a new player, from the start.
        screen.host->setStreamAddress(std::nullopt);
        QVERIFY(!screen.host->view());
        screen.reports.clear();
        screen.play(m_clipUrl);
        QVERIFY(screen.host->view());
        QTRY_VERIFY_WITH_TIMEOUT(screen.anyReport([](const auto &r) { return r.playing && r.position < 2s; }), waitMs);
    }

    void subtitleTracksAndText()
    {
        ScreenSide screen;
        screen.play(m_clipUrl);
        QTRY_COMPARE_WITH_TIMEOUT(screen.subtitles.size(), 3, waitMs);
        VideoViewState *view = screen.host->view();

        QCoro::waitFor(screen.host->selectSubtitleTrack(QStringLiteral("2")));
        QVERIFY(globalSettings().useSubtitle);
        QTRY_COMPARE_WITH_TIMEOUT(view->subtitleText(), QString::fromLatin1(testsupport::secondSubtitleText), waitMs);

        // A loaded text becomes the "custom" track: shown, not offered, and not replaced by
        // the automatic choice that follows the new track list.
        const int before = screen.subtitleAnnouncements;
        QCoro::waitFor(screen.host->setSubtitleText(
            QStringLiteral("1\n00:00:00,000 --> 00:01:00,000\nWords of our own\n")));
        QTRY_COMPARE_WITH_TIMEOUT(view->subtitleText(), QStringLiteral("Words of our own"), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen.subtitleAnnouncements > before, waitMs);
        QCOMPARE(screen.subtitles.size(), 3);
        QTest::qWait(300);   // does not happen: the automatic choice does not replace the text
        QCOMPARE(view->subtitleText(), QStringLiteral("Words of our own"));

        // Off: the one-cue track is selected, nothing shows, and it is not offered either.
        QCoro::waitFor(screen.host->selectSubtitleTrack(QStringLiteral("no")));
        QVERIFY(!globalSettings().useSubtitle);
        QTRY_COMPARE_WITH_TIMEOUT(view->subtitleText(), QString(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(view->player()->state().tracks.subtitle.size() == 6, waitMs);
        QCOMPARE(screen.subtitles.size(), 3);

        // A text of none switches subtitles off.
        QCoro::waitFor(screen.host->setSubtitleText(QStringLiteral("1\n00:00:00,000 --> 00:01:00,000\nAgain\n")));
        QTRY_COMPARE_WITH_TIMEOUT(view->subtitleText(), QStringLiteral("Again"), waitMs);
        QCoro::waitFor(screen.host->setSubtitleText(std::nullopt));
        QTRY_COMPARE_WITH_TIMEOUT(view->subtitleText(), QString(), waitMs);

        // An id the player does not have changes nothing.
        QCoro::waitFor(screen.host->selectSubtitleTrack(QStringLiteral("99")));
        QTest::qWait(200);   // does not happen: no text comes of it
        QCOMPARE(view->subtitleText(), QString());
    }

    void wantedSubtitlesFollowTheTrackList()
    {
        globalSettings().useSubtitle = true;
        ScreenSide screen;
        screen.play(m_clipUrl);
        QTRY_COMPARE_WITH_TIMEOUT(screen.host->view()->subtitleText(),
                                  QString::fromLatin1(testsupport::firstSubtitleText), waitMs);
    }

    void audioTrackAndVolume()
    {
        ScreenSide screen;
        screen.play(m_clipUrl);
        QTRY_COMPARE_WITH_TIMEOUT(screen.audio.size(), 2, waitMs);
        QCoro::waitFor(screen.host->setAudioTrack(QStringLiteral("2")));
        const auto selectedAudio = [&] {
            for (const MediaTrack &t : screen.host->view()->player()->state().tracks.audio) {
                if (t.selected)
                    return t.id;
            }
            return QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(selectedAudio(), QStringLiteral("2"), waitMs);
        // A track the player does not have leaves the selection. The volume asked for after it
        // is reported after what that request changed, so its report marks the end of the wait.
        QCoro::waitFor(screen.host->setAudioTrack(QStringLiteral("7")));
        screen.host->setVolume(40);
        QTRY_VERIFY_WITH_TIMEOUT(screen.anyReport([](const auto &r) { return r.volume == 40.0; }), waitMs);
        QCOMPARE(selectedAudio(), QStringLiteral("2"));
        QCOMPARE(globalSettings().volume, 40.0);
        const auto stored = PreferencesStore::instance().getString(QString::fromLatin1(settingsPreferencesKey));
        QVERIFY(stored && stored->contains(QStringLiteral("\"volume\":40.0")));
    }

    // Playing from the start opens the stream again: the subtitle the viewer chose (downloaded,
    // or one of the stream's own that the automatic choice would not take) and the audio track
    // stay chosen, as a seek to the start keeps them.
    void playingFromTheStartKeepsTheChosenTracks_data()
    {
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<QString>("cue");
        QTest::newRow("downloaded subtitle") << true << QStringLiteral("Words of our own");
        QTest::newRow("the stream's second subtitle") << false << QString::fromLatin1(testsupport::secondSubtitleText);
    }
    void playingFromTheStartKeepsTheChosenTracks()
    {
        QFETCH(bool, downloaded);
        QFETCH(QString, cue);
        ScreenSide screen;
        screen.play(m_clipUrl);
        QTRY_COMPARE_WITH_TIMEOUT(screen.audio.size(), 2, waitMs);
        // The viewer chooses once the film has played a while (the lists come while it is still
        // loading); a track chosen then may hold up this short clip, which libmpv has read to its
        // end, so playback is not asked to go on before the restart.
        QTRY_VERIFY_WITH_TIMEOUT(screen.anyReport([](const auto &r) { return r.playing && r.position > 2s; }), waitMs);
        VideoViewState *view = screen.host->view();
        if (downloaded)
            QCoro::waitFor(screen.host->setSubtitleText(QStringLiteral("1\n00:00:00,000 --> 00:01:00,000\n") + cue + u'\n'));
        else
            QCoro::waitFor(screen.host->selectSubtitleTrack(QStringLiteral("2")));
        QCoro::waitFor(screen.host->setAudioTrack(QStringLiteral("2")));
        QTRY_COMPARE_WITH_TIMEOUT(view->subtitleText(), cue, waitMs);
        const auto selectedAudio = [&] {
            for (const MediaTrack &t : view->player()->state().tracks.audio) {
                if (t.selected)
                    return t.id;
            }
            return QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(selectedAudio(), QStringLiteral("2"), waitMs);

        // By the bar's button (and the menu's entry) and by play after the end alike.
        for (const bool afterTheEnd : {false, true}) {
            if (afterTheEnd) {
                screen.host->seekTo(9500ms);
                QTRY_VERIFY_WITH_TIMEOUT(screen.last().completed, waitMs);
            }
            screen.reports.clear();
            if (afterTheEnd)
                screen.host->playOrPause();
            else
                screen.host->stopAndPlay();
            // The media opened again plays from its start. (The choices reach it after its load:
            // libmpv may then hold up this short clip, read to its end, so it is not asked to go on.)
            QTRY_VERIFY_WITH_TIMEOUT(screen.anyReport([](const auto &r) { return r.playing && r.position < 1s; }), waitMs);
            QTRY_COMPARE_WITH_TIMEOUT(view->subtitleText(), cue, waitMs);
            QTRY_COMPARE_WITH_TIMEOUT(selectedAudio(), QStringLiteral("2"), waitMs);
            QCOMPARE(screen.subtitles.size(), 3);   // a downloaded subtitle is not offered
        }
    }

    void errorsAreReportedOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("not found") << QStringLiteral("/live/jo/secret/404.ts");
        QTest::newRow("closed port") << QStringLiteral("closed");
        QTest::newRow("local file") << QStringLiteral("file");
    }
    void errorsAreReportedOnce()
    {
        QFETCH(QString, address);
        if (address == QLatin1String("closed"))
            address = QStringLiteral("http://127.0.0.1:%1/live/jo/secret/1.ts").arg(testsupport::closedPort());
        else if (address == QLatin1String("file"))
            address = testsupport::mediaClip(testsupport::ClipKind::Matroska).mainPath();
        else
            address = m_server->baseUrl() + address;
        QStringList log;
        capturedLog = &log;
        previousHandler = qInstallMessageHandler(captureMessage);
        ScreenSide screen;
        screen.play(address);
        QTRY_COMPARE_WITH_TIMEOUT(screen.errorReports(), 1, waitMs);
        QTest::qWait(500);   // does not happen: no second error report follows
        qInstallMessageHandler(previousHandler);
        capturedLog = nullptr;
        QCOMPARE(screen.errorReports(), 1);
        // libmpv's own lines name the address; the password never reaches the console.
        QVERIFY(!log.isEmpty());
        for (const QString &line : log)
            QVERIFY2(!line.contains(QLatin1String("secret")), qPrintable(line));
        QVERIFY(!screen.anyReport([](const auto &r) { return r.playing; }));
    }

    void aRemotePlaylistCannotReachLocalFiles()
    {
        const QString local = testsupport::mediaClip(testsupport::ClipKind::Matroska).mainPath();
        m_server->serveBytes(QStringLiteral("/hls/evil.m3u8"),
                             QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile://") + local.toUtf8()
                                 + "\n#EXT-X-ENDLIST\n",
                             "application/vnd.apple.mpegurl");
        ScreenSide screen;
        screen.play(m_server->baseUrl() + QStringLiteral("/hls/evil.m3u8"));
        QTRY_VERIFY_WITH_TIMEOUT(screen.errorReports() == 1 || screen.anyReport([](const auto &r) { return r.playing; }),
                                 waitMs);
        QTest::qWait(500);   // does not happen: it never plays
        QVERIFY(!screen.anyReport([](const auto &r) { return r.playing || r.duration > 0s; }));
    }

    void onlyNetworkAddressesOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8080/live/a/b/1.ts") << true;
        QTest::newRow("https") << QStringLiteral("HTTPS://panel.example/movie/a/b/2.mkv") << true;
        QTest::newRow("rtmp") << QStringLiteral("rtmp://panel.example/live/x") << true;
        QTest::newRow("rtsp") << QStringLiteral("rtsp://panel.example:554/x") << true;
        QTest::newRow("udp multicast") << QStringLiteral("udp://@239.1.1.1:1234") << true;
        QTest::newRow("rtp") << QStringLiteral("rtp://239.1.1.1:5004") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("plain path") << QStringLiteral("/etc/passwd") << false;
        QTest::newRow("no host") << QStringLiteral("http:///x") << false;
        QTest::newRow("memory") << QStringLiteral("memory://text") << false;
        QTest::newRow("edl") << QStringLiteral("edl://%20/etc/passwd") << false;
        QTest::newRow("lavf") << QStringLiteral("lavf://file:/etc/passwd") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void onlyNetworkAddressesOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QCOMPARE(MpvPlayer::isNetworkAddress(address), opens);
    }

    void noOutsideProgramsOrLocalFiles()
    {
        QMap<QString, QString> options;
        for (const auto &[name, value] : MpvPlayer::creationOptions({}))
            options.insert(name, value);
        QCOMPARE(options.value(QStringLiteral("ytdl")), QStringLiteral("no"));
        QCOMPARE(options.value(QStringLiteral("load-scripts")), QStringLiteral("no"));
        QCOMPARE(options.value(QStringLiteral("config")), QStringLiteral("no"));
        const QString lavf = options.value(QStringLiteral("demuxer-lavf-o"));
        QVERIFY(lavf.contains(QStringLiteral("protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto]")));
        QVERIFY(!lavf.contains(QStringLiteral("file")));
    }

    void commandsOfAGoneViewDoNothing()
    {
        ScreenSide screen;
        screen.play(m_clipUrl);
        QTRY_VERIFY_WITH_TIMEOUT(screen.anyReport([](const auto &r) { return r.playing; }), waitMs);
        screen.host->setStreamAddress(std::nullopt);
        const int reports = screen.reports.size();
        screen.host->playOrPause();
        screen.host->restart();
        screen.host->stopAndPlay();
        screen.host->seekTo(1s);
        screen.host->seekToPercent(10);
        screen.host->setVolume(10);
        screen.host->setAspectRatio(VideoAspectRatio::COVER);
        QCoro::waitFor(screen.host->setSubtitleText(QStringLiteral("x")));
        QCoro::waitFor(screen.host->selectSubtitleTrack(QStringLiteral("1")));
        QCoro::waitFor(screen.host->setAudioTrack(QStringLiteral("1")));
        QCoro::waitFor(screen.host->setVideoTrack(QStringLiteral("1")));
        QTest::qWait(300);   // does not happen: none of it reaches a player
        QCOMPARE(screen.reports.size(), reports);
        QCOMPARE(globalSettings().volume, 100.0);
    }
};

TARNOVELLE_TEST(MpvPlaybackTest)
#include "tst_mpv_playback.moc"
