/*
 * Ties the shell's routes to their QML views and state objects, and brings up the main window.
 * Services are packed into structs and handed to the screens, while the root state reaches QML as
 * an initial property of the main view.
 */
#include "shell/app_wiring.h"

#include "catalog/api_client.h"
#include "catalog/catalog_store_interface.h"
#include "catalog/playlist_sync.h"
#include "core/app_config.h"
#include "core/remembered_window_size.h"
#include "shell/login_screen_state.h"
#include "shell/settings_screens.h"
#include "shell/start_screen_state.h"
#include "shell/window_fit.h"
#include "views/network_images.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace tarnovelle {

// Runs the ordinary sync with channels, movies, series and the progress display switched off. The
// store is held by reference and must outlive the task.
QCoro::Task<void> checkPlaylistAccount(CatalogStore &store, PlaylistPtr playlist)
{
    SyncOptions options;
    options.channels = options.movies = options.series = false;
    options.showProgress = false;
    co_await syncPlaylist(store, std::move(playlist), options);
}

void registerShellScreens(RootAppState &root, std::function<void(bool on)> setWakeLock)
{
    StartScreenServices start;
    start.updateEndpoint = AppConfig::instance().updateEndpoint;
    start.appVersion = QGuiApplication::applicationVersion();
    // Any status but 200, or a missing body, becomes an empty result. The lambda captures nothing
    // and takes the address by value, so nothing dangles while it is suspended.
    start.fetchText = [](QString url) -> QCoro::Task<std::optional<QString>> {
        const ApiResponse response = co_await tarnovelle::fetchText(url);
        if (response.statusCode != 200 || !response.body)
            co_return std::nullopt;
        co_return response.body->text();
    };
    const RouteFlags sectionPage{.sectionPage = true};
    // The services are captured by copy because the factory is called after this function has
    // returned.
    root.registerScreen(QStringLiteral("/"), sectionPage, QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/StartScreen.qml")),
                        [start](const ScreenContext &context) { return new StartScreenState(context, start); });

    const QUrl loginView(QStringLiteral("qrc:/Tarnovelle/Shell/LoginScreen.qml"));
    root.registerScreen(QStringLiteral("/login"), sectionPage, loginView,
                        [](const ScreenContext &context) { return new LoginScreenState(context); });
    // Shares the login view with the route above; only the state object behind it differs.
    root.registerScreen(QStringLiteral("/settings/login"), RouteFlags{}, loginView,
                        [](const ScreenContext &context) { return new EditLoginScreenState(context); });

    SettingsServices settings;
    settings.setWakeLock = std::move(setWakeLock);
    registerSettingsScreens(root, std::move(settings));
}

QQuickWindow *openMainWindow(QQmlApplicationEngine &engine, RootAppState &root, const QString &imageCacheDirectory)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    installViewSupport(engine, imageCacheDirectory);
    // Has to come before load(), which creates the root object with these properties.
    engine.setInitialProperties({{QStringLiteral("root"), QVariant::fromValue(&root)}});
    engine.load(QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/Main.qml")));
    // load() returns nothing, so a QML file that failed shows up as an empty list; a root object
    // that is no window also gives null.
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return nullptr;
    // Opened at the default size; a screen with less room shrinks it from the first frame.
    fitWindowToScreen(*window, rememberedWindowSize());
    root.setWindow(window);
    root.initRootApp();
    return window;
}

} // namespace tarnovelle
