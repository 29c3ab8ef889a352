/*
 * Backs the details pages with what does not depend on movie or series. firstFrame() starts the
 * derived page's loadDetails(). The route's playlist and categories land in members through
 * takeRouteArguments(), which must have run before completeCategories() or toggleFavourite() has
 * anything to work on. The getters keep no copies: they read shownItem() and detailsText() at each
 * call, so a change reaches bound views only once publishChanges() runs. Coroutines here can
 * outlive the page and check for that after each wait.
 */
#include "vod/details_screen_state.h"

#include "catalog/playlist_preference_ops.h"
#include "catalog/store_queries.h"
#include "player/wake_lock.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "vod/logging.h"
#include "vod/metadata_client.h"
#include "vod/open_link.h"

#include <QPointer>

namespace tarnovelle {

DetailsPageServices defaultDetailsPageServices()
{
    DetailsPageServices services;
    services.openLink = [](const QString &link, Navigator *navigator) { openLink(link, navigator); };
    return services;
}

// The two references are written after the wait, so the caller's variables must stay alive until
// the task ends. A category that is already set is never replaced.
QCoro::Task<void> completePseudoCategories(CatalogStore &store, PlaylistPtr playlist, ContentType type,
                                           CategoryPtr &favourites, CategoryPtr &continueWatching)
{
    if ((favourites && continueWatching) || !playlist)
        co_return;
    const CategoryList categories = co_await loadCategoriesOfType(store, playlist, false, type);
    for (const CategoryPtr &category : categories) {
        if (!favourites && category && category->category_id == kFavouritesCategoryId)
            favourites = category;
        if (!continueWatching && category && category->category_id == kContinueWatchingCategoryId)
            continueWatching = category;
    }
}

// Column 1 does not exist. With a trailer the path is 0, 2, 3; without one it is 0, 2, and 2 is
// then the favourite button.
int nextButtonColumn(int column, bool hasTrailer)
{
    if (column == 0)
        return 2;
    if (column == 2 && hasTrailer)
        return 3;
    return column;
}

// Needs no trailer flag, because nextButtonColumn() reaches 3 only when there is a trailer.
int previousButtonColumn(int column)
{
    if (column == 3)
        return 2;
    if (column == 2)
        return 0;
    return column;
}

double detailsRating(double catalogueRating, std::optional<double> voteAverage)
{
    // Exactly 0 counts as unrated. A vote average of 7.5 then gives 3.75, and with no vote either
    // the result stays 0.
    if (catalogueRating == 0 && voteAverage)
        return *voteAverage / 2;
    return catalogueRating;
}

QString ratingText(double fivePointRating)
{
    return QString::number(fivePointRating * 2, 'f', 1) + QStringLiteral(" / 10");
}

QString genresLine(const QString &genres)
{
    // Works on a copy, since replace() changes the string in place. "Action, Drama" becomes
    // "ACTION • DRAMA"; a comma without a following space is left as it is.
    return QString(genres).replace(QStringLiteral(", "), QStringLiteral(" • ")).toUpper();
}

DetailsScreenState::DetailsScreenState(const ScreenContext &context, ContentType type, DetailsPageServices services,
                                       QObject *parent)
    : ScreenState(context, parent), m_services(std::move(services)), m_type(type)
{
    // The base puts the keys back when the player above closes; the rest of the return here.
    if (context.routeObserver && context.page) {
        connect(context.routeObserver, &RouteObserver::uncovered, this, [this](Page *uncovered) {
            // The signal reports whichever page was uncovered, so other pages' returns are
            // filtered out here.
            if (uncovered && uncovered == page())
                reactivate();
        });
    }
}

void DetailsScreenState::started()
{
    screenWakeLock().setEnabled(false);
}

void DetailsScreenState::firstFrame()
{
    // The task is not awaited: it runs to its first suspension and continues from the event loop
    // afterwards.
    loadDetails();
}

std::optional<QVariantMap> DetailsScreenState::takeRouteArguments()
{
    if (!page())
        return std::nullopt;
    QVariantMap arguments = page()->arguments();
    if (arguments.isEmpty())
        return std::nullopt;
    const auto playlist = routeArgument<PlaylistPtr>(arguments, QStringLiteral("playlist"));
    if (!playlist || !*playlist) {
        closePage();
        return std::nullopt;
    }
    m_playlist = *playlist;
    // A category missing from the route stays null, which is what completeCategories() later looks
    // for.
    m_favourites = routeArgument<CategoryPtr>(arguments, QStringLiteral("favorite")).value_or(nullptr);
    m_continueWatching = routeArgument<CategoryPtr>(arguments, QStringLiteral("continueToWatch")).value_or(nullptr);
    return arguments;
}

QCoro::Task<bool> DetailsScreenState::completeCategories()
{
    QPointer<DetailsScreenState> self(this);
    // The pseudo-categories of favourites and watch marks come from the whole category list,
    // which still holds them when the viewer hid them.
    CategoryPtr favourites = m_favourites;
    CategoryPtr watching = m_continueWatching;
    // Locals are passed instead of the members because the callee writes through the references
    // after its wait. These live in the coroutine frame and remain valid even if the page is
    // destroyed meanwhile.
    co_await completePseudoCategories(store(), m_playlist, m_type, favourites, watching);
    if (!self)
        co_return false;
    m_favourites = favourites;
    m_continueWatching = watching;
    co_return true;
}

QCoro::Task<void> DetailsScreenState::toggleFavourite()
{
    const CatalogItemPtr item = shownItem();
    if (!item || !m_playlist)
        co_return;
    QPointer<DetailsScreenState> self(this);
    try {
        // Holds the playlist while its preferences are in use across the wait, even if the member
        // goes away.
        PlaylistPtr playlist = m_playlist;
        co_await setItemFavourite(store(), playlist->preferences.forType(m_type), m_favourites, !item->favorite, item);
    } catch (const std::exception &error) {
        qCWarning(lcVod).noquote() << "favourite not changed:" << redact(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // Reached after a failed write too, so the views show whatever the item's flag is now.
    publishChanges();
    Q_EMIT favouriteToggled();
}

void DetailsScreenState::openTrailer()
{
    // An unset openLink must be caught here, as calling an empty std::function throws.
    const auto trailer = detailsText(DetailsText::trailer);
    if (!trailer || trailer->isEmpty() || !m_services.openLink)
        return;
    // Checked again at the moment of opening: only a watch link on the configured site opens.
    if (const auto link = trailerWatchLink(*trailer))
        m_services.openLink(*link, navigator());
}

bool DetailsScreenState::onTop() const
{
    return navigator() && page() && navigator()->currentPage() == page();
}

void DetailsScreenState::closePage()
{
    // A pop acts on the top of the stack, so a page that is covered or already left must not
    // trigger one.
    if (onTop())
        navigator()->pop();
}

void DetailsScreenState::tapBack()
{
    closePage();
}

QString DetailsScreenState::genres() const
{
    const auto genres = detailsText(DetailsText::genres);
    return genres ? genresLine(*genres) : QString();
}

QString DetailsScreenState::ratingLabel() const
{
    // An unrated item gets an empty label instead of "0.0 / 10".
    return rating() > 0 ? ratingText(rating()) : QString();
}

QString DetailsScreenState::cast() const
{
    return detailsTextOrEmpty(DetailsText::cast);
}

QString DetailsScreenState::actors() const
{
    return detailsTextOrEmpty(DetailsText::actors);
}

QString DetailsScreenState::directors() const
{
    return detailsTextOrEmpty(DetailsText::directors);
}

QString DetailsScreenState::backdrop() const
{
    return detailsTextOrEmpty(DetailsText::backdrop);
}

bool DetailsScreenState::hasTrailer() const
{
    const auto trailer = detailsText(DetailsText::trailer);
    return trailer && !trailer->isEmpty();
}

bool DetailsScreenState::favourite() const
{
    const CatalogItemPtr item = shownItem();
    return item && item->favorite;
}

double DetailsScreenState::watchedFraction() const
{
    const CatalogItemPtr item = shownItem();
    return item ? item->continueToWatch : 0;
}

} // namespace tarnovelle
