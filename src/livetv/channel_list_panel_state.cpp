/*
 * Keeps the cursor of the channel list and stands between the live session, the row model and the
 * view. Session signals feed the model with channels, timeline and playing mark, while keys and
 * taps move the cursor or emit channelChosen and menuRequested for others to act on. Cursor
 * changes after start() go through setCurrentIndex(), which keeps the model's current row in step.
 * Scrolling is only requested by signal, mostly while a view is attached.
 */
#include "livetv/channel_list_panel_state.h"

#include "catalog/settings.h"

#include <QCoroTimer>

#include <algorithm>
#include <cstdlib>
#include <chrono>

namespace tarnovelle {

ChannelListPanelState::ChannelListPanelState(const LiveSession &session, QObject *parent)
    : QObject(parent), m_session(session)
{
    // Each new start() of a running timer begins the delay again, so several list changes in quick
    // succession end in one jump. The index is read when the timer fires, so the jump goes to
    // where the cursor is by then.
    m_jumpTimer.setSingleShot(true);
    m_jumpTimer.setInterval(jumpDelayMs);
    connect(&m_jumpTimer, &QTimer::timeout, this, [this] {
        if (m_viewAttached)
            Q_EMIT scrollRequested(m_currentIndex, 0, 0.0);
    });
    connect(&session, &LiveSession::channelsChanged, this, &ChannelListPanelState::showChannels);
    // Both signals pass the full pair; the model ignores a pair it already has, so a signal that
    // changes neither costs no redraw.
    for (auto changed : {&LiveSession::categoryTimelineChanged, &LiveSession::playlistChanged})
        connect(&session, changed, this, [this] { m_model.setSource(m_session.categoryTimeline(), m_session.playlist()); });
    connect(&session, &LiveSession::fullScreenChanged, this, [this] { m_model.setFullScreen(m_session.fullScreen()); });
    connect(&session, &LiveSession::focusColumnChanged, this, [this] {
        announceFocus();
        showPlayingRow();
    });
    connect(&session, &LiveSession::selectedChannelChanged, this, &ChannelListPanelState::followSelection);
}

// The channel is looked up by its pointer, so another record of the same channel is not found. Row
// 0 is the answer for no selection, a selection outside this list and an empty list alike.
int ChannelListPanelState::selectedRow() const
{
    const ChannelPtr &channel = m_session.selectedChannel();
    if (!channel)
        return 0;
    const std::vector<ChannelPtr> &channels = m_session.channels();
    const auto found = std::find(channels.begin(), channels.end(), channel);
    return found == channels.end() ? 0 : int(found - channels.begin());
}

void ChannelListPanelState::start()
{
    if (m_showNumbers != globalSettings().showChannelsNumber) {
        m_showNumbers = globalSettings().showChannelsNumber;
        Q_EMIT showNumbersChanged();
    }
    announceFocus();
    // Remembered at the start so that a later signal for this same channel does not count as a new
    // selection in followSelection().
    if (const ChannelPtr &selected = m_session.selectedChannel())
        m_followed = std::pair(selected->stream_id, selected->list_id);
    m_model.setSharedChannels(m_session.sharedChannels());
    measureNumbers();
    if (empty() != m_empty) {
        m_empty = empty();
        Q_EMIT emptyChanged();
    }
    m_model.setSource(m_session.categoryTimeline(), m_session.playlist());
    m_model.setFullScreen(m_session.fullScreen());
    showPlayingRow();
    // Set directly and announced even when the index is unchanged, where setCurrentIndex() would
    // stay silent.
    m_currentIndex = selectedRow();
    // The current row shows enlarged once the list has the focus.
    m_model.setCurrentRow(m_currentIndex);
    Q_EMIT currentIndexChanged();
}

void ChannelListPanelState::setCovered(bool covered)
{
    m_covered = covered;
    announceFocus();
}

void ChannelListPanelState::announceFocus()
{
    // Every row binds to the list's focus: announce it only when it really changes.
    if (listFocused() == m_listFocused)
        return;
    m_listFocused = listFocused();
    Q_EMIT listFocusedChanged();
}

void ChannelListPanelState::showPlayingRow()
{
    // While the category column has the focus no row shows as playing.
    const ChannelPtr &selected = m_session.selectedChannel();
    const bool showPlaying = m_session.focusColumn() != LiveColumn::SideMenu && selected;
    m_model.setPlayingStreamId(showPlaying ? std::optional<qint64>(selected->stream_id) : std::nullopt);
}

void ChannelListPanelState::measureNumbers()
{
    // Numbers 7, 42 and 1250 give 4 digits. A minus sign is not counted, and an empty list
    // measures the "0" and gives 1.
    qint64 widest = 0;
    for (const ChannelPtr &channel : m_session.channels())
        if (channel)
            widest = std::max(widest, std::abs(channel->num));
    const int digits = int(QString::number(widest).size());
    if (digits == m_numberDigits)
        return;
    m_numberDigits = digits;
    Q_EMIT numberDigitsChanged();
}

void ChannelListPanelState::showChannels()
{
    const std::vector<ChannelPtr> &before = m_model.channels();
    const std::vector<ChannelPtr> &now = m_session.channels();
    // Decided before the model takes the new list, because `before` refers to the list the model
    // is about to let go. Going from 40 channels to 38 counts as a change, and so does going from
    // 40 of one category to 40 of another.
    const bool listChanged = before.size() != now.size()
                             || (!before.empty() && !now.empty() && before.front()->category_id != now.front()->category_id);
    // A list of the same channels (another view of them) keeps its rows and its place.
    m_model.setSharedChannels(m_session.sharedChannels());
    measureNumbers();
    if (empty() != m_empty) {
        m_empty = empty();
        Q_EMIT emptyChanged();
    }
    if (listChanged) {
        setCurrentIndex(selectedRow());
        if (m_viewAttached)
            m_jumpTimer.start();
    }
}

void ChannelListPanelState::followSelection()
{
    const ChannelPtr &selected = m_session.selectedChannel();
    // The category read again (after a favourite mark) gives the same channel another record:
    // that is no new selection, and the cursor stays where the viewer put it.
    const bool moved = selected ? !(m_followed && m_followed->first == selected->stream_id
                                    && m_followed->second == selected->list_id)
                                : bool(m_followed);
    m_followed = selected ? std::optional(std::pair(selected->stream_id, selected->list_id)) : std::nullopt;
    showPlayingRow();
    if (!moved)
        return;
    if (m_session.fullScreen()) {
        setCurrentIndex(selectedRow());
        Q_EMIT scrollRequested(m_currentIndex, 0, scrollAlignment());
    } else if (selected) {
        // A channel selected from elsewhere (a search result) takes the list's cursor too, so
        // the next select plays the channel the viewer sees selected.
        const int position = selectedRow();
        // After a tap or a select key the cursor is already on the chosen row, so the list does
        // not scroll under the viewer.
        if (position != m_currentIndex) {
            setCurrentIndex(position);
            scrollToCurrentChannel(1);
        }
    }
}

void ChannelListPanelState::setCurrentIndex(int index)
{
    // Passed on even when the index is unchanged: the model drops its row to -1 when the list
    // becomes empty, while the cursor here may still be 0.
    m_model.setCurrentRow(index);
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
    if (!m_rowsInView)
        Q_EMIT rowsInViewChanged();
}

void ChannelListPanelState::moveTo(int index, int step)
{
    if (index == m_currentIndex)
        return;
    setCurrentIndex(index);
    scrollToCurrentChannel(step);
}

void ChannelListPanelState::scrollToCurrentChannel(int step)
{
    if (m_currentIndex >= 0 && m_viewAttached)
        Q_EMIT scrollRequested(m_currentIndex, scrollDurationMs(step), scrollAlignment());
}

QCoro::Task<bool> ChannelListPanelState::keyUp(int step)
{
    if (!empty()) {
        // With 20 channels and the cursor on row 0, a single press wraps to row 19; otherwise the
        // cursor stays on 0, and moveTo() then neither signals nor scrolls.
        int index = m_currentIndex - 1;
        if (index < 0)
            index = isSinglePress(step) ? channelCount() - 1 : 0;
        moveTo(index, step);
    }
    co_return true;
}

QCoro::Task<bool> ChannelListPanelState::keyDown(int step)
{
    if (!empty()) {
        // The mirror of keyUp(): from row 19 of 20 a single press wraps to row 0, and otherwise
        // the cursor stops at 19.
        int index = m_currentIndex + 1;
        if (index >= channelCount())
            index = isSinglePress(step) ? 0 : channelCount() - 1;
        moveTo(index, step);
    }
    co_return true;
}

QCoro::Task<bool> ChannelListPanelState::keySelect()
{
    // The channel is held in a local pointer, so it does not depend on the list staying in place
    // while the signal's receivers run.
    if (!empty())
        if (const ChannelPtr channel = m_model.channelAt(m_currentIndex))
            Q_EMIT channelChosen(channel);
    co_return true;
}

QCoro::Task<bool> ChannelListPanelState::keyLongSelect()
{
    if (const ChannelPtr channel = m_model.channelAt(m_currentIndex))
        Q_EMIT menuRequested(channel);
    co_return true;
}

QCoro::Task<bool> ChannelListPanelState::refocus()
{
    // The panel may be destroyed during the wait, so no member may be touched afterwards until the
    // guarded pointer is checked.
    QPointer<ChannelListPanelState> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(refocusDelayMs));
    if (self)
        scrollToCurrentChannel(1);
    co_return true;
}

void ChannelListPanelState::setViewAttached(bool attached)
{
    m_viewAttached = attached;
    // Only the first attachment puts the cursor on the selected channel. A view attached again
    // finds the cursor where it was left.
    if (!attached || m_shownOnce)
        return;
    m_shownOnce = true;
    setCurrentIndex(selectedRow());
}

void ChannelListPanelState::tapRow(int row)
{
    const ChannelPtr channel = m_model.channelAt(row);
    if (!channel)
        return;
    // The cursor moves before the choice is announced, so receivers already see it on the tapped
    // row. No scroll is requested.
    setCurrentIndex(row);
    Q_EMIT channelChosen(channel);
}

void ChannelListPanelState::setRowsInView(int first, int last)
{
    // The first report always passes, even if it equals the initial values. Repeated reports stop
    // here, so the model's rows are not walked again for nothing.
    if (m_rowsInView && first == m_firstInView && last == m_lastInView)
        return;
    m_rowsInView = true;
    m_firstInView = first;
    m_lastInView = last;
    m_model.keepRowsNear(first, last);
    Q_EMIT rowsInViewChanged();
}

void ChannelListPanelState::menuRow(int row)
{
    // Unlike a tap, opening the menu leaves the cursor where it is.
    const ChannelPtr channel = m_model.channelAt(row);
    if (channel)
        Q_EMIT menuRequested(channel);
}

} // namespace tarnovelle
