/*
 * Drives the start page along two tracks that do not wait for each other. Set-up arms timers for
 * the intro steps and the closing navigation, while the first frame launches a coroutine that
 * looks for an update and then refreshes the playlists. The tracks meet in m_pendingRoute: set-up
 * chooses it, the checks choose it again, and navigate() reads it when its timer fires. A choice
 * made after that moment no longer moves the viewer.
 */
#include "shell/start_screen_state.h"

#include "catalog/catalog_store_interface.h"
#include "catalog/playlist_sync.h"
#include "catalog/settings.h"
#include "shell/app_pictures.h"
#include "shell/logging.h"
#include "shell/message_bar.h"
#include "shell/navigator.h"
#include "shell/url_opener.h"
#include "views/theme_state.h"

#include <QCoroTimer>

namespace tarnovelle {

const QString StartScreenState::fixedTagline =
    QStringLiteral("Your TV,\nyour way.");

StartScreenState::StartScreenState(const ScreenContext &context, StartScreenServices services, QObject *parent)
    : ScreenState(context, parent), m_services(std::move(services))
{
}

void StartScreenState::initStartScreen()
{
    const std::vector<PlaylistPtr> &playlists = this->playlists().list();
    if (!playlists.empty()) {
        const std::optional<QString> last = globalSettings().lastPlaylistOpened;
        if (!last) {
            m_brand = playlists.front();
        } else {
            // A remembered id that matches no loaded playlist leaves the brand null, so the page
            // falls back to the built-in logo, the fixed tagline and an empty accent colour.
            m_brand = nullptr;
            for (const PlaylistPtr &p : playlists) {
                if (p->account.list_id == *last) {
                    m_brand = p;
                    break;
                }
            }
            AppTheme::instance().setAccentColour(m_brand && m_brand->account.color ? *m_brand->account.color
                                                                                   : QString());
        }
        Q_EMIT brandChanged();
    }

    // Set without a signal: chooseStartRoute emits one only when its answer differs from the
    // sign-in route.
    m_pendingRoute = QStringLiteral("/login");
    chooseStartRoute(playlists);

    // Step i appears after i * 200 ms: step 0 on a coming pass of the event loop, step 11 at 2200
    // ms. With this object as context, pending timers do nothing once the page is destroyed.
    for (int i = 0; i < stepCount; ++i)
        QTimer::singleShot(i * 200, this, [this, i] { showStep(i); });
    QTimer::singleShot(navigationDelayMs, this, &StartScreenState::navigate);
}

void StartScreenState::showStep(int index)
{
    m_steps[size_t(index)] = true;
    Q_EMIT stepsChanged();
}

void StartScreenState::navigate()
{
    // Without a navigator the flag stays down, so the page does not count as left.
    if (m_navigated || !navigator())
        return;
    m_navigated = true;
    navigator()->replace(m_pendingRoute);
}

void StartScreenState::firstFrame()
{
    // Not awaited: QCoro lets the coroutine run on after its task handle is dropped, so the intro
    // never waits for the network.
    runStartChecks();
}

// The remembered mode must match a section exactly: "/movie" is reopened, while "/movie/5" would
// lead to "/settings". With no playlists the mode is not looked at.
void StartScreenState::chooseStartRoute(const std::vector<PlaylistPtr> &playlists)
{
    QString route;
    const std::optional<QString> &mode = globalSettings().lastModeOpened;
    if (playlists.empty())
        route = QStringLiteral("/login");
    else if (!mode)
        route = QStringLiteral("/channel");
    else if (*mode == QLatin1String("/channel") || *mode == QLatin1String("/tv-guide")
             || *mode == QLatin1String("/movie") || *mode == QLatin1String("/series"))
        route = *mode;
    else
        route = QStringLiteral("/settings");
    if (route != m_pendingRoute) {
        m_pendingRoute = route;
        Q_EMIT pendingRouteChanged();
    }
}

QCoro::Task<void> StartScreenState::runStartChecks()
{
    // The page may be gone before the checks end (the navigation does not wait for them):
    // everything needed afterwards is held by value.
    QPointer<StartScreenState> self(this);
    LoadedPlaylists *owner = &playlists();
    const bool waitForRefresh = store().tablesWereRebuilt();

    try {
        co_await checkForUpdate();
    } catch (const std::exception &e) {
        // Caught here so that a failed update check still lets the refresh and the second route
        // choice go ahead.
        qCWarning(lcShell) << "update check failed:" << e.what();
    }

    if (self) {
        // The call already starts the refresh. Only after a rebuild of the tables are the route
        // choice and the announcement held back until it has ended.
        auto run = self->refreshActivePlaylists(owner->list());
        if (waitForRefresh)
            co_await std::move(run);
    }
    if (self)
        self->chooseStartRoute(owner->list());
    // The refresh changed the playlists themselves; the screens that show them redraw.
    owner->announce();
    if (self)
        Q_EMIT self->startChecksFinished();
}

// The vector is taken by value, so the loop keeps its own copy while it is suspended, whatever
// happens to the loaded list meanwhile.
QCoro::Task<void> StartScreenState::refreshActivePlaylists(std::vector<PlaylistPtr> playlists)
{
    // The store outlives the page; the playlists' whole catalogues download again, without
    // progress and account check.
    CatalogStore &catalogue = store();
    // One playlist at a time: the next download starts when the one before has ended or failed.
    for (const PlaylistPtr &playlist : playlists) {
        if (playlist->account.status != AccountStatus::OK)
            continue;
        try {
            co_await syncPlaylist(catalogue, playlist, SyncOptions{.showProgress = false, .skipAccountInfo = true});
        } catch (const std::exception &e) {
            // Caught per playlist, so one failure does not keep the rest from refreshing.
            qCWarning(lcShell).noquote() << "refresh of a playlist failed:" << redact(QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<void> StartScreenState::checkForUpdate()
{
    const QString endpoint = m_services.updateEndpoint;
    if (endpoint.isEmpty() || !m_services.fetchText)
        co_return;
    const std::optional<QString> body = co_await m_services.fetchText(endpoint + QStringLiteral("/version.txt"));
    if (!body)
        co_return;
    // A version file normally ends in a line break; only the version itself is compared.
    if (body->trimmed() == m_services.appVersion.trimmed())
        co_return;
    // No context object is given, so the archive is still opened when the page has gone within
    // these 200 ms; the lambda holds its own copy of the endpoint.
    QTimer::singleShot(200, [endpoint] { openUpdateArchive(endpoint + QStringLiteral("/tarnovelle_player_mac.zip")); });
}

void StartScreenState::openUpdateArchive(const QString &address)
{
    // The download is promised only once the desktop has it; without an opener that starts
    // (xdg-open missing or not runnable) the viewer gets the address to fetch it by hand.
    if (openUrl(QUrl(address))) {
        MessageBar::instance().show(QStringLiteral("New version found. Downloading update..."), 4000);
        return;
    }
    // An address that is neither http nor https also ends here, because openUrl refuses it. The
    // log gets the redacted form, the viewer the full one.
    qCWarning(lcShell).noquote() << "the update archive could not be handed to the desktop:" << redact(address);
    MessageBar::instance().show(
        QStringLiteral("New version found, but the desktop could not open its download. Download it from %1")
            .arg(address),
        updateAddressDisplayMs);
}

QUrl StartScreenState::logo() const
{
    return m_brand ? accountLogo(m_brand->account) : builtInLogo();
}

QString StartScreenState::tagline() const
{
    // An account's message alone is not enough: while allowCustomization is off, the fixed line is
    // shown.
    if (m_brand && m_brand->account.allowCustomization && m_brand->account.message)
        return *m_brand->account.message;
    return fixedTagline;
}

} // namespace tarnovelle
