#include "support/test_registry.h"

#include "subtitle_service_fixture.h"

#include "catalog/catalog_store_writes.h"
#include "player/mpv_player.h"
#include "player/player_screen_state.h"
#include "player/video_surface.h"
#include "shell/route_arguments.h"
#include "support/fixture_server.h"
#include "support/media_clip.h"
#include "support/player_seams.h"
#include "support/screen_harness.h"
#include "support/screenshot.h"
#include "support/temp_store.h"
#include "views/network_images.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace tarnovelle;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

constexpr int waitMs = 20000;

QString screenshotPath(const QString &name)
{
    const QString dir = QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

bool isBlack(QColor c)
{
    return c.red() < 16 && c.green() < 16 && c.blue() < 16;
}

// How many of the sampled pixels of the area are not black.
int litSamples(const QImage &image, QRect area)
{
    int lit = 0;
    for (int y = area.top(); y < area.bottom(); y += 10)
        for (int x = area.left(); x < area.right(); x += 10)
            lit += isBlack(image.pixelColor(x, y)) ? 0 : 1;
    return lit;
}

// How many of the pixels sampled every other one of the area differ clearly in lightness
// between the two pictures.
int changedSamples(const QImage &image, const QImage &before, QRect area)
{
    int changed = 0;
    for (int y = area.top(); y < area.bottom(); y += 2)
        for (int x = area.left(); x < area.right(); x += 2)
            changed += std::abs(image.pixelColor(x, y).lightness() - before.pixelColor(x, y).lightness()) > 60 ? 1 : 0;
    return changed;
}

} // namespace

// The player page drawn in a real window over libmpv: a stored movie resumes, seeks back, gets
// a subtitle from the service on loopback through the panel, and its progress reaches the
// database when the viewer leaves. Saves screenshots of the controls and the panel.
class PlayerScreenViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void playsSeeksTakesASubtitleAndSaves()
    {
        testsupport::TempStore store;
        globalSettings() = Settings{};
        const testsupport::MediaClip clip = testsupport::mediaClip(testsupport::ClipKind::Matroska);
        QVERIFY(clip.isValid());
        testsupport::FixtureServer media;
        media.serveFile(QStringLiteral("/movie/u/p/5.mkv"), clip.mainPath(), "video/x-matroska");
        playertest::SubtitleServiceFixture service;
        service.searchResults(json::array({playertest::SubtitleServiceFixture::result("movie", 2019, 3, "sd9", "a-film")}));
        service.titlePage(QStringLiteral("/subtitle/sd9/a-film"), {{"english", {{"webdl", {{"subs", {{{"link", "9.zip"}}}}}}}}});
        service.archive(QStringLiteral("/subtitle/9.zip"),
                        playertest::makeZip({{"a.srt", "1\n00:00:00,000 --> 00:00:30,000\nFrom the service\n"}}));

        const testsupport::ReplacedSeam players(mediaPlayerFactory(), testsupport::mpvPlayers(QStringLiteral("libmpv")));

        Account account = initAccount(QStringLiteral("L1"));
        account.status = AccountStatus::OK;
        PlaylistPtr playlist = initPlaylist(account);
        auto movie = std::make_shared<Movie>(QStringLiteral("L1"), 5, QStringLiteral("A Film"),
                                             media.baseUrl() + QStringLiteral("/movie/u/p/5.mkv"), std::nullopt, 1, 0);
        movie->continueToWatch = 0.42;
        movie->releaseDate = QStringLiteral("2019-05-03");
        testsupport::awaitTask(store.store().saveAccount({.playlist = playlist}));
        auto category = std::make_shared<Category>();
        category->list_id = QStringLiteral("L1");
        category->category_id = 1;
        category->category_name = QStringLiteral("Films");
        testsupport::awaitTask(store.store().saveCategories({.categories = {category}, .playlist = playlist, .type = ContentType::vods}));
        const std::vector<MoviePtr> stored{movie};
        testsupport::awaitTask(saveCatalogItemsOf(store.store(), stored, playlist));
        QCOMPARE(store.count("vods"), 1);
        auto continueWatching = std::make_shared<Category>();
        continueWatching->category_id = kContinueWatchingCategoryId;

        testsupport::ScreenHarness harness;
        harness.store = &store.store();
        PageKeys &keys = harness.keys;
        harness.navigator.push(QStringLiteral("/"));
        harness.navigator.push(QStringLiteral("/movie/play"),
                               {{QStringLiteral("stream"), routeValue(movie)},
                                {QStringLiteral("playlist"), routeValue(playlist)},
                                {QStringLiteral("continueToWatch"), QVariant::fromValue(continueWatching)}});
        auto state = std::make_unique<PlayerScreenState>(harness.context());
        state->start();

        QQuickView window;
        window.engine()->addImportPath(QStringLiteral("qrc:/"));
        installViewSupport(*window.engine());
        window.setInitialProperties({{QStringLiteral("state"), QVariant::fromValue(state.get())}});
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setSource(QUrl(QStringLiteral("qrc:/Tarnovelle/Player/PlayerScreen.qml")));
        QVERIFY2(window.status() == QQuickView::Ready, qPrintable(window.errors().value(0).toString()));
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Plays from the stored point: 42 % of 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(state->started(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window.rootObject()->findChild<VideoSurface *>(), waitMs);
        auto *surface = window.rootObject()->findChild<VideoSurface *>();
        QTRY_VERIFY_WITH_TIMEOUT(surface->frameShown(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(state->resumed() && state->positionMs() >= 4000, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(state->playPauseProgress() == 1.0, waitMs);

        // Paused with the controls shown, for the picture.
        QVERIFY(testsupport::awaitTask(keys.send(KeySlot::Select)));
        QTRY_VERIFY_WITH_TIMEOUT(state->playPauseProgress() == 0.0, waitMs);
        state->showControls();
        auto *bar = window.rootObject()->findChild<QQuickItem *>(QStringLiteral("controlsBar"));
        QVERIFY(bar);
        // The controls fade in; a busy machine draws the fade late.
        QTRY_VERIFY_WITH_TIMEOUT(bar->opacity() == 1.0, waitMs);
        const QImage controls = window.grabWindow();
        QVERIFY(controls.save(screenshotPath(QStringLiteral("player-screen-controls.png"))));
        QVERIFY(litSamples(controls, QRect(controls.width() / 4, controls.height() / 4, controls.width() / 2,
                                           controls.height() / 4)) > 100);
        QVERIFY(bar->opacity() > 0.9);

        // Hidden, the controls leave a small pause sign in the corner, over the paused picture
        // that showed there before.
        auto *pauseSign = window.rootObject()->findChild<QQuickItem *>(QStringLiteral("pauseSign"));
        QVERIFY(pauseSign);
        const QRect signArea = pauseSign->mapRectToScene(QRectF(0, 0, pauseSign->width(), pauseSign->height())).toRect();
        QCOMPARE(testsupport::awaitTask(keys.back()), BackAnswer::Stay);
        QTRY_VERIFY_WITH_TIMEOUT(bar->opacity() == 0.0 && pauseSign->opacity() == 1.0, waitMs);
        // Most of the round sign's box: the circle takes 78 % of it.
        const int signSamples = signArea.width() * signArea.height() / 4 * 6 / 10;
        const auto signShown = [&](const QImage &shot) { return changedSamples(shot, controls, signArea) > signSamples; };
        const QImage paused = testsupport::grabWindowWhen(window, signShown, waitMs);
        QVERIFY(paused.save(screenshotPath(QStringLiteral("player-paused-controls-hidden.png"))));
        QVERIFY2(signShown(paused), qPrintable(QStringLiteral("%1 of %2").arg(changedSamples(paused, controls, signArea)).arg(signSamples)));
        state->showControls();
        QTRY_VERIFY_WITH_TIMEOUT(pauseSign->opacity() == 0.0, waitMs);

        // Left seeks back 30 s, kept at the start, once, 900 ms later.
        const qint64 before = state->positionMs();
        QVERIFY(before >= 4000);
        QVERIFY(testsupport::awaitTask(keys.send(KeySlot::Left)));
        QCOMPARE(state->pendingPosition(), TimeSpan(0s));
        QTRY_VERIFY2_WITH_TIMEOUT(!state->seeking() && state->positionMs() < 1500, qPrintable(QStringLiteral("%1 %2 %3").arg(state->seeking()).arg(state->positionMs()).arg(before)), waitMs);

        // The subtitle panel: its languages after the stream's tracks; English from the service.
        state->showSubtitlePanel();
        SubtitlePanelState *panel = state->subtitlePanel();
        QTRY_VERIFY_WITH_TIMEOUT(panel->rowCount() > 59, waitMs);
        const int english = panel->rowCount() - 59 + int(panel->languages().indexOf(QStringLiteral("English")));
        QCOMPARE(panel->rowText(english), QStringLiteral("English"));
        for (int i = 0; i < english; ++i)
            QVERIFY(testsupport::awaitTask(keys.send(KeySlot::Down)));
        QCOMPARE(panel->focusedRow(), english);
        // The focused row is white on the panel's dark surface, in the right third. The panel
        // slides and fades in and its list scrolls to that row: a busy machine draws them late,
        // so the picture is taken once the row's white box (far more than its letters) shows.
        const auto whiteInRightThird = [](const QImage &shot) {
            int white = 0;
            for (int y = 0; y < shot.height(); y += 4)
                for (int x = shot.width() * 2 / 3 + 20; x < shot.width() - 20; x += 8)
                    white += shot.pixelColor(x, y).lightness() > 245 ? 1 : 0;
            return white;
        };
        auto *panelView = window.rootObject()->findChild<QQuickItem *>(QStringLiteral("subtitlePanel"));
        QVERIFY(panelView);
        QTRY_VERIFY_WITH_TIMEOUT(panelView->opacity() == 1.0 && panelView->x() + panelView->width() == window.width(), waitMs);
        const QImage panelShot =
            testsupport::grabWindowWhen(window, [&](const QImage &shot) { return whiteInRightThird(shot) > 300; }, waitMs);
        QVERIFY(panelShot.save(screenshotPath(QStringLiteral("player-subtitle-panel.png"))));
        const int white = whiteInRightThird(panelShot);
        QVERIFY2(white > 300, qPrintable(QString::number(white)));
        QVERIFY(testsupport::awaitTask(keys.send(KeySlot::Select)));
        QTRY_VERIFY_WITH_TIMEOUT(!state->subtitlePanelVisible(), waitMs);
        QCOMPARE(playlist->preferences.m.sl, QStringLiteral("English"));
        QCOMPARE(service.downloadPaths(), QStringList{QStringLiteral("/subtitle/9.zip")});
        QVERIFY(testsupport::awaitTask(keys.send(KeySlot::Select)));   // play on
        QTRY_COMPARE_WITH_TIMEOUT(state->playerHost()->view()->subtitleText(), QStringLiteral("From the service"), waitMs);

        // While the controls show, the subtitle stands above them, drawn over their shade; once
        // they hide it returns to the bottom.
        auto *subtitle = window.rootObject()->findChild<QQuickItem *>(QStringLiteral("subtitleText"));
        auto *title = bar->findChild<QQuickItem *>(QStringLiteral("title"));
        QVERIFY(subtitle && title);
        const auto subtitleBottom = [subtitle] { return subtitle->mapToScene(QPointF(0, subtitle->height())).y(); };
        state->showControls();
        QTRY_VERIFY_WITH_TIMEOUT(bar->opacity() == 1.0, waitMs);
        QTRY_VERIFY2(subtitleBottom() <= title->mapToScene(QPointF(0, 0)).y(),
                     qPrintable(QStringLiteral("%1 %2").arg(subtitleBottom()).arg(title->mapToScene(QPointF(0, 0)).y())));
        QVERIFY(subtitle->parentItem()->z() > bar->parentItem()->z());
        QVERIFY(window.grabWindow().save(screenshotPath(QStringLiteral("player-subtitle-over-controls.png"))));
        // While they fade out it stays above them, and returns to the bottom once they have gone.
        const qreal titleTop = title->mapToScene(QPointF(0, 0)).y();
        QCOMPARE(testsupport::awaitTask(keys.back()), BackAnswer::Stay);   // hides the controls
        QVERIFY(bar->opacity() > 0);
        while (bar->opacity() > 0) {
            QVERIFY2(subtitleBottom() <= titleTop, qPrintable(QStringLiteral("%1 %2 at %3").arg(subtitleBottom()).arg(titleTop).arg(bar->opacity())));
            QTest::qWait(10);   // the next frame of the fade
        }
        QTRY_VERIFY(subtitleBottom() >= window.height() - 30);

        // Play from the start (the bar's second button) opens the stream again at its start,
        // the downloaded subtitle and the chosen audio track still on.
        QTRY_VERIFY_WITH_TIMEOUT(state->positionMs() >= 2000, waitMs);
        QCoro::waitFor(state->playerHost()->setAudioTrack(QStringLiteral("2")));
        VideoViewState *view = state->playerHost()->view();
        const auto selectedAudio = [view] {
            for (const MediaTrack &t : view->player()->state().tracks.audio) {
                if (t.selected)
                    return t.id;
            }
            return QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(selectedAudio(), QStringLiteral("2"), waitMs);
        bool backAtStart = false;
        connect(state->playerHost(), &PlayerHost::stateReported, state.get(),
                [&backAtStart](const PlayerStateReport &report) { backAtStart = backAtStart || report.position < 1s; });
        state->pressButton(PlayerBar::StopAndPlay);
        QTRY_VERIFY_WITH_TIMEOUT(backAtStart, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(state->positionMs() >= 1500 && state->playPauseProgress() == 1.0, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(view->subtitleText(), QStringLiteral("From the service"), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(selectedAudio(), QStringLiteral("2"), waitMs);
        QCOMPARE(state->playerHost()->view(), view);

        // Leaving stores the shown fraction in the database.
        QTRY_VERIFY_WITH_TIMEOUT(state->positionMs() >= 2000, waitMs);
        state->finishPlayback();
        QTRY_COMPARE_WITH_TIMEOUT(harness.navigator.depth(), 1, waitMs);
        waitForWatchProgressSaves(10s);
        const DbRows rows = store.query("SELECT * FROM vods");
        QCOMPARE(rows.size(), std::size_t(1));
        const double saved = rows.front()["continueToWatch"].get<double>();
        QVERIFY2(saved >= 0.2 && saved < 0.9, qPrintable(QString::number(saved)));
        QCOMPARE(saved, movie->continueToWatch);
    }

    // A stream whose server answers 404, or whose port refuses, says so beside its retry, and
    // Enter asks for it again. A stored volume other than the default is applied as the stream
    // opens and may be reported after the failure: that report leaves the error standing.
    void aFailedStreamSaysSoAndEnterRetries_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<double>("storedVolume");
        QTest::newRow("404, default volume") << false << Settings{}.volume;
        QTest::newRow("404, stored volume") << false << 40.0;
        QTest::newRow("refused, stored volume") << true << 40.0;
    }
    void aFailedStreamSaysSoAndEnterRetries()
    {
        QFETCH(bool, refused);
        QFETCH(double, storedVolume);
        testsupport::TempStore store;
        globalSettings() = Settings{};
        globalSettings().volume = storedVolume;
        testsupport::FixtureServer media;   // no routes: every address is answered 404
        const QString address = refused ? QStringLiteral("http://127.0.0.1:%1").arg(testsupport::closedPort())
                                        : media.baseUrl();
        const testsupport::ReplacedSeam players(mediaPlayerFactory(), testsupport::mpvPlayers(QStringLiteral("libmpv")));
        Account account = initAccount(QStringLiteral("L1"));
        account.status = AccountStatus::OK;
        PlaylistPtr playlist = initPlaylist(account);
        auto movie = std::make_shared<Movie>(QStringLiteral("L1"), 5, QStringLiteral("A Film"),
                                             address + QStringLiteral("/movie/u/p/5.mkv"), std::nullopt, 1, 0);
        testsupport::ScreenHarness harness;
        harness.store = &store.store();
        harness.navigator.push(QStringLiteral("/"));
        harness.navigator.push(QStringLiteral("/movie/play"),
                               {{QStringLiteral("stream"), routeValue(movie)}, {QStringLiteral("playlist"), routeValue(playlist)}});
        auto state = std::make_unique<PlayerScreenState>(harness.context());
        int failures = 0;
        connect(state->playerHost(), &PlayerHost::stateReported, state.get(),
                [&failures](const PlayerStateReport &report) { failures += report.errorSeen ? 1 : 0; });
        state->start();

        QQuickView window;
        window.engine()->addImportPath(QStringLiteral("qrc:/"));
        installViewSupport(*window.engine());
        window.setInitialProperties({{QStringLiteral("state"), QVariant::fromValue(state.get())}});
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setSource(QUrl(QStringLiteral("qrc:/Tarnovelle/Player/PlayerScreen.qml")));
        QVERIFY2(window.status() == QQuickView::Ready, qPrintable(window.errors().value(0).toString()));
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTRY_COMPARE_WITH_TIMEOUT(failures, 1, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(state->volume(), storedVolume, waitMs);
        QTest::qWait(300);   // does not happen: a later report takes the error back
        QVERIFY(state->errorShown());
        QCOMPARE(state->bar()->buttons(), (QList<PlayerBar::Button>{PlayerBar::Close, PlayerBar::Retry}));
        auto *text = window.rootObject()->findChild<QQuickItem *>(QStringLiteral("errorText"));
        QVERIFY(text);
        QTRY_VERIFY_WITH_TIMEOUT(text->isVisible(), waitMs);
        QCOMPARE(text->property("text").toString(), QStringLiteral("The stream could not be played."));
        auto *bar = window.rootObject()->findChild<QQuickItem *>(QStringLiteral("controlsBar"));
        QVERIFY(bar);
        QTRY_VERIFY_WITH_TIMEOUT(bar->opacity() == 1.0, waitMs);
        const QRect textArea = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).toRect();
        const QImage failed = testsupport::grabWindowWhen(
            window, [&](const QImage &shot) { return litSamples(shot, textArea) > 3; }, waitMs);
        QVERIFY(failed.save(screenshotPath(QStringLiteral("player-stream-failed.png"))));
        QVERIFY(litSamples(failed, textArea) > 3);

        // Enter opens the stream again, which fails again and says so again.
        const qsizetype asked = media.requests().size();
        QCOMPARE(asked > 0, !refused);
        QVERIFY(testsupport::awaitTask(harness.keys.send(KeySlot::Select)));
        QTRY_COMPARE_WITH_TIMEOUT(failures, 2, waitMs);
        if (!refused)
            QVERIFY(media.requests().size() > asked);
        QTRY_VERIFY_WITH_TIMEOUT(state->errorShown(), waitMs);
        QTest::qWait(300);   // does not happen: a later report takes the error back
        QVERIFY(state->errorShown());
    }
};

TARNOVELLE_TEST(PlayerScreenViewTest)

#include "tst_player_screen_view.moc"
