#include "support/demo_panel.h"
#include "support/screenshot.h"
#include "support/temp_store.h"
#include "support/test_registry.h"

#include "catalog/playlist_sync.h"
#include "catalog/settings.h"
#include "catalog/store_queries.h"
#include "player/register_player_screens.h"
#include "player/wake_lock.h"
#include "shell/app_wiring.h"
#include "shell/root_app_state.h"
#include "shell/route_arguments.h"
#include "vod/movie_details_screen_state.h"
#include "vod/register_vod_screens.h"
#include "vod/series_details_screen_state.h"

#include <QCursor>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using namespace testsupport;

namespace {

// A viewer's key press: the same key again sooner than the page's repeat interval is dropped as
// a double press, so presses come at a viewer's pace, slower than the longest interval (the
// series page's 350 ms).
void press(QQuickWindow *window, Qt::Key key)
{
    QTest::keyClick(window, key);
    QTest::qWait(400);
}

struct SilentWakeLock : WakeLock {
    void setEnabled(bool) override {}
};

// The window saved once it stands still (two pictures in a row alike).
void saveStillShot(QQuickWindow *window, const QString &name)
{
    const QString dir = QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    grabWindowWhen(*window, standsStill()).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// The application window with the real store, the demo panel and its metadata service: a stored
// movie and a stored series are opened on their details pages (the browse page's way of opening
// them: a push with the records), driven by key presses through the page's key host, and Play
// opens the player page with the record.
class DetailsEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        wakeLockFactory() = [] { return std::make_unique<SilentWakeLock>(); };
        resetScreenWakeLock();
        globalSettings() = Settings{};
        QCursor::setPos(QPoint(1279, 719));
    }

    void movieAndSeriesPages()
    {
        TempStore store;
        DemoPanel panel;
        PlaylistPtr playlist = initPlaylist(panel.fixture().signedInAccount());
        SyncOptions options;
        options.channels = false;
        options.showProgress = false;
        QVERIFY(awaitTask(syncPlaylist(store.store(), playlist, options)));
        // A sync without its progress returns while its rows are still being stored.
        PlaylistQuery first;
        first.limit = 1;
        MovieRows movies;
        SeriesRows series;
        QTRY_VERIFY_WITH_TIMEOUT(!(movies = awaitTask(queryPlaylistMovies(store.store(), playlist, first))).empty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!(series = awaitTask(queryPlaylistSeries(store.store(), playlist, first))).empty(), 20000);

        RootAppState root(store.store(), {});
        registerVodScreens(root);
        registerPlayerScreens(root);
        QQmlApplicationEngine engine;
        QTemporaryDir cache;
        QQuickWindow *window = openMainWindow(engine, root, cache.path());
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(root.started(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();

        // The movie page: the panel's people and the service's details arrive.
        const QVariantMap movieArguments{{"stream", routeValue(movies.front())}, {"playlist", routeValue(playlist)}};
        root.navigator()->push(QStringLiteral("/movie/info"), movieArguments);
        Page *moviePage = root.navigator()->currentPage();
        auto *movieState = qobject_cast<MovieDetailsScreenState *>(moviePage->screen());
        QVERIFY(movieState);
        QTRY_VERIFY_WITH_TIMEOUT(movieState->lookupsDone(), 20000);
        QCOMPARE(movieState->directors(), QStringLiteral("Nora Field"));
        QCOMPARE(movieState->genres(), QStringLiteral("ADVENTURE • DRAMA • SCIENCE FICTION"));
        QVERIFY(movieState->favouritesCategory());   // from the whole category list
        saveStillShot(window, QStringLiteral("app_movie_details"));

        press(window, Qt::Key_Right);
        QTRY_COMPARE(movieState->focusColumn(), 2);
        press(window, Qt::Key_Return);   // Favorite (no trailer in the demo)
        QTRY_VERIFY(movies.front()->favorite);
        press(window, Qt::Key_Left);
        QTRY_COMPARE(movieState->focusColumn(), 0);
        press(window, Qt::Key_Return);   // Play
        QTRY_COMPARE_WITH_TIMEOUT(root.navigator()->currentPage()->routeName(), QStringLiteral("/movie/play"), 10000);
        QCOMPARE(routeArgument<MoviePtr>(root.navigator()->currentPage()->arguments(), "stream").value_or(nullptr),
                 movies.front());
        // The player plays the stored movie's stream (the demo clip).
        QObject *player = root.navigator()->currentPage()->screen();
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->property("positionMs").toLongLong() > 0, 30000);
        root.navigator()->pop();
        QTRY_COMPARE(root.navigator()->currentPage(), moviePage);
        press(window, Qt::Key_Escape);
        QTRY_VERIFY(root.navigator()->currentPage() != moviePage);

        // The series page: seasons and episodes from the panel, their titles from the service.
        const QVariantMap seriesArguments{{"stream", routeValue(series.front())}, {"playlist", routeValue(playlist)}};
        root.navigator()->push(QStringLiteral("/series/info"), seriesArguments);
        Page *seriesPage = root.navigator()->currentPage();
        auto *seriesState = qobject_cast<SeriesDetailsScreenState *>(seriesPage->screen());
        QVERIFY(seriesState);
        QTRY_VERIFY_WITH_TIMEOUT(seriesState->metadataDone(), 20000);
        QCOMPARE(seriesState->seasonEntries(), (QStringList{"Season 1 (4 episodes)", "Season 2 (3 episodes)"}));
        QCOMPARE(seriesState->episodeList()->index(0).data(EpisodeListState::TitleRole).toString(),
                 QStringLiteral("Chapter 1"));
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right})
            press(window, key);
        QTRY_COMPARE(seriesState->episodeList()->focusedIndex(), 1);
        saveStillShot(window, QStringLiteral("app_series_details"));
        press(window, Qt::Key_Return);   // plays the focused episode
        QTRY_COMPARE_WITH_TIMEOUT(root.navigator()->currentPage()->routeName(), QStringLiteral("/series/play"), 10000);
        const QVariantMap playArguments = root.navigator()->currentPage()->arguments();
        QCOMPARE(routeArgument<EpisodePtr>(playArguments, "episode").value_or(nullptr),
                 series.front()->seriesInfo->episodes[1]);
        QCOMPARE(playArguments.value("tmdbTitle").toString(), QStringLiteral("Demo Series"));
        QObject *episodePlayer = root.navigator()->currentPage()->screen();
        QVERIFY(episodePlayer);
        QTRY_VERIFY_WITH_TIMEOUT(episodePlayer->property("positionMs").toLongLong() > 0, 30000);

        // Back from the player to the page, and back again leaves the page.
        root.navigator()->pop();
        QTRY_COMPARE(root.navigator()->currentPage(), seriesPage);
        press(window, Qt::Key_Escape);
        QTRY_VERIFY(root.navigator()->currentPage() != seriesPage);
        auto *stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
        QVERIFY(stack);
        QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), 20000);
        // The window goes before the engine's own clean-up, with nothing holding the focus.
        window->contentItem()->setFocus(false);
        delete window;
    }
};

TARNOVELLE_TEST(DetailsEndToEndTest)
#include "tst_details_end_to_end.moc"
