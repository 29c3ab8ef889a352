/*
 * Drives the page of one movie: takes the movie from the route, fills in its details in two stages
 * and turns keys and taps into focus moves or actions. loadDetails stores the movie first, then
 * the panel's answer, then the metadata service's, and calls publishChanges after each stage so
 * the view can follow. Focus is a column and row pair, with row -1 for the control that closes the
 * page and row 0 for the buttons. The arrow keys are thin coroutines over the step methods, and
 * taps end in the same actions as keySelect.
 */
#include "vod/movie_details_screen_state.h"

#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "vod/logging.h"
#include "vod/metadata_client.h"
#include "vod/panel_movie_info.h"

#include <QTimer>

namespace tarnovelle {

MovieDetailsScreenState::MovieDetailsScreenState(const ScreenContext &context, DetailsPageServices services,
                                                 QObject *parent)
    : DetailsScreenState(context, ContentType::vods, std::move(services), parent)
{
}

QCoro::Task<bool> MovieDetailsScreenState::keyUp(int)
{
    co_return stepUp();
}

QCoro::Task<bool> MovieDetailsScreenState::keyDown(int)
{
    co_return stepDown();
}

QCoro::Task<bool> MovieDetailsScreenState::keyLeft(int)
{
    co_return stepLeft();
}

QCoro::Task<bool> MovieDetailsScreenState::keyRight(int)
{
    co_return stepRight();
}

QCoro::Task<BackAnswer> MovieDetailsScreenState::keyBack()
{
    co_return stepBack() ? BackAnswer::MayClose : BackAnswer::Stay;
}

// There is no co_return here: this is a plain function that hands on keySelect's task, so a long
// press acts as a short one.
QCoro::Task<bool> MovieDetailsScreenState::keyLongSelect()
{
    return keySelect();
}

QCoro::Task<void> MovieDetailsScreenState::loadDetails()
{
    const std::optional<MoviePtr> movie = takeRouteStream<MoviePtr>();
    // Without a movie in the route the page stays empty and m_lookupsDone stays false.
    if (!movie)
        co_return;
    m_movie = *movie;
    publishChanges();
    reveal();
    // The page can be destroyed while a lookup is awaited, so self is tested after each fetch
    // before a member is touched.
    QPointer<MovieDetailsScreenState> self(this);

    try {
        const bool stillShown = co_await completeCategories();
        if (!stillShown)
            co_return;
        const Account account = m_playlist->account;
        QCoro::Task<PanelMovieInfo> asking = fetchMovieInfo(m_movie, account, RequestOwner(this));
        const PanelMovieInfo panel = co_await std::move(asking);
        if (!self)
            co_return;
        // The panel's details are shown at once; the metadata service's are merged in later.
        TmdbMovieDetails panelOnly;
        m_details = mergeMovieMetadata(panelOnly, panel);
        publishChanges();
        std::optional<qint64> id = m_movie->tmdb;
        QCoro::Task<TmdbMovieDetails> looking
            = fetchMovieMetadata(account.language, m_movie->name, id, RequestOwner(this));
        TmdbMovieDetails metadata = co_await std::move(looking);
        if (!self)
            co_return;
        // The panel is merged again because this assignment replaces the whole record; without it
        // the panel's runtime or trailer would vanish here.
        m_details = mergeMovieMetadata(metadata, panel);
        publishChanges();
    } catch (const std::exception &error) {
        // A failed metadata lookup lands here with the panel's details still in m_details, so the
        // page keeps them.
        qCWarning(lcVod).noquote() << "movie details not loaded:" << redact(QString::fromUtf8(error.what()));
    }
    if (self)
        m_lookupsDone = true;
}

void MovieDetailsScreenState::playMovie()
{
    if (!m_movie || !navigator())
        return;
    QVariantMap arguments{{QStringLiteral("stream"), routeValue(m_movie)},
                          {QStringLiteral("playlist"), routeValue(m_playlist)},
                          {QStringLiteral("continueToWatch"), QVariant::fromValue(m_continueWatching)}};
    // The key is present even without an original title, then holding an invalid QVariant.
    arguments.insert(QStringLiteral("tmdbTitle"),
                     m_details && m_details->originalTitle ? QVariant(*m_details->originalTitle) : QVariant());
    navigator()->push(QStringLiteral("/movie/play"), arguments);
}

void MovieDetailsScreenState::setFocus(int column, int row)
{
    if (m_focusColumn == column && m_focusRow == row)
        return;
    m_focusColumn = column;
    m_focusRow = row;
    publishChanges();
}

bool MovieDetailsScreenState::stepRight()
{
    if (m_focusRow == 0)
        setFocus(nextButtonColumn(m_focusColumn, hasTrailer()), 0);
    return true;
}

bool MovieDetailsScreenState::stepLeft()
{
    if (m_focusRow == 0)
        setFocus(previousButtonColumn(m_focusColumn), 0);
    return true;
}

// Up drops the column: from column 2, row 0 the focus goes to (0, -1), and Down then returns it to
// (0, 0), not to column 2.
bool MovieDetailsScreenState::stepUp()
{
    if (m_focusRow == 0)
        setFocus(0, -1);
    return true;
}

bool MovieDetailsScreenState::stepDown()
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
        co_await toggleFavourite();
    co_return true;
}

bool MovieDetailsScreenState::stepBack()
{
    // The page leaves at once; the key host (which closes a pushed page whose back may close)
    // and a close request (which also asks here) find it already gone.
    closePage();
    return true;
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
    // The task is not awaited; QCoro tasks start at once, so the change is already under way when
    // this returns.
    toggleFavourite();
}

QString MovieDetailsScreenState::title() const
{
    return m_movie ? m_movie->name : QString();
}

QString MovieDetailsScreenState::releaseDate() const
{
    return m_details && m_details->releaseDate ? m_details->releaseDate->toUpper() : QString();
}

// A runtime of 95 reads "95 min"; a missing one gives an empty text.
QString MovieDetailsScreenState::runtime() const
{
    return m_details && m_details->runtime ? QString::number(*m_details->runtime) + QStringLiteral(" min") : QString();
}

QString MovieDetailsScreenState::overview() const
{
    return detailsTextOrEmpty(DetailsText::overview);
}

double MovieDetailsScreenState::rating() const
{
    if (!m_movie)
        return 0;
    return detailsRating(m_movie->rating, m_details ? m_details->voteAverage : std::nullopt);
}

} // namespace tarnovelle
