/*
 * Holds one season's episodes as a list model and moves a focus through them by key. update() is
 * the way in: it takes series, season and focus state, rebuilds the rows when needed and schedules
 * a report of the focused episode. The key handlers go through the step methods, whose result says
 * whether the key was taken, and moves end in setFocusedIndex(). Playing is left to whoever
 * listens to playRequested. After reload() the list holds no null episodes, which data() and the
 * search for the current episode rely on.
 */
#include "vod/episode_list_state.h"

#include "views/option_menu_controller.h"

#include <QPointer>
#include <QTimer>

namespace tarnovelle {

QString episodeDurationText(const Episode &episode)
{
    // Unknown, zero and negative lengths all show as no text.
    if (!episode.durationMinutes || *episode.durationMinutes <= 0)
        return QString();
    const qint64 minutes = *episode.durationMinutes;
    if (minutes < 60)
        return QStringLiteral("%1:00").arg(minutes);
    // The minutes are padded to two digits once there are hours: 125 gives 2 and 5, shown as
    // "2:05:00", while 45 took the branch above as "45:00".
    return QStringLiteral("%1:%2:00").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString seasonEntryText(const SeriesInfo &info, qint64 season)
{
    // An episode without a season number equals no season and is not counted.
    const auto count = std::count_if(info.episodes.begin(), info.episodes.end(),
                                     [&](const EpisodePtr &e) { return e && e->season == season; });
    return QStringLiteral("Season %1 (%2 episodes)").arg(season).arg(count);
}

QString episodeMenuTitle(const Episode &episode)
{
    const QString title = episode.title ? *episode.title : episode.stream ? episode.stream->name : QString();
    // All three values go into one arg() call, so a "%1" inside a title is not taken for a
    // placeholder. A missing number leaves its letter bare, as in "SE5 Pilot".
    return QStringLiteral("S%1E%2 %3")
        .arg(episode.season ? QString::number(*episode.season) : QString(),
             episode.episodeNumber ? QString::number(*episode.episodeNumber) : QString(), title);
}

EpisodeListState::EpisodeListState(QObject *parent) : QAbstractListModel(parent) {}

// The repeat step is ignored here and in the other directions: one key event moves at most one
// row.
QCoro::Task<bool> EpisodeListState::keyUp(int)
{
    co_return stepUp();
}

QCoro::Task<bool> EpisodeListState::keyDown(int)
{
    co_return stepDown();
}

QCoro::Task<bool> EpisodeListState::keyLeft(int)
{
    co_return stepLeft();
}

QCoro::Task<bool> EpisodeListState::keyRight(int)
{
    co_return stepRight();
}

QCoro::Task<bool> EpisodeListState::keySelect()
{
    co_return stepSelect();
}

QCoro::Task<bool> EpisodeListState::keyLongSelect()
{
    co_return stepLongSelect();
}

void EpisodeListState::update(SeriesPtr series, qint64 season, bool focused)
{
    // A separate flag marks the first call, so the list is built even if the arguments equal the
    // initial member values.
    const bool first = !m_started;
    const bool seasonChanged = first || season != m_season || series != m_series;
    const bool gainedFocus = focused && !m_focused;
    m_started = true;
    m_series = std::move(series);
    m_season = season;
    if (m_focused != focused) {
        m_focused = focused;
        if (!m_episodes.empty()) {
            // Only the focused row's highlight depends on the list's focus. The old rows are still
            // in place here, so the index fits them.
            const QModelIndex row = index(m_focusedIndex);
            Q_EMIT dataChanged(row, row, {HighlightedRole});
        }
        Q_EMIT focusedChanged();
    }
    if (seasonChanged) {
        reload();
        // The page opens at its top, with the series' title and overview in view: the first
        // list only reports its focused episode, which comes into view once the list has the
        // focus; a season chosen later brings its list into view.
        reportFocusSoon(first && !focused ? std::nullopt : std::optional<double>(first ? 0.03 : 0), 0);
    } else if (gainedFocus) {
        // Only for a list that was not rebuilt, since a rebuild has already scheduled its own
        // report.
        reportFocusSoon(0.03, 200);
    }
}

void EpisodeListState::reload()
{
    beginResetModel();
    m_episodes = m_series && m_series->seriesInfo ? episodesOfSeason(*m_series->seriesInfo, m_season)
                                                  : std::vector<EpisodePtr>{};
    // Must come before the search below, which dereferences each entry.
    std::erase(m_episodes, nullptr);
    // Set inside the reset, so a view never combines the new rows with the old index.
    m_focusedIndex = findCurrentEpisodeIndex();
    endResetModel();
    Q_EMIT countChanged();
    Q_EMIT focusedIndexChanged();
}

int EpisodeListState::findCurrentEpisodeIndex() const
{
    if (!m_series)
        return 0;
    for (std::size_t i = 0; i < m_episodes.size(); ++i) {
        const EpisodePtr &episode = m_episodes[i];
        if (episode->season == m_season && episode->episodeNumber == m_series->lastEpisodeWatched)
            return int(i);
    }
    // Also the result for an empty list, so index 0 does not prove that a row exists;
    // focusedEpisode() checks the range.
    return 0;
}

void EpisodeListState::reportFocusSoon(std::optional<double> fraction, int durationMs)
{
    // After the next frame, when the rows have their places.
    QPointer<EpisodeListState> self(this);
    // The focused index is read when the timer fires, so a key press in between is reported at its
    // new place. Without a fraction the episode is reported but nothing scrolls.
    QTimer::singleShot(0, this, [self, fraction, durationMs] {
        if (!self || self->m_episodes.empty())
            return;
        if (fraction)
            Q_EMIT self->scrollRequested(self->m_focusedIndex, durationMs, *fraction);
        Q_EMIT self->focusMoved(self->m_focusedIndex, self->focusedEpisode());
    });
}

EpisodePtr EpisodeListState::focusedEpisode() const
{
    if (m_focusedIndex < 0 || m_focusedIndex >= int(m_episodes.size()))
        return nullptr;
    return m_episodes[std::size_t(m_focusedIndex)];
}

void EpisodeListState::setFocusedIndex(int index)
{
    // Out-of-range targets and the current row are dropped without any signal.
    if (index == m_focusedIndex || index < 0 || index >= int(m_episodes.size()))
        return;
    const int previous = m_focusedIndex;
    // Changed before the signals, because views answer them by calling data(), which compares rows
    // with this member.
    m_focusedIndex = index;
    Q_EMIT dataChanged(this->index(previous), this->index(previous), {HighlightedRole});
    Q_EMIT dataChanged(this->index(index), this->index(index), {HighlightedRole});
    Q_EMIT focusedIndexChanged();
    Q_EMIT scrollRequested(index, 200, 0.03);
    Q_EMIT focusMoved(index, focusedEpisode());
}

bool EpisodeListState::stepUp()
{
    // On the first row the key is not taken, so the owner can move the focus out of the list.
    if (m_focusedIndex <= 0)
        return false;
    setFocusedIndex(m_focusedIndex - 1);
    return true;
}

bool EpisodeListState::stepDown()
{
    // On the last row, or in an empty list, nothing moves but the key still counts as taken.
    if (m_focusedIndex + 1 < int(m_episodes.size()))
        setFocusedIndex(m_focusedIndex + 1);
    return true;
}

// Left and right step through the episodes as up and down do, but left on the first keeps
// the keys.
bool EpisodeListState::stepLeft()
{
    stepUp();
    return true;
}

bool EpisodeListState::stepRight()
{
    return stepDown();
}

bool EpisodeListState::stepSelect()
{
    if (EpisodePtr episode = focusedEpisode())
        Q_EMIT playRequested(episode, false);
    return true;
}

bool EpisodeListState::stepLongSelect()
{
    EpisodePtr episode = focusedEpisode();
    if (!episode)
        return true;
    // The menu's actions may run after this list is gone. They hold the episode itself, so the
    // choice applies to the one the menu was opened for, even if the focus has moved.
    QPointer<EpisodeListState> self(this);
    QList<MenuAction> entries{
        {QStringLiteral("Play"), [self, episode] { if (self) Q_EMIT self->playRequested(episode, false); }},
        {QStringLiteral("Open with external player"),
         [self, episode] { if (self) Q_EMIT self->playRequested(episode, true); }}};
    openOptionMenu(entries, episodeMenuTitle(*episode), -1);
    return true;
}

void EpisodeListState::tapEpisode(int row)
{
    if (row < 0 || row >= int(m_episodes.size()))
        return;
    // A tap plays the row directly and leaves the focused index where it was.
    Q_EMIT playRequested(m_episodes[std::size_t(row)], false);
}

void EpisodeListState::refreshRows()
{
    // Announces every role of every row without a reset, which keeps the focus. The check avoids
    // asking for row -1 in an empty list.
    if (!m_episodes.empty())
        Q_EMIT dataChanged(index(0), index(int(m_episodes.size()) - 1));
}

int EpisodeListState::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_episodes.size());
}

QVariant EpisodeListState::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_episodes.size()))
        return {};
    const Episode &episode = *m_episodes[std::size_t(index.row())];
    switch (role) {
    case NumberRole: return episode.episodeNumber ? QString::number(*episode.episodeNumber) : QString();
    case TitleRole:
        // Without a title, episode 7 shows as "Episode 7"; the menu title falls back to the
        // stream's name instead.
        return episode.title ? *episode.title
                             : QStringLiteral("Episode ")
                                   + (episode.episodeNumber ? QString::number(*episode.episodeNumber) : QString());
    case PlotRole: return episode.plot.value_or(QString());
    case ImageRole: return episode.image.value_or(QString());
    case DurationRole: return episodeDurationText(episode);
    case HighlightedRole: return m_focused && index.row() == m_focusedIndex;
    case LastRole: return index.row() == int(m_episodes.size()) - 1;
    default: return {};
    }
}

QHash<int, QByteArray> EpisodeListState::roleNames() const
{
    // QML delegates bind to these names, so renaming one requires the same change in the views.
    return {{NumberRole, "number"},     {TitleRole, "title"},         {PlotRole, "plot"},  {ImageRole, "image"},
            {DurationRole, "duration"}, {HighlightedRole, "highlighted"}, {LastRole, "last"}};
}

} // namespace tarnovelle
