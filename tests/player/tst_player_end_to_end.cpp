#include "support/test_registry.h"

#include "catalog/catalog_store_writes.h"
#include "catalog/series_info.h"
#include "catalog/settings.h"
#include "player/mpv_player.h"
#include "player/player_screen_state.h"
#include "player/register_player_screens.h"
#include "shell/app_wiring.h"
#include "shell/key_navigation_host_state.h"
#include "shell/root_app_state.h"
#include "shell/route_arguments.h"
#include "support/fixture_server.h"
#include "support/media_clip.h"
#include "support/player_seams.h"
#include "support/screenshot.h"
#include "support/temp_store.h"
#include "views/option_menu_controller.h"
#include "views/text_entry_hooks.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace tarnovelle;
using namespace std::chrono_literals;

namespace {

// Generous: ctest runs eight at once on a busy machine, and libmpv plays in real time.
constexpr int waitMs = 60000;

bool hostHasFocus(QQuickWindow *window, Page *page)
{
    for (KeyNavigationHostState *state : window->findChildren<KeyNavigationHostState *>()) {
        if (state->page() != page)
            continue;
        auto *host = qobject_cast<QQuickItem *>(state->parent());
        for (QQuickItem *item = window->activeFocusItem(); host && item; item = item->parentItem()) {
            if (item == host)
                return true;
        }
    }
    return false;
}

// An item of the window by its objectName, searched through the visual tree.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The controls bar has faded in: the viewer clicks what they see.
bool controlsShown(QQuickWindow *window)
{
    const QQuickItem *bar = findItem(window->contentItem(), QStringLiteral("controlsBar"));
    return bar && bar->opacity() == 1.0;
}

} // namespace

// The application window with its real frame, routes and key navigation over a stored
// playlist with one movie, whose clip (and an episode's) the loopback server sends.
struct PlayerWindow {
    testsupport::TempStore store;
    testsupport::FixtureServer media;
    testsupport::ReplacedSeam<MediaPlayerFactory> players{mediaPlayerFactory(), testsupport::mpvPlayers(QStringLiteral("libmpv"))};
    PlaylistPtr playlist;
    MoviePtr movie;
    std::unique_ptr<RootAppState> root;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    // False when the clip could not be made or the window did not open.
    bool open()
    {
        globalSettings() = Settings{};
        textEntryHandlers() = {};
        const testsupport::MediaClip clip = testsupport::mediaClip(testsupport::ClipKind::Matroska);
        if (!clip.isValid())
            return false;
        media.serveFile(QStringLiteral("/movie/u/p/8.mkv"), clip.mainPath(), "video/x-matroska");
        media.serveFile(QStringLiteral("/series/u/p/31.mkv"), clip.mainPath(), "video/x-matroska");

        Account account = initAccount(QStringLiteral("E2E"));
        account.status = AccountStatus::OK;
        playlist = initPlaylist(account);
        testsupport::awaitTask(store.store().saveAccount({.playlist = playlist}));
        auto films = std::make_shared<Category>();
        films->list_id = account.list_id;
        films->category_id = 1;
        films->category_name = QStringLiteral("Films");
        testsupport::awaitTask(store.store().saveCategories({.categories = {films}, .playlist = playlist, .type = ContentType::vods}));
        movie = std::make_shared<Movie>(account.list_id, 8, QStringLiteral("The Test Picture"),
                                        media.baseUrl() + QStringLiteral("/movie/u/p/8.mkv"), std::nullopt, 1, 0);
        const std::vector<MoviePtr> movies{movie};
        testsupport::awaitTask(saveCatalogItemsOf(store.store(), movies, playlist));

        root = std::make_unique<RootAppState>(store.store(), StartupServices{});
        registerPlayerScreens(*root);
        window = openMainWindow(engine, *root);
        if (!window)
            return false;
        return QTest::qWaitFor([this] { return root->started(); }, waitMs) && QTest::qWaitForWindowExposed(window);
    }

    // Opens the route as a details screen does; the player once it takes keys and plays.
    PlayerScreenState *play(const QString &route, const QVariantMap &arguments)
    {
        root->navigator()->push(route, arguments);
        Page *page = root->navigator()->currentPage();
        auto *state = qobject_cast<PlayerScreenState *>(page->screen());
        const bool playing = state && QTest::qWaitFor([&] { return hostHasFocus(window, page); }, waitMs)
            && QTest::qWaitFor([state] { return state->playPauseProgress() == 1.0 && state->positionMs() >= 2000; }, waitMs);
        return playing ? state : nullptr;
    }

    // A key pressed and released, spaced from the next by more than the page's repeat
    // interval, so that it is never taken for a repeat.
    void press(Qt::Key key)
    {
        QTest::keyClick(window, key);
        pause();
    }
    // A key held: its press, the first automatic repeat, the release.
    void hold(Qt::Key key)
    {
        QTest::simulateEvent(window, true, key, {}, QString(), false);
        QTest::simulateEvent(window, true, key, {}, QString(), true);
        QTest::simulateEvent(window, false, key, {}, QString(), false);
        pause();
    }
    void pause() { QTest::qWait(root->navigator()->currentPage()->keyRepeatInterval() + 100); }   // the input: the interval must pass
};

// The application window with its real frame, routes and key navigation: a stored movie opened
// on "/movie/play" plays through libmpv, takes keys, shows its subtitle panel from the pointer and
// from the keys walking its bar, opens its menu on a held Enter, is left with Escape alone, and
// its progress is read back from the database.
class PlayerEndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aStoredMoviePlaysAndIsLeft()
    {
        PlayerWindow app;
        QVERIFY(app.open());
        QQuickWindow *window = app.window;
        RootAppState &root = *app.root;
        auto continueWatching = std::make_shared<Category>();
        continueWatching->list_id = app.playlist->account.list_id;
        continueWatching->category_id = kContinueWatchingCategoryId;

        // The test's entry point: the route a details screen opens, with its arguments.
        auto *state = app.play(QStringLiteral("/movie/play"),
                               {{QStringLiteral("stream"), routeValue(app.movie)},
                                {QStringLiteral("playlist"), routeValue(app.playlist)},
                                {QStringLiteral("continueToWatch"), QVariant::fromValue(continueWatching)}});
        QVERIFY(state);
        Page *page = root.navigator()->currentPage();
        // Playing: the report says so and the picture is there.
        QTRY_VERIFY_WITH_TIMEOUT(state->playPauseProgress() == 1.0 && state->positionMs() >= 2000, waitMs);
        const QImage playing = window->grabWindow();
        QDir().mkpath(QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots"));
        QVERIFY(playing.save(QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots/player-end-to-end.png")));
        const QColor middle = playing.pixelColor(playing.width() / 2, playing.height() / 3);
        QVERIFY2(middle.lightness() > 20, qPrintable(middle.name()));

        // Keys through the page's key navigation: Left seeks back once, Enter pauses.
        QTest::keyClick(window, Qt::Key_Left);
        QTRY_VERIFY_WITH_TIMEOUT(state->seeking(), waitMs);
        QCOMPARE(state->pendingPosition(), TimeSpan(0s));
        QTRY_VERIFY_WITH_TIMEOUT(!state->seeking() && state->positionMs() < 1500, waitMs);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(state->playPauseProgress() == 0.0, waitMs);

        // The subtitle panel from the bar's button; Escape closes it again.
        auto *button = findItem(window->contentItem(), QStringLiteral("button6"));
        QVERIFY(button);
        state->showControls();
        QTRY_VERIFY_WITH_TIMEOUT(controlsShown(window), waitMs);
        QTest::mouseClick(window, Qt::LeftButton, {}, button->mapToScene(QPointF(47, 47)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(state->subtitlePanelVisible(), waitMs);
        QTRY_VERIFY(state->subtitlePanel()->rowCount() >= 59);
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(state->subtitlePanel()->focusedRow(), 1);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!state->subtitlePanelVisible(), waitMs);

        // The bar's button was the last one pressed, so Enter plays again only once Escape has
        // hidden the controls (which forgets it).
        QTest::keyClick(window, Qt::Key_Return);
        QTest::qWait(200);   // does not happen: it does not play
        QCOMPARE(state->playPauseProgress(), 0.0);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!state->controlsVisible());

        // A click where the hidden volume button lies, or the close button, only shows the
        // controls: nothing unseen acts.
        auto *controlsBar = findItem(window->contentItem(), QStringLiteral("controlsBar"));
        QVERIFY(controlsBar);
        auto *volumeIcon = findItem(window->contentItem(), QStringLiteral("volumeIcon"));
        QVERIFY(volumeIcon && !volumeIcon->childItems().isEmpty());
        const QQuickItem *volumeBody = volumeIcon->childItems().constFirst();
        auto *closeButton = findItem(window->contentItem(), QStringLiteral("closeButton"));
        QVERIFY(closeButton);
        const double volumeBefore = state->volume();
        QVERIFY(volumeBefore > 0);
        for (const QQuickItem *hidden : {volumeBody, static_cast<const QQuickItem *>(closeButton)}) {
            QTRY_VERIFY_WITH_TIMEOUT(controlsBar->opacity() == 0.0, waitMs);
            const QPointF centre(hidden->width() / 2, hidden->height() / 2);
            QTest::mouseClick(window, Qt::LeftButton, {}, hidden->mapToScene(centre).toPoint());
            QTRY_VERIFY_WITH_TIMEOUT(state->controlsVisible(), waitMs);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!state->controlsVisible());
        }
        QTest::qWait(300);   // does not happen: no mute is reported, the page stays
        QCOMPARE(state->volume(), volumeBefore);
        QCOMPARE(root.navigator()->currentPage(), page);
        QVERIFY(!state->finished());

        // Holding Enter (a press, the first automatic repeat, the release) opens the menu of the
        // bar's actions; Escape closes the menu and nothing else.
        auto &menu = OptionMenuController::instance();
        QTest::simulateEvent(window, true, Qt::Key_Return, {}, QString(), false);
        QTest::simulateEvent(window, true, Qt::Key_Return, {}, QString(), true);
        QTest::simulateEvent(window, false, Qt::Key_Return, {}, QString(), false);
        QTRY_VERIFY_WITH_TIMEOUT(menu.isOpen(), waitMs);
        QVERIFY(menu.labels().contains(QStringLiteral("Close player")));
        QCOMPARE(state->playPauseProgress(), 0.0);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!menu.isOpen());
        QCOMPARE(root.navigator()->currentPage(), page);

        // Tab takes the keys into the bar, right walks it to the subtitle button, which takes
        // the focus look; Enter opens the panel. The page takes one press of a key per repeat
        // interval, so presses are spaced by more than the page's own interval.
        const auto press = [&app](Qt::Key key) { app.press(key); };
        press(Qt::Key_Tab);
        QCOMPARE(state->bar()->focus(), PlayerBar::PlayPause);
        QTRY_VERIFY_WITH_TIMEOUT(controlsShown(window), waitMs);
        auto *subtitles = findItem(window->contentItem(), QStringLiteral("button6"));
        QVERIFY(subtitles);
        const QRect subtitleArea = QRectF(subtitles->mapToScene(QPointF(20.25, 20.25)), QSizeF(54, 54)).toRect();
        const auto lightness = [&subtitleArea](const QImage &shot) {
            int sum = 0;
            for (int y = subtitleArea.top() + 4; y < subtitleArea.bottom() - 4; y += 2)
                sum += shot.pixelColor(subtitleArea.left() + 6, y).lightness();
            return sum;
        };
        const int unfocused = lightness(window->grabWindow());
        for (int i = 0; i < 6 && state->bar()->focus() != PlayerBar::Subtitles; ++i)
            press(Qt::Key_Right);
        QCOMPARE(state->bar()->focus(), PlayerBar::Subtitles);
        const auto lit = [&](const QImage &shot) { return lightness(shot) > unfocused + 200; };
        const QImage focused = testsupport::grabWindowWhen(*window, lit, waitMs);
        QVERIFY(lit(focused));
        // The subtitle button alone shows the focus look.
        const QString problem = testsupport::focusLookProblem(window->contentItem(), focused, Qt::white);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(focused.save(QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots/player-bar-focus.png")));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(state->subtitlePanelVisible(), waitMs);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!state->subtitlePanelVisible(), waitMs);
        QCOMPARE(state->bar()->focus(), PlayerBar::Subtitles);

        // Escape leaves the bar, and Enter plays again. Play on a little, then leave.
        press(Qt::Key_Escape);
        QCOMPARE(state->bar()->focus(), PlayerBar::NoButton);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(state->positionMs() >= 3000, waitMs);

        // Back hides one thing at a time (the controls while they show), then leaves the player
        // as its close button does.
        const double shown = state->shownPercent();
        for (int i = 0; i < 4 && root.navigator()->currentPage() == page; ++i)
            press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(root.navigator()->currentPage() != page, waitMs);
        waitForWatchProgressSaves(10s);
        const DbRows rows = app.store.query("SELECT continueToWatch FROM vods WHERE stream_id = 8");
        QCOMPARE(rows.size(), std::size_t(1));
        const double saved = rows.front()["continueToWatch"].get<double>();
        QVERIFY2(saved >= 0.3 && saved <= 0.9 && std::abs(saved - shown / 100) < 0.15,
                 qPrintable(QStringLiteral("%1 %2").arg(saved).arg(shown)));
    }

    // "Play from the start", from the menu of a held Enter and from the bar's button (Tab,
    // Tab, Enter), opens the same stream again: playback goes back to its start and plays on,
    // in the movie player and in an episode's.
    void playFromTheStartPlaysOn_data()
    {
        QTest::addColumn<bool>("episode");
        QTest::newRow("movie") << false;
        QTest::newRow("episode") << true;
    }
    void playFromTheStartPlaysOn()
    {
        QFETCH(bool, episode);
        PlayerWindow app;
        QVERIFY(app.open());
        QVariantMap arguments{{QStringLiteral("playlist"), routeValue(app.playlist)}};
        if (episode) {
            auto series = std::make_shared<Series>(app.playlist->account.list_id, 3, QStringLiteral("The Test Show"),
                                                   std::nullopt, 1, std::nullopt);
            auto first = std::make_shared<Episode>();
            first->season = 1;
            first->episodeNumber = 1;
            first->url = app.media.baseUrl() + QStringLiteral("/series/u/p/31.mkv");
            first->stream = std::make_shared<EpisodeStream>(app.playlist->account.list_id, QStringLiteral("Pilot"), first->url);
            arguments.insert(QStringLiteral("episode"), QVariant::fromValue(first));
            arguments.insert(QStringLiteral("series"), routeValue(series));
        } else {
            arguments.insert(QStringLiteral("stream"), routeValue(app.movie));
        }
        PlayerScreenState *state = app.play(episode ? QStringLiteral("/series/play") : QStringLiteral("/movie/play"), arguments);
        QVERIFY(state);
        // Back near the start, then on past it, playing.
        const auto playsOnFromTheStart = [state] {
            QTRY_VERIFY_WITH_TIMEOUT(state->positionMs() < 1500, waitMs);
            QTRY_VERIFY_WITH_TIMEOUT(state->positionMs() >= 2500 && state->playPauseProgress() == 1.0, waitMs);
        };
        QTRY_VERIFY_WITH_TIMEOUT(state->positionMs() >= 3000, waitMs);

        // Holding Enter opens the menu; down to "Play from the start", and Enter.
        auto &menu = OptionMenuController::instance();
        app.hold(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(menu.isOpen(), waitMs);
        const int entry = int(menu.labels().indexOf(QStringLiteral("Play from the start")));
        QVERIFY(entry > 0);
        for (int i = 0; i < entry; ++i)
            app.press(Qt::Key_Down);
        QTRY_COMPARE(menu.selectedIndex(), entry);
        app.press(Qt::Key_Return);
        QTRY_VERIFY(!menu.isOpen());
        playsOnFromTheStart();
        if (QTest::currentTestFailed())
            return;

        // The bar's second button, by the keys.
        app.press(Qt::Key_Tab);
        app.press(Qt::Key_Tab);
        QCOMPARE(state->bar()->focus(), PlayerBar::StopAndPlay);
        app.press(Qt::Key_Return);
        playsOnFromTheStart();
    }
};

TARNOVELLE_TEST(PlayerEndToEndTest)

#include "tst_player_end_to_end.moc"
