#include "support/screenshot.h"
#include "support/test_registry.h"

#include "catalog/epg_timeline.h"
#include "core/clock.h"
#include "livetv/live_tv_scene.h"
#include "livetv/live_tv_screen_state.h"
#include "shell/navigator.h"
#include "support/await_task.h"
#include "support/fixture_server.h"
#include "support/media_clip.h"
#include "support/player_seams.h"
#include "support/popup_fades.h"
#include "player/mpv_player.h"
#include "views/network_images.h"
#include "views/option_menu_controller.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using namespace testsupport;

namespace {

const QColor background(0x0c, 0x0e, 0x0e);

// The wall clock seen from a zone where it is about midday, so that the day's programmes from
// two hours back to three ahead all lie within one local day whenever the test runs.
class MiddayClock : public Clock {
public:
    MiddayClock() { Clock::install(this); }
    ~MiddayClock() override { Clock::install(nullptr); }
    MiddayClock(const MiddayClock &) = delete;
    MiddayClock &operator=(const MiddayClock &) = delete;

    static QTimeZone zone()
    {
        static const QTimeZone midday((12 - QDateTime::currentDateTimeUtc().time().hour()) * 3600);
        return midday;
    }
    QDateTime now() const override { return QDateTime::currentDateTime().toTimeZone(zone()); }
    QTimeZone timeZone() const override { return zone(); }
};

EpgProgramme programme(const QString &id, int fromMinutes, int minutes, const QString &title, const QString &description)
{
    EpgProgramme p;
    p.id = id;
    p.title = title;
    p.description = description;
    const QDateTime now = QDateTime::currentDateTime().toTimeZone(MiddayClock::zone());
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0), MiddayClock::zone());
    p.start = hour.addSecs(fromMinutes * 60);
    p.stop = p.start.addSecs(minutes * 60);
    return p;
}

// A click in the middle of the named item.
bool click(QuickScene &scene, const char *objectName)
{
    auto *item = scene.root()->findChild<QQuickItem *>(QString::fromLatin1(objectName));
    if (!item || !item->isVisible())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// Whether the named item is drawn at full strength: it and every item it lies in are visible
// and opaque (no fade-in running).
bool drawnWhole(QuickScene &scene, const char *objectName)
{
    auto *item = scene.root()->findChild<QQuickItem *>(QString::fromLatin1(objectName));
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() < 1.0)
            return false;
    }
    return item != nullptr;
}

} // namespace

// The live overlay over a playing channel: the control strip in the preview, the channel
// banner in full screen and the live option menu, rendered into <build>/screenshots.
class LiveOverlayScreenshotsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_cache;

private Q_SLOTS:
    void bannerAndOptionMenu()
    {
        const MediaClip clip = mediaClip(ClipKind::Matroska);
        if (!clip.isValid())
            QSKIP("no test clip (ffmpeg missing)");
        globalSettings() = Settings{};
        const MiddayClock clock;
        FixtureServer server;
        server.serveFile(QStringLiteral("/live/u/p/2.mkv"), clip.mainPath(), "video/x-matroska");
        const QString address = server.baseUrl() + QStringLiteral("/live/u/p/2.mkv");
        const testsupport::ReplacedSeam players(mediaPlayerFactory(), testsupport::mpvPlayers(QStringLiteral("libmpv")));
        PlaylistPtr playlist = livetvtest::activePlaylist(QStringLiteral("L"));

        const CategoryPtr news = livetvtest::channelCategory(10, QStringLiteral("Sport"), 3);
        std::vector<ChannelPtr> channels;
        const QStringList names = {"Alpha News", "Beta Sport", "Gamma Kids"};
        for (int i = 0; i < names.size(); ++i)
            channels.push_back(std::make_shared<Channel>("L", i + 1, names[i], address, std::nullopt, 10,
                                                         std::nullopt, 100 + i, QStringLiteral("e%1").arg(i + 1), 0, 2));
        const EpgProgrammeList programmes{
            programme("e2", -120, 120, "Morning Match", "The early game."),
            programme("e2", 0, 120, "Cup Final", "Both sides meet for the cup in front of a full stadium, "
                                                 "with the build-up, the match and the ceremony."),
            programme("e2", 120, 60, "Highlights", "The goals of the day.")};

        livetvtest::LiveTvScreenUnderTest screen({news}, channels, {playlist}, programmes);
        LiveTvScreenState &state = screen.state;
        PageKeys &keys = screen.keys;
        state.tapChannel(channels[1]);

        QuickScene scene;
        QVERIFY2(screen.show(scene, m_cache.path(), true), qPrintable(scene.error()));
        LiveChannelOverlayState &overlay = *state.preview()->overlay();
        // The player announces the clip's tracks: the menu lists them.
        QVERIFY(scene.waitUntil([&] { return state.preview()->playerHost()->audioTracks()->count() > 1; }, 30000));

        // The pointer over the preview brings the strip.
        overlay.pointerEntered();
        // Once the screen's and the strip's fade-in have ended (the clip plays on: the picture
        // never stands still).
        QVERIFY(scene.waitUntil([&] { return drawnWhole(scene, "liveControlStrip"); }, 30000));
        const QRect previewArea(scene.window().width() / 2, 0, scene.window().width() / 2, 340);
        const QImage strip = scene.grabWhen("live-tv-preview-strip", [&](const QImage &shot) {
            return countNotBackground(shot, Qt::black, previewArea, 30) > 20000;
        });
        QVERIFY(overlay.stripShown());
        QVERIFY(overlay.controlsShown());
        // The strip's full-screen button fills the screen with the picture, inside the window.
        QList<bool> window;
        state.preview()->setWindowFullScreenOperation([&window](bool on) { window << on; });
        QVERIFY(click(scene, "stripFullScreenButton"));
        QTRY_VERIFY_WITH_TIMEOUT(state.fullScreen(), 30000);
        QVERIFY(!state.preview()->windowFullScreen());
        // The banner's back arrow comes back.
        // The scene's animation driver steps the slide by whole frames, and a busy machine
        // draws few of them: the 400 ms slide can take many seconds of wall time here.
        QTRY_VERIFY_WITH_TIMEOUT(overlay.banner()->slide() >= 1.0, 30000);
        QVERIFY(click(scene, "bannerBackButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!state.fullScreen(), 30000);
        QCOMPARE(window, (QList<bool>{false, false}));   // the window stays as it was
        overlay.pointerLeft();

        state.setFullScreen(true);
        QVERIFY(overlay.bannerShown());
        QVERIFY(overlay.controlsShown());
        QCOMPARE(overlay.banner()->programmeLine().endsWith(QStringLiteral("  Cup Final")), true);
        const QRect panelArea(0, scene.window().height() - 200, scene.window().width(), 200);
        const QImage banner = scene.grabWhen("live-tv-full-screen-banner", [&](const QImage &shot) {
            // The banner in place (its nearly opaque panel at the bottom), the video above it.
            return overlay.banner()->slide() >= 1.0 && countPixels(shot, background, panelArea, 24) > 30000
                   && countNotBackground(shot, Qt::black, QRect(0, 0, shot.width(), 300), 30) > 50000;
        });
        QVERIFY(overlay.banner()->slide() >= 1.0);
        // Channel name, programme line and description are drawn in white on the panel.
        QVERIFY(countPixels(banner, Qt::white, panelArea, 40) > 1500);

        QVERIFY(QCoro::waitFor(keys.send(KeySlot::LongSelect)));
        OptionMenuController &menu = OptionMenuController::instance();
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.title(), QStringLiteral("Beta Sport"));
        QCOMPARE(menu.labels(), (QStringList{"Add to favorites", "Select audio track", "Select subtitle track",
                                             "Resize video", "Exit fullscreen", "Back"}));
        const QImage menuShot = scene.grabWhen("live-tv-overlay-option-menu", [&](const QImage &shot) {
            return overlay.banner()->slide() <= 0.0 && countPixels(shot, Qt::white, QRect(), 40) > 3000;
        });
        QVERIFY(countPixels(menuShot, Qt::white, QRect(), 40) > 3000);
        menu.close();
        QVERIFY(scene.waitUntil([&] { return testsupport::popupFadesSettled(*scene.root()); }, 30000));

        // The banner again (the X server's pointer over the picture may have brought it already),
        // one programme back, and Enter opens it to replay.
        if (!overlay.controlsShown())
            QVERIFY(QCoro::waitFor(keys.send(KeySlot::Select)));
        QVERIFY(overlay.controlsShown());
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Left)));
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Select)));
        QVERIFY(overlay.detailsOpen());
        QCOMPARE(overlay.details()->playLabel(), QStringLiteral("Replay"));
        const QImage details = scene.grabWhen("live-tv-full-screen-details", [&](const QImage &shot) {
            return overlay.banner()->slide() <= 0.0 && countPixels(shot, Qt::white, QRect(), 40) > 1500;
        });
        QVERIFY(countPixels(details, Qt::white, QRect(), 40) > 1500);
        QCOMPARE(QCoro::waitFor(keys.back()), BackAnswer::Stay);
        QVERIFY(!overlay.detailsOpen());
    }
};

TARNOVELLE_TEST(LiveOverlayScreenshotsTest)
#include "tst_live_overlay_screenshots.moc"
