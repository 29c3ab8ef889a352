/*
 * Links the subtitle panel with the player and the stored language preference. The constructor
 * fills the panel's input from the played item and gives it two callbacks. Each callback writes
 * the preference first, then passes the track or text to the player, then emits the signal. Both
 * steps can suspend, so the object is checked again after each one before its members are used.
 */
#include "player/subtitle_choice.h"

#include "player/player_host.h"

#include <QPointer>

namespace tarnovelle {

SubtitleChoice::SubtitleChoice(PlayerHost *host, PlayedItem item, QObject *parent)
    : QObject(parent), m_host(host), m_item(std::move(item))
{
    SubtitlePanelInput input;
    // An episode without its series is searched by the stream's own name, as a film is.
    input.search.title = m_item.series && m_item.episode ? m_item.series->name : m_item.stream->name;
    if (m_item.episode) {
        input.search.season = m_item.episode->season;
        input.search.episode = m_item.episode->episodeNumber;
        input.search.releaseDate = m_item.series ? m_item.series->releaseDate : std::nullopt;
    } else if (auto movie = std::dynamic_pointer_cast<Movie>(m_item.stream)) {
        input.search.releaseDate = movie->releaseDate;
    }
    input.search.metadataTitle = m_item.tmdbTitle;
    if (ContentPreferences *prefs = m_item.preferences())
        input.rememberedLanguage = prefs->sl;
    input.tracks = m_host->subtitleTracks()->options();
    // A callback may run after this object is gone, so it holds a guarded pointer and then does
    // nothing.
    QPointer<SubtitleChoice> self(this);
    input.onSubtitleText = [self](QString text, QString language) -> QCoro::Task<> {
        if (self)
            co_await self->applyDownloadedSubtitle(std::move(text), std::move(language));
    };
    input.onTrackChosen = [self](QString id) -> QCoro::Task<> {
        if (self)
            co_await self->chooseEmbeddedTrack(std::move(id));
    };
    m_panel = new SubtitlePanelState(std::move(input), this);
    connect(m_host->subtitleTracks(), &TrackListModel::optionsChanged, this,
            [this] { m_panel->setSubtitleTracks(m_host->subtitleTracks()->options()); });
}

QCoro::Task<> SubtitleChoice::rememberLanguage(std::optional<QString> language)
{
    // The preferences live in the playlist, which this copy keeps while they are written.
    const PlaylistPtr keepPlaylist = m_item.playlist;
    ContentPreferences *prefs = m_item.preferences();
    if (!prefs)
        co_return;
    prefs->sl = std::move(language);
    if (prefs->onChanged) {
        // The local copy keeps the callable alive while its coroutine is suspended, even if the
        // preferences get another one meanwhile.
        const auto changed = prefs->onChanged;
        co_await changed();
    }
}

QCoro::Task<> SubtitleChoice::chooseEmbeddedTrack(QString id)
{
    QPointer<SubtitleChoice> self(this);
    // With no language stored, the next panel starts no silent search over the chosen track.
    co_await rememberLanguage(std::nullopt);
    if (!self)
        co_return;
    co_await m_host->selectSubtitleTrack(std::move(id));
    if (self)
        Q_EMIT self->applied();
}

QCoro::Task<> SubtitleChoice::applyDownloadedSubtitle(QString text, QString language)
{
    QPointer<SubtitleChoice> self(this);
    co_await rememberLanguage(std::move(language));
    if (!self)
        co_return;
    co_await m_host->setSubtitleText(std::optional<QString>(std::move(text)));
    if (self)
        Q_EMIT self->applied();
}

} // namespace tarnovelle
