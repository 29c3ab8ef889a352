/*
 * Holds the state that live TV viewing shares: the channels, what is selected, what is playing,
 * and how it is shown. Setters compare first, store the new value and only then signal, so a
 * listener reads the new state and an unchanged value causes no signal. The selected and the
 * playing channel are independent, and showsReplay decides whether the replayed programme or the
 * selected channel's current one is displayed. The selected position is derived, and is worked out
 * again whenever the channel list or the selection changes.
 */
#include "livetv/live_session.h"

#include "catalog/epg_timeline.h"

#include <algorithm>

namespace tarnovelle {

namespace {

// Whether a channel's day shows alike, row by row: the programmes, their placeholders and
// their replay marks.
bool sameDay(const EpgProgrammeList &a, const EpgProgrammeList &b)
{
    // With both end iterators given, days of different length compare as unequal instead of
    // reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const EpgProgramme &x, const EpgProgramme &y) {
        return sameProgramme(x, y) && x.dummy == y.dummy && x.catchupAvailable == y.catchupAvailable;
    });
}

} // namespace

bool sameProgramme(const EpgProgramme &a, const EpgProgramme &b)
{
    return a.id == b.id && a.start == b.start && a.stop == b.stop && a.title == b.title;
}

bool sameProgramme(const std::optional<EpgProgramme> &a, const std::optional<EpgProgramme> &b)
{
    // Two absent programmes are the same; an absent one and a present one are not.
    if (!a || !b)
        return !a && !b;
    return sameProgramme(*a, *b);
}

LiveSession::LiveSession(QObject *parent) : QObject(parent), m_categoryTimeline(std::make_shared<EpgTimeline>()) {}

void LiveSession::setChannels(std::vector<ChannelPtr> channels)
{
    if (channels == *m_channels)
        return;
    // The list is replaced, not edited, so a holder of the old pointer keeps an unchanged list.
    // The position is recomputed before the signal because listeners may read both.
    m_channels = std::make_shared<const std::vector<ChannelPtr>>(std::move(channels));
    placeSelected();
    Q_EMIT channelsChanged();
}

void LiveSession::setPlaylist(PlaylistPtr playlist)
{
    if (playlist == m_playlist)
        return;
    m_playlist = std::move(playlist);
    Q_EMIT playlistChanged();
}

void LiveSession::setCategoryTimeline(std::shared_ptr<EpgTimeline> timeline)
{
    // Null is replaced with an empty timeline, as in the constructor, so m_categoryTimeline is
    // never null.
    if (!timeline)
        timeline = std::make_shared<EpgTimeline>();
    const size_t size = timeline->programmes.size();
    // The same timeline object may have grown in place, which the pointer alone would not show. If
    // it went from 40 to 60 programmes, the remembered size differs and the change is announced.
    if (timeline == m_categoryTimeline && size == m_categoryTimelineSize)
        return;
    m_categoryTimeline = std::move(timeline);
    m_categoryTimelineSize = size;
    Q_EMIT categoryTimelineChanged();
}

void LiveSession::setSelectedChannel(ChannelPtr channel, EpgTimeline day)
{
    // Both comparisons must come before the moves overwrite the old values. Channel and day are
    // then stored together, so a listener to selectedChannelChanged already finds the new day.
    const bool channelMoved = channel != m_selectedChannel;
    const bool dayMoved = !sameDay(day.programmes, m_selectedDay.programmes);
    m_selectedChannel = std::move(channel);
    m_selectedDay = std::move(day);
    if (channelMoved)
        placeSelected();
    if (channelMoved)
        Q_EMIT selectedChannelChanged();
    if (dayMoved)
        Q_EMIT selectedDayChanged();
}

void LiveSession::placeSelected()
{
    // The position is 0 with no channel selected and -1 when the selected one is not in the list.
    // Otherwise it is the index of the first match by stream_id: selecting 9 among 7, 9, 12 gives
    // 1.
    m_selectedPosition = m_selectedChannel ? -1 : 0;
    if (!m_selectedChannel)
        return;
    const std::vector<ChannelPtr> &channels = *m_channels;
    const auto found = std::find_if(channels.begin(), channels.end(), [this](const ChannelPtr &c) {
        return c && c->stream_id == m_selectedChannel->stream_id;
    });
    if (found != channels.end())
        m_selectedPosition = int(found - channels.begin());
}

void LiveSession::setPlayingChannel(ChannelPtr channel, EpgTimeline day)
{
    const bool moved = channel != m_playingChannel || !sameDay(day.programmes, m_playingDay.programmes);
    m_playingChannel = std::move(channel);
    m_playingDay = std::move(day);
    if (moved)
        Q_EMIT playingChannelChanged();
}

bool LiveSession::isPlaying(const Channel &channel) const
{
    // Both ids must match, so a channel with the same stream_id in another list does not count as
    // playing.
    return m_playingChannel && m_playingChannel->stream_id == channel.stream_id
           && m_playingChannel->list_id == channel.list_id;
}

void LiveSession::setPlayingProgramme(std::optional<EpgProgramme> programme)
{
    // A programme equal in id, times and title is not stored, so the earlier object stays even if
    // its other fields differ.
    if (sameProgramme(programme, m_playingProgramme))
        return;
    m_playingProgramme = std::move(programme);
    Q_EMIT playingProgrammeChanged();
}

void LiveSession::setStreamAddress(std::optional<QString> address)
{
    // No address and an empty address are different values here, so going from one to the other is
    // announced.
    if (address == m_streamAddress)
        return;
    m_streamAddress = std::move(address);
    Q_EMIT streamAddressChanged();
}

// If a replay runs on one channel while another is selected, this gives the selected channel's
// current programme, not the replayed one.
std::optional<EpgProgramme> LiveSession::shownProgramme() const
{
    if (showsReplay())
        return m_playingProgramme;
    return findCurrentProgramme(m_selectedDay).second;
}

bool LiveSession::showsReplay() const
{
    // The caption sits over the selected channel's programme list and names the same channel,
    // also while another one plays (a search result only selects): the list's programmes and
    // select act on the selected channel.
    return m_playingProgramme && (!m_playingChannel || !m_selectedChannel || isPlaying(*m_selectedChannel));
}

void LiveSession::setFocusColumn(LiveColumn column)
{
    if (column == m_focusColumn)
        return;
    m_focusColumn = column;
    Q_EMIT focusColumnChanged();
}

void LiveSession::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    Q_EMIT fullScreenChanged();
}

void LiveSession::setWindowFullScreen(bool on)
{
    if (on == m_windowFullScreen)
        return;
    m_windowFullScreen = on;
    Q_EMIT windowFullScreenChanged();
}

void LiveSession::setVolume(double volume)
{
    if (volume == m_volume)
        return;
    m_volume = volume;
    Q_EMIT volumeChanged();
}

} // namespace tarnovelle
