#include "vod/movie_details_screen_state.h"

#include "catalog/playlist_preference_ops.h"
#include "catalog/store_queries.h"
#include "player/wake_lock.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "vod/logging.h"
#include "vod/metadata_client.h"
#include "vod/open_link.h"
#include "vod/panel_movie_info.h"

#include <QTimer>

namespace tarnovelle {

DetailsPageServices defaultDetailsPageServices()
{
    DetailsPageServices services;
    services.setItemFavourite = [](ContentPreferences &preferences, CategoryPtr favourites, bool flag, CatalogItemPtr item) {
        return setItemFavourite(preferences, std::move(favourites), flag, std::move(item));
    };
    services.loadCategoriesOfType = [](PlaylistPtr playlist, bool visibleOnly, QString word) {
        return loadCategoriesOfType(std::move(playlist), visibleOnly, std::move(word));
    };
    services.openLink = [](const QString &link) { openLink(link); };
    return services;
}

MovieDetailsServices defaultMovieDetailsServices()
{
    MovieDetailsServices services;
    static_cast<DetailsPageServices &>(services) = defaultDetailsPageServices();
    services.fetchMovieInfo = [](MoviePtr movie, Account account) { return fetchMovieInfo(std::move(movie), std::move(account)); };
    services.fetchMovieMetadata = [](std::optional<QString> language, QString title, std::optional<qint64> id) {
        return fetchMovieMetadata(std::move(language), std::move(title), id);
    };
    return services;
}

QCoro::Task<void> completePseudoCategories(const DetailsPageServices &services, PlaylistPtr playlist,
                                           ContentType type, CategoryPtr &favourites, CategoryPtr &continueWatching)
{
    if ((favourites && continueWatching) || !services.loadCategoriesOfType || !playlist)
        co_return;
    const QString word = QString::fromLatin1(tableWord(type));
    const CategoryList categories = co_await services.loadCategoriesOfType(playlist, false, word);
    for (const CategoryPtr &category : categories) {
        if (!favourites && category && category->category_id == kFavoritesCategoryId)
            favourites = category;
        if (!continueWatching && category && category->category_id == kContinueWatchingCategoryId)
            continueWatching = category;
    }
}

int nextButtonColumn(int column, bool hasTrailer)
{
    if (column == 0)
        return 2;
    if (column == 2 && hasTrailer)
        return 3;
    return column;
}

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
    return QString(genres).replace(QStringLiteral(", "), QStringLiteral(" • ")).toUpper();
}

MovieDetailsScreenState::MovieDetailsScreenState(const ScreenContext &context, MovieDetailsServices services,
                                                 QObject *parent)
    : ScreenState(context, parent), m_services(std::move(services))
{
    // The base puts the keys back when the player above closes; the rest of the return here.
    if (context.routeObserver && context.page) {
        connect(context.routeObserver, &RouteObserver::uncovered, this, [this](Page *uncovered) {
            if (uncovered && uncovered == page())
                reactivateMovieDetails();
        });
    }
}

void MovieDetailsScreenState::started()
{
    screenWakeLock().setEnabled(false);
}

void MovieDetailsScreenState::installKeys(KeyHandlerSet &keys)
{
    QPointer<MovieDetailsScreenState> self(this);
    keys.onUp = [self](int) -> QCoro::Task<bool> { co_return self ? self->keyUp() : true; };
    keys.onDown = [self](int) -> QCoro::Task<bool> { co_return self ? self->keyDown() : true; };
    keys.onLeft = [self](int) -> QCoro::Task<bool> { co_return self ? self->keyLeft() : true; };
    keys.onRight = [self](int) -> QCoro::Task<bool> { co_return self ? self->keyRight() : true; };
    keys.onSelect = [self](int) -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        co_return co_await self->keySelect();
    };
    keys.onLongSelect = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        co_return co_await self->keySelect();
    };
    keys.onBack = [self]() -> QCoro::Task<bool> { co_return self ? self->keyBack() : true; };
    keys.onRefocus = noopKeyHandler;
}

void MovieDetailsScreenState::firstFrameDrawn()
{
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    loadMovieDetails();
}

QCoro::Task<void> MovieDetailsScreenState::loadMovieDetails()
{
    if (!page())
        co_return;
    const QVariantMap arguments = page()->arguments();
    if (arguments.isEmpty())
        co_return;
    const auto playlist = routeArgument<PlaylistPtr>(arguments, QStringLiteral("playlist"));
    const auto movie = routeArgument<MoviePtr>(arguments, QStringLiteral("stream"));
    if (!playlist || !*playlist || !movie || !*movie) {
        closePage();
        co_return;
    }
    m_playlist = *playlist;
    m_favourites = routeArgument<CategoryPtr>(arguments, QStringLiteral("favorite")).value_or(nullptr);
    m_continueWatching = routeArgument<CategoryPtr>(arguments, QStringLiteral("continueToWatch")).value_or(nullptr);
    m_movie = *movie;
    Q_EMIT changed();
    QPointer<MovieDetailsScreenState> self(this);
    QTimer::singleShot(fadeInDelayMs, this, [this] {
        m_shown = true;
        Q_EMIT changed();
    });

    try {
        // The pseudo-categories of favourites and watch marks come from the whole category list,
        // which still holds them when the viewer hid them.
        CategoryPtr favourites = m_favourites;
        CategoryPtr watching = m_continueWatching;
        co_await completePseudoCategories(m_services, m_playlist, ContentType::vods, favourites, watching);
        if (!self)
            co_return;
        m_favourites = favourites;
        m_continueWatching = watching;
        const Account account = m_playlist->account;
        const PanelMovieInfo panel = co_await m_services.fetchMovieInfo(m_movie, account);
        if (!self)
            co_return;
        std::optional<qint64> id = m_movie->tmdb;
        TmdbMovieDetails metadata = co_await m_services.fetchMovieMetadata(account.language, m_movie->name, id);
        if (!self)
            co_return;
        m_details = mergeMovieMetadata(metadata, panel);
        Q_EMIT changed();
    } catch (const std::exception &error) {
        qCWarning(lcVod).noquote() << "movie details not loaded:" << redact(QString::fromUtf8(error.what()));
    }
}

void MovieDetailsScreenState::playMovie()
{
    if (!m_movie || !navigator())
        return;
    QVariantMap arguments{{QStringLiteral("stream"), routeValue(m_movie)},
                          {QStringLiteral("playlist"), routeValue(m_playlist)},
                          {QStringLiteral("continueToWatch"), QVariant::fromValue(m_continueWatching)}};
    arguments.insert(QStringLiteral("tmdbTitle"),
                     m_details && m_details->originalTitle ? QVariant(*m_details->originalTitle) : QVariant());
    navigator()->push(QStringLiteral("/movie/play"), arguments);
}

QCoro::Task<void> MovieDetailsScreenState::toggleMovieFavourite()
{
    if (!m_movie || !m_playlist || !m_services.setItemFavourite)
        co_return;
    QPointer<MovieDetailsScreenState> self(this);
    try {
        PlaylistPtr playlist = m_playlist;
        co_await m_services.setItemFavourite(playlist->preferences.m, m_favourites, !m_movie->favorite, m_movie);
    } catch (const std::exception &error) {
        qCWarning(lcVod).noquote() << "favourite not changed:" << redact(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    if (m_services.onChanged)
        m_services.onChanged();
    Q_EMIT changed();
}

void MovieDetailsScreenState::reactivateMovieDetails()
{
    // The keys are back already (the base); the player updated the movie's watched fraction; the preferences are read from the
    // playlist at every use.
    Q_EMIT changed();
}

bool MovieDetailsScreenState::onTop() const
{
    return navigator() && page() && navigator()->currentPage() == page();
}

void MovieDetailsScreenState::closePage()
{
    if (onTop())
        navigator()->pop();
}

void MovieDetailsScreenState::setFocus(int column, int row)
{
    if (m_focusColumn == column && m_focusRow == row)
        return;
    m_focusColumn = column;
    m_focusRow = row;
    Q_EMIT changed();
}

bool MovieDetailsScreenState::keyRight()
{
    if (m_focusRow == 0)
        setFocus(nextButtonColumn(m_focusColumn, hasTrailer()), 0);
    return true;
}

bool MovieDetailsScreenState::keyLeft()
{
    if (m_focusRow == 0)
        setFocus(previousButtonColumn(m_focusColumn), 0);
    return true;
}

bool MovieDetailsScreenState::keyUp()
{
    if (m_focusRow == 0)
        setFocus(0, -1);
    return true;
}

bool MovieDetailsScreenState::keyDown()
{
    if (m_focusRow == -1)
        setFocus(0, 0);
    return true;
}

QCoro::Task<bool> MovieDetailsScreenState::keySelect()
{
    if (m_focusRow == -1) {
        closePage();
        co_return true;
    }
    if (m_focusColumn == 0)
        playMovie();
    else if (m_focusColumn == 2 && hasTrailer())
        openTrailer();
    else if (m_focusColumn == favouriteColumn())
        co_await toggleMovieFavourite();
    co_return true;
}

bool MovieDetailsScreenState::keyBack()
{
    // The page host does not close a page on the back key; a close request (which also asks
    // here) finds the page already gone.
    closePage();
    return true;
}

void MovieDetailsScreenState::openTrailer()
{
    if (!hasTrailer() || !m_services.openLink)
        return;
    // Checked again at the moment of opening: only a watch link on the configured site opens.
    if (const auto link = trailerWatchLink(*m_details->trailer))
        m_services.openLink(*link);
}

void MovieDetailsScreenState::tapPlay()
{
    playMovie();
}

void MovieDetailsScreenState::tapTrailer()
{
    setFocus(2, 0);
    openTrailer();
}

void MovieDetailsScreenState::tapFavourite()
{
    setFocus(favouriteColumn(), 0);
    toggleMovieFavourite();
}

void MovieDetailsScreenState::tapBack()
{
    closePage();
}

QString MovieDetailsScreenState::title() const
{
    return m_movie ? m_movie->name : QString();
}

QString MovieDetailsScreenState::genres() const
{
    return m_details && m_details->genres ? genresLine(*m_details->genres) : QString();
}

QString MovieDetailsScreenState::releaseDate() const
{
    return m_details && m_details->releaseDate ? m_details->releaseDate->toUpper() : QString();
}

QString MovieDetailsScreenState::runtime() const
{
    return m_details && m_details->runtime ? QString::number(*m_details->runtime) + QStringLiteral(" min") : QString();
}

QString MovieDetailsScreenState::overview() const
{
    return m_details ? m_details->overview.value_or(QString()) : QString();
}

double MovieDetailsScreenState::rating() const
{
    if (!m_movie)
        return 0;
    return detailsRating(m_movie->rating, m_details ? m_details->voteAverage : std::nullopt);
}

QString MovieDetailsScreenState::ratingLabel() const
{
    return rating() > 0 ? ratingText(rating()) : QString();
}

QString MovieDetailsScreenState::cast() const
{
    return m_details ? m_details->cast.value_or(QString()) : QString();
}

QString MovieDetailsScreenState::actors() const
{
    return m_details ? m_details->actors.value_or(QString()) : QString();
}

QString MovieDetailsScreenState::directors() const
{
    return m_details ? m_details->directors.value_or(QString()) : QString();
}

QString MovieDetailsScreenState::backdrop() const
{
    return m_details ? m_details->backdrop.value_or(QString()) : QString();
}

bool MovieDetailsScreenState::hasTrailer() const
{
    return m_details && m_details->trailer && !m_details->trailer->isEmpty();
}

bool MovieDetailsScreenState::favourite() const
{
    return m_movie && m_movie->favorite;
}

double MovieDetailsScreenState::watchedFraction() const
{
    return m_movie ? m_movie->continueToWatch : 0;
}

} // namespace tarnovelle
