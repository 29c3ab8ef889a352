/*
 * Serves the rows of a channel list to the view, working out what runs on a channel only once a
 * programme role of its row is read. data() answers the channel's own fields directly and goes
 * through rowAt() for the rest, which picks the channel's entries of the day out of the shared
 * timeline and keeps them in m_rows. setSharedChannels(), setSource() and refreshChannels() drop
 * the kept rows concerned before they signal, so the view's next read makes them afresh. A timer
 * moves the kept running programmes on without rebuilding any day.
 */
#include "livetv/channel_list_model.h"

#include "catalog/epg_timeline.h"
#include "catalog/programme_time.h"
#include "core/clock.h"

namespace tarnovelle {

ChannelListModel::ChannelListModel(QObject *parent) : QAbstractListModel(parent)
{
    m_refreshTimer.setInterval(refreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &ChannelListModel::refreshRunningProgrammes);
}

int ChannelListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_channels->size());
}

QHash<int, QByteArray> ChannelListModel::roleNames() const
{
    return {{NameRole, "channelName"},       {NumberRole, "number"},
            {LogoRole, "logo"},              {FavouriteRole, "favourite"},
            {ChildRole, "child"},            {HasProgrammeRole, "hasProgramme"},
            {PeriodRole, "period"},          {ProgrammeTitleRole, "programmeTitle"},
            {ProgressRole, "progress"},      {CurrentRole, "current"},
            {PlayingRole, "playing"}};
}

ChannelPtr ChannelListModel::channelAt(int row) const
{
    return row >= 0 && row < int(m_channels->size()) ? (*m_channels)[size_t(row)] : nullptr;
}

ChannelDayWindow ChannelListModel::dayWindow(qint64 nowMs, qint64 shiftHours) const
{
    // The kept day is half open, so the first call at or after local midnight drops the windows of
    // every shift. The day ends where the next date starts rather than 24 hours on, which also
    // fits days of 23 or 25 hours. The initial {0, -1} contains no time, so the first call fills
    // it in.
    if (nowMs < m_windowsDay.startMs || nowMs >= m_windowsDay.endMs) {
        const QTimeZone zone = Clock::instance().timeZone();
        const QDate date = QDateTime::fromMSecsSinceEpoch(nowMs, zone).date();
        m_windows.clear();
        m_windowsDay = {date.startOfDay(zone).toMSecsSinceEpoch(), date.addDays(1).startOfDay(zone).toMSecsSinceEpoch()};
    }
    auto found = m_windows.constFind(shiftHours);
    if (found == m_windows.constEnd())
        found = m_windows.insert(shiftHours,
                                 channelDayWindow(QDateTime::fromMSecsSinceEpoch(nowMs, Clock::instance().timeZone()),
                                                  shiftHours));
    return *found;
}

std::optional<EpgProgramme> ChannelListModel::programmeRunningAt(const Row &row, qint64 nowMs) const
{
    // Entries carry unshifted times, so the clock is moved back instead of each entry forward.
    // With a shift of 2 hours (7,200,000 ms) at 20:00, the search is for 18:00; an entry from
    // 17:30 to 18:30 matches and is returned as 19:30 to 20:30.
    const qint64 at = nowMs - row.shiftMs;
    for (const EpgChannelIndex::Entry &entry : row.day) {
        if (entry.startMs < at && at < entry.stopMs) {
            if (!m_source || entry.position >= m_source->programmes.size())
                return std::nullopt;
            const EpgProgramme &programme = m_source->programmes[entry.position];
            if (row.shiftMs == 0)
                return programme;
            // The programme belongs to the timeline shared by the whole category, so the shift is
            // applied to a copy.
            EpgProgramme moved = copyProgramme(programme);
            moved.start = moved.start.addMSecs(row.shiftMs);
            moved.stop = moved.stop.addMSecs(row.shiftMs);
            return moved;
        }
    }
    return std::nullopt;
}

// The caller must have checked the range, since the row indexes m_channels directly. The reference
// survives the making of other rows, but not the erasing of this one. A row read while there is no
// source is kept empty until setSource() clears it.
ChannelListModel::Row &ChannelListModel::rowAt(int row) const
{
    auto [found, made] = m_rows.try_emplace(row);
    Row &r = found->second;
    if (made) {
        const ChannelPtr &channel = (*m_channels)[size_t(row)];
        if (m_source && channel) {
            // One reading of the clock serves the day and the running programme.
            const qint64 nowMs = Clock::instance().nowMs();
            r.day = channelDayEntries(*m_source, channel->epg_channel_id, dayWindow(nowMs, channel->shift));
            r.shiftMs = channel->shift * 3600 * 1000;
            ++m_timelinesMade;
            r.running = programmeRunningAt(r, nowMs);
        }
    }
    return r;
}

std::optional<EpgProgramme> ChannelListModel::runningProgramme(int row) const
{
    if (row < 0 || row >= int(m_channels->size()))
        return std::nullopt;
    return rowAt(row).running;
}

QVariant ChannelListModel::data(const QModelIndex &index, int role) const
{
    // The view may still hold an index from a longer list, so the row is checked against the
    // present one.
    if (!index.isValid() || index.row() >= int(m_channels->size()))
        return {};
    const int row = index.row();
    const ChannelPtr &channel = (*m_channels)[size_t(row)];
    if (!channel)
        return {};
    // These roles are answered before rowAt() is called, so reading a name or a logo never makes a
    // timeline.
    switch (role) {
    case NameRole: return channel->name;
    case NumberRole: return channel->num;
    case LogoRole: return channel->stream_icon.value_or(QString());
    case FavouriteRole: return channel->favorite;
    case ChildRole: return channel->child;
    case CurrentRole: return row == m_currentRow;
    case PlayingRole: return m_playingStreamId && *m_playingStreamId == channel->stream_id;
    default: break;
    }
    const std::optional<EpgProgramme> &running = rowAt(row).running;
    switch (role) {
    case HasProgrammeRole: return bool(running);
    case PeriodRole: return running ? formatProgrammePeriod(*running) : QString();
    case ProgrammeTitleRole: return running ? running->title : QString();
    case ProgressRole: return running ? programmeProgress(*running) : 0.0;
    default: return {};
    }
}

void ChannelListModel::setChannels(std::vector<ChannelPtr> channels)
{
    setSharedChannels(std::make_shared<const std::vector<ChannelPtr>>(std::move(channels)));
}

void ChannelListModel::setSharedChannels(std::shared_ptr<const std::vector<ChannelPtr>> channels)
{
    // m_channels is dereferenced everywhere without a check, so a null list becomes an empty one.
    if (!channels)
        channels = std::make_shared<const std::vector<ChannelPtr>>();
    if (!channels->empty() && channels->size() == m_channels->size()) {
        // As many rows as before: the rows are redrawn in place, so the list keeps its place.
        m_channels = std::move(channels);
        m_rows.clear();
        Q_EMIT dataChanged(index(0), index(int(m_channels->size()) - 1));
        return;
    }
    beginResetModel();
    m_channels = std::move(channels);
    m_rows.clear();
    // A current row past the new end is forgotten: row 12 becomes -1 when 10 channels arrive. The
    // reset redraws everything, so no separate change is signalled.
    if (m_currentRow >= int(m_channels->size()))
        m_currentRow = -1;
    endResetModel();
    if (!m_fullScreen && !m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void ChannelListModel::setSource(std::shared_ptr<const EpgTimeline> timeline, PlaylistPtr playlist)
{
    // Compared before the moves below empty the arguments. Only the pointers are compared:
    // programmes added to the same timeline are not noticed here and need refreshChannels().
    const bool same = timeline == m_source && playlist == m_playlist;
    m_source = std::move(timeline);
    m_playlist = std::move(playlist);
    if (same)
        return;
    m_windowsDay = {0, -1};
    m_rows.clear();
    notifyProgrammeRoles(0, int(m_channels->size()) - 1);
}

void ChannelListModel::refreshChannels(const QSet<QString> &epgIds)
{
    // One signal spans the first to the last match. With matches at rows 3 and 40, rows 3 to 40
    // are redrawn, but only the two matching rows lose their day and are made again.
    int first = -1;
    int last = -1;
    for (size_t i = 0; i < m_channels->size(); ++i) {
        if ((*m_channels)[i] && epgIds.contains((*m_channels)[i]->epg_channel_id)) {
            m_rows.erase(int(i));
            if (first < 0)
                first = int(i);
            last = int(i);
        }
    }
    if (first >= 0)
        notifyProgrammeRoles(first, last);
}

void ChannelListModel::refreshFavourite(qint64 streamId)
{
    // The walk goes on after a match, because the same stream may stand in several rows.
    for (size_t i = 0; i < m_channels->size(); ++i) {
        if ((*m_channels)[i] && (*m_channels)[i]->stream_id == streamId)
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {FavouriteRole});
    }
}

void ChannelListModel::notifyProgrammeRoles(int first, int last)
{
    // An empty list arrives here as 0 to -1 and signals nothing.
    if (first > last)
        return;
    Q_EMIT dataChanged(index(first), index(last), {HasProgrammeRole, PeriodRole, ProgrammeTitleRole, ProgressRole});
}

void ChannelListModel::setCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    const int old = m_currentRow;
    m_currentRow = row;
    // Either row may be -1 or lie outside the present list, so each is checked before an index is
    // made of it. The member is already changed, so a view reading during the signal sees the new
    // state.
    if (old >= 0 && old < int(m_channels->size()))
        Q_EMIT dataChanged(index(old), index(old), {CurrentRole});
    if (row >= 0 && row < int(m_channels->size()))
        Q_EMIT dataChanged(index(row), index(row), {CurrentRole});
}

void ChannelListModel::setPlayingStreamId(std::optional<qint64> streamId)
{
    if (streamId == m_playingStreamId)
        return;
    const std::optional<qint64> old = m_playingStreamId;
    m_playingStreamId = streamId;
    // One walk redraws both the rows that lose the mark and those that gain it.
    for (size_t i = 0; i < m_channels->size(); ++i) {
        const ChannelPtr &channel = (*m_channels)[i];
        if (channel && ((old && channel->stream_id == *old) || (streamId && channel->stream_id == *streamId)))
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {PlayingRole});
    }
}

void ChannelListModel::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    // Leaving full screen begins a whole new interval; the rows show their earlier programme until
    // it runs out or they are made again.
    m_refreshTimer.stop();
    if (!on)
        m_refreshTimer.start();
}

void ChannelListModel::refreshRunningProgrammes()
{
    if (m_fullScreen)
        return;
    std::vector<int> moved;
    for (auto &[i, r] : m_rows) {
        if (r.day.empty())
            continue;
        // A row keeps what it shows when nothing runs at this moment.
        std::optional<EpgProgramme> now = programmeRunningAt(r, Clock::instance().nowMs());
        if (!now)
            continue;
        r.running = std::move(now);
        moved.push_back(i);
    }
    // The progress moves on every tick, so every row with a programme is drawn again; after the
    // walk, since drawing reads rows.
    for (int row : moved)
        notifyProgrammeRoles(row, row);
}

void ChannelListModel::keepRowsNear(int first, int last)
{
    // With rows 250 to 262 given, rows 150 to 362 stay. Nothing is signalled, because a dropped
    // row is simply made again at its next read.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it->first < first - keptRows || it->first > last + keptRows)
            it = m_rows.erase(it);
        else
            ++it;
    }
}

} // namespace tarnovelle
