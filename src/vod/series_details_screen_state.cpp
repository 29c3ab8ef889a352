/*
 * Drives the page of one series: its header, buttons, seasons and episode list. loadDetails takes
 * the series from the route, fetches its seasons and episodes, then the metadata, and publishes
 * after each stage. m_focusRow decides where a key goes: while it is None the first arrow or
 * select key only places the focus, and in the Episodes row those keys are passed to
 * m_episodeList. The list's playRequested signal leads to playEpisode, which either starts the
 * outside player or pushes the play route. A change of season or focus goes through
 * updateEpisodeList before publishChanges.
 */
#include "vod/series_details_screen_state.h"

#include "catalog/playlist_preference_ops.h"
#include "catalog/settings.h"
#include "core/app_hooks.h"
#include "player/external_player.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "views/option_menu_controller.h"
#include "vod/logging.h"
#include "vod/metadata_client.h"

namespace tarnovelle {

namespace {

QString numberText(const std::optional<qint64> &number)
{
    return number ? QString::number(*number) : QString();
}

} // namespace

// Picks the episode that the play button starts. Null comes back only for an empty list or a null
// first entry, and playLastWatched tests for it.
EpisodePtr findLastWatchedEpisode(const SeriesInfo &info, qint64 lastEpisode, qint64 lastSeason)
{
    if (info.episodes.empty())
        return nullptr;
    // Both at -1 stands for nothing recorded, so play starts with the first listed episode.
    if (lastEpisode == -1 && lastSeason == -1)
        return info.episodes.front();
    for (const EpisodePtr &episode : info.episodes) {
        // Season and number must both match, since numbers repeat between seasons: 2 and 5 find S2
        // E5, not S1 E5.
        if (episode && episode->season == lastSeason && episode->episodeNumber == lastEpisode)
            return episode;
    }
    // The panel no longer lists the recorded episode: start at the beginning instead of nothing.
    return info.episodes.front();
}

namespace {

// Why an account that may not play gives the outside player nothing.
QString accountRefusal(AccountStatus status)
{
    switch (status) {
    case AccountStatus::EXPIRED: return QStringLiteral("The external player was not started: the playlist's account has expired.");
    case AccountStatus::DISABLED: return QStringLiteral("The external player was not started: the playlist's account is disabled.");
    case AccountStatus::NOT_FOUND:
    case AccountStatus::OK: break;
    }
    return QStringLiteral("The external player was not started: the playlist's account was not found.");
}

} // namespace

QString episodeStreamUrlIfAccountOk(const Episode &episode, const Account &account)
{
    // An account that is not OK yields an empty address, which playEpisode turns into a refusal
    // instead of starting a player.
    return account.status == AccountStatus::OK ? episode.url : QString();
}

// The outside player setting is read once here, so a change made while the page is open takes
// effect on the next one.
SeriesDetailsScreenState::SeriesDetailsScreenState(const ScreenContext &context, DetailsPageServices services,
                                                   QObject *parent)
    : DetailsScreenState(context, ContentType::series, std::move(services), parent),
      m_episodeList(this),
      m_externalPlayerVods(globalSettings().externalPlayerVods)
{
    connect(&m_episodeList, &EpisodeListState::focusMoved, this, [this] { publishChanges(); });
    connect(&m_episodeList, &EpisodeListState::playRequested, this, &SeriesDetailsScreenState::playEpisode);
}

QCoro::Task<BackAnswer> SeriesDetailsScreenState::keyBack()
{
    // The page leaves itself; the key host then finds it already gone.
    closePage();
    co_return BackAnswer::MayClose;
}

QCoro::Task<void> SeriesDetailsScreenState::loadDetails()
{
    const std::optional<SeriesPtr> series = takeRouteStream<SeriesPtr>();
    if (!series)
        co_return;
    m_series = *series;

    // The awaits below may outlast the page; this tells whether members may still be touched.
    QPointer<SeriesDetailsScreenState> self(this);
    try {
        const bool stillShown = co_await completeCategories();
        if (!stillShown)
            co_return;

        const Account account = m_playlist->account;
        QCoro::Task<SeriesInfoPtr> asking = fetchSeriesInfo(m_series, account, RequestOwner(this));
        SeriesInfoPtr info = co_await std::move(asking);
        if (!self)
            co_return;
        // A null answer is replaced by an empty record, so m_info can be read without a test from
        // here on.
        setInfo(info ? info : emptySeriesInfo());
        m_infoDone = true;
        qCInfo(lcVod) << "series details:" << m_info->episodes.size() << "episodes";
        m_selectedSeason = m_info->seasons.empty() ? 1 : m_info->seasons.front();
        // Without episodes, select does nothing in the button row, so the focus goes to Back even
        // if it stood elsewhere. With episodes, a focus that a key set during loading is kept.
        if (m_info->episodes.empty()) {
            // No info at all: the panel's own message about the failure is shown already.
            if (info) {
                MessageOptions message;
                message.message = QStringLiteral("No episode available for selected TV series");
                message.dismissLabel = QStringLiteral("Okay");
                showMessage(message);
            }
            m_focusRow = FocusRow::Back;
            m_focusColumn = 0;
        } else if (m_focusRow == FocusRow::None) {
            // The page shows its focus as soon as it has something to focus: the play button.
            m_focusRow = FocusRow::Buttons;
            m_focusColumn = 0;
        }
        // Comes after season and focus are set, as both are handed to the list.
        updateEpisodeList();
        publishChanges();

        const std::vector<qint64> seasonList = m_info->seasons;
        QCoro::Task<TmdbSeriesDetails> looking
            = fetchSeriesMetadata(account.language, seasonList, m_series->name, m_series->tmdb, RequestOwner(this));
        TmdbSeriesDetails metadata = co_await std::move(looking);
        if (!self)
            co_return;
        m_details = mergeSeriesMetadata(metadata, *m_series);
        // The rows were built before the metadata came, so they are refreshed now.
        m_episodeList.refreshRows();
    } catch (const std::exception &error) {
        qCWarning(lcVod).noquote() << "series details not loaded:" << redact(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so a lookup that threw still ends the loading.
    m_metadataDone = true;
    if (!m_info)
        setInfo(emptySeriesInfo());
    if (m_focusRow == FocusRow::None)
        takeFirstFocus();
    updateEpisodeList();
    publishChanges();
}

// Does nothing until the series and its episodes are there; the last argument tells the list
// whether it holds the focus.
void SeriesDetailsScreenState::updateEpisodeList()
{
    if (m_series && hasEpisodes())
        m_episodeList.update(m_series, m_selectedSeason, m_focusRow == FocusRow::Episodes);
}

// An empty optional leaves that part alone: from column 2 in Buttons, passing only Seasons keeps
// column 2.
void SeriesDetailsScreenState::setDetailsFocus(std::optional<int> column, std::optional<FocusRow> row)
{
    if (column)
        m_focusColumn = *column;
    if (row)
        m_focusRow = *row;
    updateEpisodeList();
    publishChanges();
}

void SeriesDetailsScreenState::chooseSeason(qint64 season)
{
    m_selectedSeason = season;
    updateEpisodeList();
    publishChanges();
}

// The parameters are taken by value because the coroutine can still be suspended after its caller
// has moved on.
QCoro::Task<void> SeriesDetailsScreenState::playEpisode(EpisodePtr episode, bool external)
{
    if (!episode || !m_series || !m_playlist)
        co_return;
    if (m_externalPlayerVods || external) {
        const QString address = episodeStreamUrlIfAccountOk(*episode, m_playlist->account);
        // The refusal text is used only when the address is empty and the account is not OK;
        // otherwise the start is tried and brings its own failure text.
        const ExternalPlayerStart start = address.isEmpty() && m_playlist->account.status != AccountStatus::OK
                                              ? ExternalPlayerStart{accountRefusal(m_playlist->account.status)}
                                              : startExternalPlayer(address);
        if (!start.started()) {
            // Nothing plays, so nothing is marked as watched; the header still shows the choice.
            m_selectedEpisode = episode;
            publishChanges();
            MessageOptions message;
            message.message = start.failure;
            message.dismissLabel = QStringLiteral("Okay");
            showMessage(message);
            co_return;
        }
        QPointer<SeriesDetailsScreenState> self(this);
        // A missing season or episode number goes in as an empty RecordMap, not as 0.
        RecordMap progress{{"s", episode->season ? RecordMap(*episode->season) : RecordMap()},
                           {"e", episode->episodeNumber ? RecordMap(*episode->episodeNumber) : RecordMap()},
                           {"w", 0.000001}};
        PlaylistPtr playlist = m_playlist;
        co_await recordWatchProgress(store(), playlist->preferences.s, m_continueWatching, std::move(progress),
                                     m_series);
        if (!self)
            co_return;
        m_selectedEpisode = episode;
        publishChanges();
        co_return;
    }
    if (!navigator())
        co_return;
    QVariantMap arguments{{QStringLiteral("series"), routeValue(m_series)},
                          {QStringLiteral("episode"), QVariant::fromValue(episode)},
                          {QStringLiteral("playlist"), routeValue(m_playlist)},
                          {QStringLiteral("continueToWatch"), QVariant::fromValue(m_continueWatching)}};
    arguments.insert(QStringLiteral("tmdbTitle"),
                     m_details && m_details->originalName ? QVariant(*m_details->originalName) : QVariant());
    navigator()->push(QStringLiteral("/series/play"), arguments);
}

void SeriesDetailsScreenState::playLastWatched()
{
    if (!m_info || !m_series)
        return;
    // Passing false leaves the choice of player to the setting.
    if (EpisodePtr episode = findLastWatchedEpisode(*m_info, m_series->lastEpisodeWatched, m_series->lastSeasonWatched))
        playEpisode(episode, false);
}

// The last watched numbers on the series may have moved on since the page was left, so the
// header's episode is looked up anew. With no match the earlier choice stays.
void SeriesDetailsScreenState::reactivate()
{
    if (m_info && m_series) {
        for (const EpisodePtr &episode : m_info->episodes) {
            if (episode && episode->season == m_series->lastSeasonWatched
                && episode->episodeNumber == m_series->lastEpisodeWatched) {
                m_selectedEpisode = episode;
                break;
            }
        }
    }
    publishChanges();
}

// Returns true when it has used up the key: the first press only shows the focus, on the buttons
// if there are episodes, else on Back.
bool SeriesDetailsScreenState::takeFirstFocus()
{
    if (m_focusRow != FocusRow::None)
        return false;
    if (hasEpisodes())
        setDetailsFocus(0, FocusRow::Buttons);
    else
        setDetailsFocus(0, FocusRow::Back);
    return true;
}

QCoro::Task<bool> SeriesDetailsScreenState::keyUp(int)
{
    if (takeFirstFocus())
        co_return true;
    switch (m_focusRow) {
    case FocusRow::Episodes:
        // The focus leaves the list for the seasons only when the list answers that it did not
        // take the key.
        if (!co_await sendKey(&m_episodeList, KeySlot::Up))
            setDetailsFocus(std::nullopt, FocusRow::Seasons);
        break;
    case FocusRow::Seasons: setDetailsFocus(0, FocusRow::Buttons); break;
    case FocusRow::Buttons: setDetailsFocus(0, FocusRow::Back); break;
    default: break;
    }
    co_return true;
}

QCoro::Task<bool> SeriesDetailsScreenState::keyDown(int)
{
    if (takeFirstFocus())
        co_return true;
    if (!hasEpisodes())
        co_return true;
    switch (m_focusRow) {
    case FocusRow::Back: setDetailsFocus(0, FocusRow::Buttons); break;
    case FocusRow::Buttons: setDetailsFocus(std::nullopt, FocusRow::Seasons); break;
    case FocusRow::Seasons: setDetailsFocus(std::nullopt, FocusRow::Episodes); break;
    default: co_await sendKey(&m_episodeList, KeySlot::Down); break;
    }
    co_return true;
}

QCoro::Task<bool> SeriesDetailsScreenState::keyLeft(int)
{
    if (takeFirstFocus())
        co_return true;
    if (m_focusRow == FocusRow::Episodes) {
        co_await sendKey(&m_episodeList, KeySlot::Left);
    } else if (m_focusRow == FocusRow::Seasons) {
        // Stops at the first season; the -1 of an unlisted season fails the test too.
        if (const int index = seasonIndex(); index > 0)
            chooseSeason(seasons()[std::size_t(index - 1)]);
    } else if (m_focusRow == FocusRow::Buttons) {
        setDetailsFocus(previousButtonColumn(m_focusColumn), FocusRow::Buttons);
    }
    co_return true;
}

QCoro::Task<bool> SeriesDetailsScreenState::keyRight(int)
{
    if (takeFirstFocus())
        co_return true;
    if (m_focusRow == FocusRow::Episodes) {
        co_await sendKey(&m_episodeList, KeySlot::Right);
    } else if (m_focusRow == FocusRow::Seasons) {
        // The lower bound matters: an unlisted season gives -1, and -1 + 1 would pick the first
        // one. With 3 seasons, index 2 is the end.
        if (const int index = seasonIndex(); index >= 0 && index + 1 < int(seasons().size()))
            chooseSeason(seasons()[std::size_t(index + 1)]);
    } else if (m_focusRow == FocusRow::Buttons) {
        setDetailsFocus(nextButtonColumn(m_focusColumn, hasTrailer()), FocusRow::Buttons);
    }
    co_return true;
}

QCoro::Task<bool> SeriesDetailsScreenState::keySelect()
{
    if (takeFirstFocus())
        co_return true;
    switch (m_focusRow) {
    case FocusRow::Back: closePage(); break;
    case FocusRow::Episodes: co_await sendKey(&m_episodeList, KeySlot::Select); break;
    case FocusRow::Seasons: openSeasonMenu(); break;
    case FocusRow::Buttons:
        if (!hasEpisodes())
            break;
        if (m_focusColumn == 0)
            playLastWatched();
        else if (m_focusColumn == 2 && hasTrailer())
            openTrailer();
        else if (m_focusColumn == favouriteColumn())
            co_await toggleFavourite();
        break;
    default: break;
    }
    co_return true;
}

// Only the episode list gets a long press of its own; elsewhere it acts as a plain select.
QCoro::Task<bool> SeriesDetailsScreenState::keyLongSelect()
{
    if (m_focusRow == FocusRow::Episodes) {
        co_await sendKey(&m_episodeList, KeySlot::LongSelect);
        co_return true;
    }
    co_return co_await keySelect();
}

void SeriesDetailsScreenState::openSeasonMenu()
{
    if (!m_info || m_info->seasons.empty())
        return;
    // The menu's callbacks may run after the page is gone, hence the guarded pointer.
    QPointer<SeriesDetailsScreenState> self(this);
    QList<MenuAction> entries;
    for (qint64 season : m_info->seasons)
        entries.append({seasonEntryText(*m_info, season), [self, season] { if (self) self->chooseSeason(season); }});
    // An unlisted season gives -1, which is raised to 0, the first entry.
    openOptionMenu(entries, QStringLiteral("Seasons"), std::max(0, seasonIndex()));
}

void SeriesDetailsScreenState::tapPlay()
{
    playLastWatched();
}

void SeriesDetailsScreenState::tapTrailer()
{
    setDetailsFocus(2, FocusRow::Buttons);
    openTrailer();
}

void SeriesDetailsScreenState::tapFavourite()
{
    setDetailsFocus(favouriteColumn(), FocusRow::Buttons);
    toggleFavourite();
}

void SeriesDetailsScreenState::tapSeason(int index)
{
    if (index >= 0 && index < int(seasons().size()))
        chooseSeason(seasons()[std::size_t(index)]);
}

const std::vector<qint64> &SeriesDetailsScreenState::seasons() const
{
    // A reference is returned, so the empty list must outlive the call.
    static const std::vector<qint64> none;
    return m_info ? m_info->seasons : none;
}

void SeriesDetailsScreenState::setInfo(SeriesInfoPtr info)
{
    // Stored first, since seasons() reads m_info; with a null info the loop runs zero times and
    // *m_info is not touched.
    m_info = std::move(info);
    std::vector<LabelRow> rows;
    for (qint64 season : seasons())
        rows.push_back({seasonEntryText(*m_info, season), {}, int(season)});
    m_seasons.setRows(std::move(rows));
}

// Gives the position in the list, not the season's number: with seasons 1, 3, 4 and 3 selected the
// result is 1.
int SeriesDetailsScreenState::seasonIndex() const
{
    const auto &list = seasons();
    const auto it = std::find(list.begin(), list.end(), m_selectedSeason);
    return it == list.end() ? -1 : int(it - list.begin());
}

// A chosen episode takes over the heading; one without a title but with number 4 reads "Episode
// 4".
QString SeriesDetailsScreenState::title() const
{
    if (m_selectedEpisode)
        return m_selectedEpisode->title ? *m_selectedEpisode->title
                                        : QStringLiteral("Episode ") + numberText(m_selectedEpisode->episodeNumber);
    return m_series ? m_series->name : QString();
}

QString SeriesDetailsScreenState::infoLine() const
{
    if (!m_series)
        return QString();
    QString line = m_series->name + QStringLiteral("  • ");
    std::optional<QString> date = m_details ? m_details->firstAirDate : std::nullopt;
    // Season 2, episode 5 adds "S2 E5", and the episode's own air date wins over the series' first
    // one.
    if (m_selectedEpisode) {
        line += QStringLiteral("S") + numberText(m_selectedEpisode->season) + QStringLiteral(" E")
                + numberText(m_selectedEpisode->episodeNumber) + QStringLiteral("  • ");
        if (m_selectedEpisode->airDate)
            date = m_selectedEpisode->airDate;
    }
    if (date)
        line += date->toUpper();
    return line;
}

// Zero or less counts as no rating, so an episode rated 0 falls through to the series' value.
double SeriesDetailsScreenState::rating() const
{
    if (m_selectedEpisode && m_selectedEpisode->rating && *m_selectedEpisode->rating > 0)
        return *m_selectedEpisode->rating;
    if (m_details && m_details->rating && *m_details->rating > 0)
        return *m_details->rating;
    return 0;
}

QString SeriesDetailsScreenState::overview() const
{
    if (m_selectedEpisode && m_selectedEpisode->plot)
        return *m_selectedEpisode->plot;
    return detailsTextOrEmpty(DetailsText::overview);
}

QString SeriesDetailsScreenState::episodeLabel() const
{
    // Episode 0 still gets a label; a negative value such as -1 gives an empty text.
    return m_series && m_series->lastEpisodeWatched >= 0 ? QString::number(m_series->lastEpisodeWatched) : QString();
}

} // namespace tarnovelle
