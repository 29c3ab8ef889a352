#include "catalog/preferences_store.h"
#include "catalog/sqlite_catalog_store.h"
#include "core/app_config.h"
#include "core/logging.h"
#include "core/quit_signals.h"
#include "livetv/register_livetv_screens.h"
#include "player/external_player.h"
#include "player/playback_probe.h"
#include "player/player_screen_state.h"
#include "player/register_player_screens.h"
#include "player/subtitle_languages.h"
#include "player/wake_lock.h"
#include "shell/app_wiring.h"
#include "shell/item_report.h"
#include "shell/root_app_state.h"
#include "shell/start_route.h"
#include "shell/window_destroyed_watch.h"
#include "vod/register_vod_screens.h"
#include "views/texture_atlas.h"
#include "vod/web_engine_setup.h"

#include "qml_plugin_imports.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <clocale>
#include <cstdlib>

using namespace tarnovelle;

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The renderer's shader caches in the cache folder are not needed (the program's shaders
    // are few and quick to build), and on a full disk the software renderer's mapped cache
    // file faults (SIGBUS): Qt's program cache and Mesa's shader cache stay off, unless the
    // viewer's own environment asks for Mesa's.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    if (!qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE"))
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    limitTextureAtlasSize();
    // The in-app web view's engine is set up before the application object, as it must be.
    prepareWebEngine();
    QGuiApplication app(argc, argv);
    installItemReport();
    QGuiApplication::setApplicationName(QStringLiteral("Tarnovelle Player"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tarnovelle"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TARNOVELLE_VERSION));
    // Outside players' playlists: earlier runs' left-overs go now, this run's when it ends.
    const ExternalPlayerPlaylists externalPlayerPlaylists;
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");

    AppConfig::instance() = AppConfig::load();
    if (AppConfig::instance().playlistServiceAddress.isEmpty())
        reportMissingConfig("playlistServiceAddress", "signing in");

    // The one catalogue store of the run, alive until the last detached save has ended.
    SqliteCatalogStore store;
    StartupServices services{.checkPlaylistAccount = &checkPlaylistAccount,
                             .loadSubtitleLanguages = &loadSubtitleLanguages,
                             .initPlaybackLibrary = &probePlaybackLibrary,
                             .startRoute = startRouteRequested() ? &startRouteFromEnvironment : nullptr};
    RootAppState root(store, std::move(services));
    registerShellScreens(root, [](bool on) { screenWakeLock().setEnabled(on); });
    registerPlayerScreens(root);
    registerLiveTvScreens(root);
    registerVodScreens(root);

    QQmlApplicationEngine engine;
    QQuickWindow *window = openMainWindow(engine, root);
    if (!window)
        return 1;
    const auto endAsAClose = [window] {
        window->close();
        QCoreApplication::quit();
    };
    // A logout, Ctrl+C or a closed terminal ends the program as closing its window does.
    quitOnSignals([endAsAClose](int signal) {
        qCInfo(lcCore) << "quitting on signal" << signal;
        endAsAClose();
    });
    // So does a window that another program destroyed: nothing would be left to close.
    watchForWindowDestroyedOutside(*window, endAsAClose);
    const int status = app.exec();
    // A player page closed with the window saves its watch progress: give that save its time.
    waitForWatchProgressSaves(std::chrono::seconds(5));
    // A sync still storing stops between two of its transactions (the next start completes
    // the catalogue); what the run stored goes from the write-ahead log into the database
    // file, so that the next start reads one file and the log does not grow from run to run.
    // Nothing here runs an event loop or waits on a task that may fail: no failure to write
    // (a full disk) keeps the program from ending.
    if (!store.close(std::chrono::seconds(10))) {
        // A statement that does not end: what was committed is in the log, what was not is
        // rolled back at the next start. The destructors are skipped: they would tear down
        // what the worker still uses.
        qCWarning(lcCore) << "the database did not close in time; ending without it";
        std::_Exit(status);
    }
    qCInfo(lcCore) << "store closed";
    return status;
}
