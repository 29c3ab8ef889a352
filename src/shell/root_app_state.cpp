#include "shell/root_app_state.h"

#include "catalog/disk_space.h"
#include "catalog/preferences_store.h"
#include "catalog/settings.h"
#include "core/app_hooks.h"
#include "core/clock.h"
#include "core/remembered_window_size.h"
#include "shell/logging.h"
#include "shell/screen_state.h"
#include "shell/window_fit.h"
#include "views/theme_state.h"

#include <QTimer>
#include <QWindow>

namespace tarnovelle {

RootAppState::RootAppState(CatalogStore &store, StartupServices services, QObject *parent)
    : QObject(parent), m_store(store), m_services(std::move(services))
{
}

void RootAppState::initRootApp()
{
    // The first frame is the empty box; the sequence starts after the current work.
    QTimer::singleShot(0, this, [this] { runStartup(); });
}

QCoro::Task<void> RootAppState::runStartup()
{
    StoreOpening opening;
    try {
        // Named, not a temporary of the co_await: GCC 12 destroys such temporaries twice when
        // the awaited task throws.
        auto opened = m_store.open();
        opening = co_await std::move(opened);
    } catch (const std::exception &e) {
        failStartup(e);
        co_return;
    }
    co_await loadPlaylistsAtStartup();
    initWindow();
    loadSettings();
    // Started, not awaited.
    m_store.purgeOldEpg();
    if (m_services.loadSubtitleLanguages)
        co_await m_services.loadSubtitleLanguages();
    // The start-up hook only makes sure the settings record exists.
    globalSettings();
    if (m_services.startRoute) {
        auto choosing = m_services.startRoute(m_store, m_playlists);
        m_startRoute = co_await std::move(choosing);
    }
    finishStartup();
    if (opening.damagedFileKeptAs) {
        MessageOptions message;
        message.title = QStringLiteral("The database was damaged");
        message.message = damagedStoreMessage(*opening.damagedFileKeptAs);
        message.dismissLabel = QStringLiteral("Okay");
        showMessage(message);
    }
    if (m_playbackError) {
        MessageOptions message;
        message.title = QStringLiteral("Playback is unavailable");
        message.message = *m_playbackError;
        message.dismissLabel = QStringLiteral("Okay");
        showMessage(message);
    }
}

void RootAppState::failStartup(const std::exception &error)
{
    // Without the store nothing can be shown; the window stays empty and says why.
    qCCritical(lcShell) << "the catalogue store could not be opened:" << error.what();
    Q_EMIT startupFailed(QString::fromUtf8(error.what()));
    MessageOptions message;
    message.dismissLabel = QStringLiteral("Okay");
    if (const std::optional<QString> folder = fullDiskFolder(error)) {
        // Freeing space is what helps, wherever SQLite or the preferences file met the lack of it.
        message.title = QStringLiteral("The disk is full");
        message.message = QStringLiteral("No room is left on the disk that holds %1.\nFree some space on it and "
                                         "start Tarnovelle Player again.")
                              .arg(*folder);
    } else if (dynamic_cast<const PreferencesError *>(&error)) {
        // Opening the store records its table versions in the preferences file: a file that
        // cannot be written stops the start, and the database is not to blame.
        message.title = QStringLiteral("The preferences cannot be saved");
        message.message = QStringLiteral("Tarnovelle Player cannot start while it cannot write its preferences file. "
                                         "Free some space on the disk, or make the folder writable, and start it "
                                         "again.\n\n")
            + redact(QString::fromUtf8(error.what()));
    } else {
        message.title = QStringLiteral("The database cannot be opened");
        message.message = QStringLiteral("Tarnovelle Player cannot start without its database.\n\n")
            + redact(QString::fromUtf8(error.what()));
    }
    showMessage(message);
}

QCoro::Task<std::vector<PlaylistPtr>> RootAppState::loadPlaylistsAtStartup()
{
    StoredPlaylists stored;
    try {
        auto loading = m_store.loadAllPlaylists();
        stored = co_await std::move(loading);
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "loading the playlists failed:" << e.what();
    }
    const std::vector<PlaylistPtr> list = stored.playlists;
    m_playlists.replace(std::move(stored.playlists), std::move(stored.unreadableRows));
    const qint64 now = Clock::instance().nowSecs();
    for (const PlaylistPtr &playlist : list) {
        if (m_services.checkPlaylistAccount) {
            try {
                co_await m_services.checkPlaylistAccount(m_store, playlist);
            } catch (const std::exception &e) {
                qCWarning(lcShell).noquote() << "account check failed:" << redact(QString::fromUtf8(e.what()));
            }
        }
        const Account &account = playlist->account;
        const bool stale = account.lastChecked && now - account.lastChecked->toSecsSinceEpoch() > staleAccountSecs;
        if (account.status != AccountStatus::OK && stale) {
            // Started, not awaited.
            m_store.deletePlaylistRows({.listId = account.list_id});
        }
    }
    // A copy: QCoro moves from an lvalue handed to co_return.
    co_return std::vector<PlaylistPtr>(m_playlists.list());
}

void RootAppState::initWindow()
{
    if (m_services.initPlaybackLibrary) {
        m_playbackError = m_services.initPlaybackLibrary();
        if (m_playbackError)
            qCWarning(lcShell).noquote() << "playback library:" << *m_playbackError;
    }
    if (m_window) {
        // Framed by a window manager by now, the window fits inside the frame on the screen.
        fitWindowToScreen(*m_window, m_window->size());
        rememberedWindowSize() = m_window->size();
        m_window->setTitle(QStringLiteral("Tarnovelle Player"));
    }
}

void RootAppState::loadSettings()
{
    try {
        loadStoredSettings();
    } catch (const std::exception &e) {
        // A stored text that cannot be read must not leave the program unusable.
        qCWarning(lcShell) << "stored settings unreadable, using the defaults:" << e.what();
        globalSettings() = Settings{};
    }
    AppTheme::instance().setTextSizeScale(globalSettings().textSizeScale);
}

void RootAppState::finishStartup()
{
    m_started = true;
    Q_EMIT startedChanged();
    if (m_startRoute)
        m_navigator.push(m_startRoute->route, m_startRoute->arguments);
    else
        m_navigator.push(QStringLiteral("/"));
}

ScreenContext RootAppState::screenContext(Page *page)
{
    return ScreenContext{&m_navigator, &m_routeObserver, &m_pageKeys, &m_playlists, &m_store, page};
}

void RootAppState::registerScreen(const QString &route, RouteFlags flags, const QUrl &view, ScreenStateFactory make)
{
    m_navigator.registerScreen(route, flags, [this, view, make = std::move(make)](Page &page, Navigator &) {
        ScreenState *state = make(screenContext(&page));
        if (!state)
            return;
        page.setScreen(state, view);
        state->start();
    });
}

} // namespace tarnovelle
