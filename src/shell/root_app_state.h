#pragma once

#include "catalog/catalog_store_interface.h"
#include "catalog/loaded_playlists.h"
#include "shell/navigator.h"
#include "shell/screen_context.h"
#include "shell/start_route.h"
#include "views/key_receiver.h"

#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QWindow;

namespace tarnovelle {

// The start-up steps that lie outside the catalogue store; main binds them, each unbound one
// is left out.
struct StartupServices {
    // Checks the account with the playlist service and merges preferences; no download.
    std::function<QCoro::Task<void>(CatalogStore &store, PlaylistPtr playlist)> checkPlaylistAccount;
    std::function<QCoro::Task<QStringList>()> loadSubtitleLanguages;
    // Creates and initialises the playback library once; an error text on failure.
    std::function<std::optional<QString>()> initPlaybackLibrary;
    // End-to-end tests only: the page to open in place of "/" (see start_route.h).
    std::function<QCoro::Task<std::optional<StartRoute>>(CatalogStore &store, const LoadedPlaylists &playlists)>
        startRoute;
};

// The root of the application: runs the start-up sequence (it opens the catalogue store and
// loads the saved playlists from it), then shows the route stack starting at "/". Owns what
// every page shares: the navigator and its route observer, the one key handler set of the
// current page and the loaded playlists; the screens are handed these and the catalogue store
// main owns.
class RootAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by main")
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(tarnovelle::Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(tarnovelle::RouteObserver *routeObserver READ routeObserver CONSTANT)
    Q_PROPERTY(tarnovelle::PageKeys *pageKeys READ pageKeys CONSTANT)

public:
    RootAppState(CatalogStore &store, StartupServices services, QObject *parent = nullptr);

    CatalogStore &store() const { return m_store; }

    // Schedules the start-up sequence after the current work of the event loop.
    void initRootApp();
    QCoro::Task<void> runStartup();
    QCoro::Task<std::vector<PlaylistPtr>> loadPlaylistsAtStartup();
    void initWindow();
    void loadSettings();
    void finishStartup();

    // What a screen state of the page is given (see ScreenState).
    ScreenContext screenContext(Page *page = nullptr);
    // Registers a route: its page, wrapped as `flags` say, shows `view` over the state that `make`
    // builds from the page's context; the state's keys are installed at once and again whenever
    // the page is uncovered.
    void registerScreen(const QString &route, RouteFlags flags, const QUrl &view, ScreenStateFactory make);

    void setWindow(QWindow *window) { m_window = window; }

    bool started() const { return m_started; }
    Navigator *navigator() { return &m_navigator; }
    RouteObserver *routeObserver() { return &m_routeObserver; }
    PageKeys *pageKeys() { return &m_pageKeys; }
    LoadedPlaylists &playlists() { return m_playlists; }
    std::optional<QString> playbackError() const { return m_playbackError; }

    static constexpr qint64 staleAccountSecs = 21 * 24 * 3600;

Q_SIGNALS:
    void startedChanged();
    void startupFailed(const QString &error);

private:
    // The start stops at the store: the window stays empty with a message saying why (a
    // full disk, the preferences file, the database).
    void failStartup(const std::exception &error);

    CatalogStore &m_store;
    StartupServices m_services;
    LoadedPlaylists m_playlists;
    bool m_started = false;
    RouteObserver m_routeObserver;
    Navigator m_navigator{&m_routeObserver};
    PageKeys m_pageKeys;
    QWindow *m_window = nullptr;
    std::optional<QString> m_playbackError;
    std::optional<StartRoute> m_startRoute;
};

} // namespace tarnovelle
