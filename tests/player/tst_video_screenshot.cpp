#include "support/test_registry.h"

#include "player_harness.h"
#include "support/fixture_server.h"
#include "support/media_clip.h"
#include "support/player_seams.h"
#include "support/screenshot.h"

#include "catalog/preferences_store.h"
#include "catalog/settings.h"
#include "player/mpv_player.h"
#include "player/video_surface.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

using namespace tarnovelle;
using namespace std::chrono_literals;

namespace {

constexpr int waitMs = 20000;

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
}

// Whether every sampled pixel of the row is black.
bool rowIsBlack(const QImage &image, int y)
{
    for (int x = 5; x < image.width(); x += 20) {
        if (!isBlack(image.pixel(x, y)))
            return false;
    }
    return true;
}

QString screenshotPath(const QString &name)
{
    const QString dir = QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

// The video view drawn in a real window: libmpv's picture through the render API, our
// subtitles above it, and the picture modes. Saves what it sees as PNGs in the build folder.
class VideoScreenshotTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefs;
    std::unique_ptr<testsupport::FixtureServer> m_server;
    std::unique_ptr<playertest::ScreenSide> m_screen;
    std::unique_ptr<QQuickView> m_window;

    // libmpv draws the paused frame in its new form in its own time, late on a busy machine:
    // the picture is taken once it shows what the test checks.
    QImage grab(const std::function<bool(const QImage &)> &ready)
    {
        return testsupport::grabWindowWhen(*m_window, ready, waitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        PreferencesStore::useFile(m_prefs.filePath(QStringLiteral("prefs.ini")));
        globalSettings() = Settings{};
        globalSettings().useSubtitle = true;
        globalSettings().subtitleTextSizeScale = 100;
        const testsupport::MediaClip clip = testsupport::mediaClip(testsupport::ClipKind::Matroska);
        QVERIFY(clip.isValid());
        m_server = std::make_unique<testsupport::FixtureServer>();
        m_server->serveFile(QStringLiteral("/movie/a/b/1.mkv"), clip.mainPath(), "video/x-matroska");
        m_server->serveFile(QStringLiteral("/movie/a/b/2.mkv"), clip.mainPath(), "video/x-matroska");
        mediaPlayerFactory() = testsupport::mpvPlayers(QStringLiteral("libmpv"));

        m_screen = std::make_unique<playertest::ScreenSide>();
        m_screen->host->setStreamAddress(m_server->baseUrl() + QStringLiteral("/movie/a/b/1.mkv"));
        m_window = std::make_unique<QQuickView>();
        m_window->engine()->addImportPath(QStringLiteral("qrc:/"));
        m_window->setInitialProperties({{QStringLiteral("host"), QVariant::fromValue(m_screen->host.get())}});
        m_window->setResizeMode(QQuickView::SizeRootObjectToView);
        m_window->setSource(QUrl(QStringLiteral("qrc:/Tarnovelle/Player/PlayerHostView.qml")));
        QVERIFY2(m_window->status() == QQuickView::Ready, qPrintable(m_window->errors().value(0).toString()));
        m_window->resize(800, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        auto *surface = m_window->rootObject()->findChild<VideoSurface *>();
        QVERIFY(surface);
        QTRY_VERIFY_WITH_TIMEOUT(surface->frameShown(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->reports.isEmpty() && m_screen->last().position > 1s, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->host->view()->subtitleText(),
                                  QString::fromLatin1(testsupport::firstSubtitleText), waitMs);
        m_screen->host->playOrPause();
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->last().playing, waitMs);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_screen.reset();
    }

    void videoWithSubtitles()
    {
        // Picture in the middle, the veil gone; the subtitle's dark background band sits just
        // above the bottom padding.
        const auto bandOf = [](const QImage &image) {
            const double scale = image.width() / 800.0;
            return image.pixel(image.width() / 2 - int(150 * scale), image.height() - int(40 * scale));
        };
        const auto middleShown = [](const QImage &image) { return !isBlack(image.pixel(image.width() / 2, image.height() / 2)); };
        const QImage image = grab([&](const QImage &image) { return middleShown(image) && qRed(bandOf(image)) < 140; });
        QVERIFY(image.save(screenshotPath(QStringLiteral("video_subtitles.png"))));
        QVERIFY(middleShown(image));
        QVERIFY(!m_screen->host->view()->bufferingShown());
        const QRgb band = bandOf(image);
        QVERIFY2(qRed(band) < 140, qPrintable(QString::number(band, 16)));
    }

    void containShowsBarsCoverNone()
    {
        // 800 x 600 surface, 16:9 frame: contain leaves 75 px bars above and below.
        const double scale = m_window->grabWindow().width() / 800.0;
        const auto contained = [&](const QImage &image) {
            return rowIsBlack(image, int(20 * scale)) && !rowIsBlack(image, int(300 * scale));
        };
        const auto topCovered = [&](const QImage &image) { return !rowIsBlack(image, int(20 * scale)); };
        m_screen->host->setAspectRatio(VideoAspectRatio::AUTO);
        const QImage contain = grab(contained);
        QVERIFY(contain.save(screenshotPath(QStringLiteral("picture_contain.png"))));
        QVERIFY(rowIsBlack(contain, int(20 * scale)));
        QVERIFY(!rowIsBlack(contain, int(300 * scale)));

        m_screen->host->setAspectRatio(VideoAspectRatio::COVER);
        const QImage cover = grab(topCovered);
        QVERIFY(cover.save(screenshotPath(QStringLiteral("picture_cover.png"))));
        QVERIFY(!rowIsBlack(cover, int(20 * scale)));

        // Fit height first goes back to the contained picture, so that its own drawing shows.
        m_screen->host->setAspectRatio(VideoAspectRatio::AUTO);
        QVERIFY(contained(grab(contained)));
        m_screen->host->setAspectRatio(VideoAspectRatio::FIT_HEIGHT);
        const QImage fitHeight = grab(topCovered);
        QVERIFY(fitHeight.save(screenshotPath(QStringLiteral("picture_fit_height.png"))));
        QVERIFY(!rowIsBlack(fitHeight, int(20 * scale)));

        // A square frame in a wider surface: bars at the sides, none above.
        const auto square11 = [&](const QImage &image) {
            return isBlack(image.pixel(int(20 * scale), int(300 * scale))) && !isBlack(image.pixel(image.width() / 2, int(20 * scale)));
        };
        m_screen->host->setAspectRatio(VideoAspectRatio::R_1_1);
        const QImage square = grab(square11);
        QVERIFY(square.save(screenshotPath(QStringLiteral("picture_1_1.png"))));
        QVERIFY(isBlack(square.pixel(int(20 * scale), int(300 * scale))));
        QVERIFY(!isBlack(square.pixel(square.width() / 2, int(20 * scale))));
    }

    // A load starts at once but waits for a render context before its video is set up: a
    // player whose picture is never drawn reads its stream, does not play it, and goes at once.
    void aLoadWithoutAPictureWaitsAndItsPlayerGoesAtOnce()
    {
        QSignalSpy requests(m_server.get(), &testsupport::FixtureServer::requestReceived);
        auto player = std::make_unique<MpvPlayer>(MpvOutputs{QStringLiteral("libmpv"), QStringLiteral("null")});
        QSignalSpy playing(player.get(), &MediaPlayer::playingChanged);
        player->open(m_server->baseUrl() + QStringLiteral("/movie/a/b/2.mkv"));
        QVERIFY(requests.wait(waitMs));
        QTest::qWait(500);   // does not happen: the stream is read, yet it never plays
        QCOMPARE(playing.count(), 0);
        QVERIFY(!player->state().playing);
        player.reset();
    }

    // Every load of a media with subtitle tracks in one player waits for the subtitle choice,
    // not only its first. The interface thread is kept busy as each load begins, as a busy
    // program's is: a load that went on without the choice got it once libmpv had picked its
    // tracks, and libmpv then read the stream again from its start to find the subtitle's
    // packets (a Matroska stream already read to its end stalled there). So each load reads
    // its stream once and plays on with the chosen subtitle.
    void everyLoadWithSubtitleTracksIsHeldForTheChoice()
    {
        playertest::ScreenSide side;
        const auto address = [this](int load) {
            return m_server->baseUrl() + QStringLiteral("/movie/a/b/%1.mkv").arg(load % 2 + 1);
        };
        side.host->setStreamAddress(address(0));
        QQuickView window;
        window.engine()->addImportPath(QStringLiteral("qrc:/"));
        window.setInitialProperties({{QStringLiteral("host"), QVariant::fromValue(side.host.get())}});
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setSource(QUrl(QStringLiteral("qrc:/Tarnovelle/Player/PlayerHostView.qml")));
        QVERIFY2(window.status() == QQuickView::Ready, qPrintable(window.errors().value(0).toString()));
        window.resize(320, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Played on: a report from its start, then one past its first second and a half.
        const auto playedOn = [&side] {
            const auto start = std::find_if(side.reports.cbegin(), side.reports.cend(),
                                            [](const PlayerStateReport &r) { return r.position < 500ms; });
            return start != side.reports.cend() && std::any_of(start, side.reports.cend(), [](const PlayerStateReport &r) {
                return r.position > 1500ms;
            });
        };
        for (int load = 0; load < 6; ++load) {
            QSignalSpy requests(m_server.get(), &testsupport::FixtureServer::requestReceived);
            if (load > 0) {
                side.reports.clear();
                side.host->setStreamAddress(address(load));
                QThread::msleep(300);   // the input: the interface thread is busy as the load begins
            }
            const QString name = QStringLiteral("load %1").arg(load + 1);
            QTRY_VERIFY2_WITH_TIMEOUT(playedOn(), qPrintable(name + QStringLiteral(" stalled")), waitMs);
            QTRY_COMPARE_WITH_TIMEOUT(side.host->view()->subtitleText(),
                                      QString::fromLatin1(testsupport::firstSubtitleText), waitMs);
            if (load > 0)
                QVERIFY2(requests.count() == 1, qPrintable(name + QStringLiteral(": stream read %1 times").arg(requests.count())));
        }
    }

    // Last: it leaves the view on another address.
    void aNewAddressAnnouncesItsFirstPictureInTheSameSurface()
    {
        auto *surface = m_window->rootObject()->findChild<VideoSurface *>();
        QVERIFY(surface);
        QObject *player = surface->player();
        QSignalSpy pictures(surface, &VideoSurface::frameRendered);
        // Paused on the first address: no new picture, so nothing is announced.
        QTest::qWait(300);   // does not happen
        QCOMPARE(pictures.count(), 0);
        const qint64 switched = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
        m_screen->host->setStreamAddress(m_server->baseUrl() + QStringLiteral("/movie/a/b/2.mkv"));
        QVERIFY(pictures.wait(waitMs));
        QVERIFY(pictures.first().first().toLongLong() >= switched);
        QCOMPARE(surface->player(), player);
        QVERIFY(surface->frameShown());
        // Once per media: the frames that follow are not announced.
        QSignalSpy swaps(m_window.get(), &QQuickWindow::frameSwapped);
        QTRY_VERIFY_WITH_TIMEOUT(swaps.count() >= 10, waitMs);
        QCOMPARE(pictures.count(), 1);
        QVERIFY(!isBlack(m_window->grabWindow().pixel(m_window->width() / 2, m_window->height() / 2)));
    }
};

TARNOVELLE_TEST(VideoScreenshotTest)
#include "tst_video_screenshot.moc"
