#include "livetv/channel_list_panel_state.h"

#include "catalog/settings.h"

#include <QCoroTimer>

#include <algorithm>
#include <cstdlib>
#include <chrono>

namespace tarnovelle {

ChannelListPanelState::ChannelListPanelState(QObject *parent) : QObject(parent)
{
    m_jumpTimer.setSingleShot(true);
    m_jumpTimer.setInterval(jumpDelayMs);
    connect(&m_jumpTimer, &QTimer::timeout, this, [this] {
        if (m_viewAttached)
            Q_EMIT jumpRequested(m_currentIndex, 0.0);
    });
}

int ChannelListPanelState::positionOf(const ChannelPtr &channel, const std::vector<ChannelPtr> &channels) const
{
    if (!channel)
        return 0;
    const auto found = std::find(channels.begin(), channels.end(), channel);
    return found == channels.end() ? 0 : int(found - channels.begin());
}

void ChannelListPanelState::start(Inputs inputs)
{
    if (m_showNumbers != globalSettings().showChannelsNumber) {
        m_showNumbers = globalSettings().showChannelsNumber;
        Q_EMIT showNumbersChanged();
    }
    takeInputs(std::move(inputs));
    m_model.setChannels(m_inputs.channels);
    measureNumbers();
    applyInputsToModel();
    m_currentIndex = positionOf(m_inputs.selectedChannel, m_inputs.channels);
    // The current row shows enlarged once the list has the focus.
    m_model.setCurrentRow(m_currentIndex);
    Q_EMIT currentIndexChanged();
}

ChannelListPanelState::Inputs ChannelListPanelState::takeInputs(Inputs inputs)
{
    // Every row binds to the list's focus: announce it only when it really changes.
    const bool wasFocused = listFocused();
    const bool wasEmpty = empty();
    Inputs old = std::exchange(m_inputs, std::move(inputs));
    if (listFocused() != wasFocused)
        Q_EMIT listFocusedChanged();
    if (empty() != wasEmpty)
        Q_EMIT emptyChanged();
    return old;
}

void ChannelListPanelState::applyInputsToModel()
{
    m_model.setSource(m_inputs.timeline, m_inputs.playlist);
    m_model.setFullScreen(m_inputs.fullScreen);
    // While the category column has the focus no row shows as playing.
    const bool showPlaying = m_inputs.focusColumn != LiveColumn::SideMenu && m_inputs.selectedChannel;
    m_model.setPlayingStreamId(showPlaying ? std::optional<qint64>(m_inputs.selectedChannel->stream_id) : std::nullopt);
}

void ChannelListPanelState::measureNumbers()
{
    qint64 widest = 0;
    for (const ChannelPtr &channel : m_inputs.channels)
        if (channel)
            widest = std::max(widest, std::abs(channel->num));
    const int digits = int(QString::number(widest).size());
    if (digits == m_numberDigits)
        return;
    m_numberDigits = digits;
    Q_EMIT numberDigitsChanged();
}

void ChannelListPanelState::update(Inputs inputs)
{
    const Inputs old = takeInputs(std::move(inputs));
    // The category read again (after a favourite mark) gives the same channel another record:
    // that is no new selection, and the cursor stays where the viewer put it.
    const bool selectionMoved = m_inputs.selectedChannel != old.selectedChannel
                                && !(m_inputs.selectedChannel && old.selectedChannel
                                     && m_inputs.selectedChannel->stream_id == old.selectedChannel->stream_id
                                     && m_inputs.selectedChannel->list_id == old.selectedChannel->list_id);
    const bool listChanged = old.channels.size() != m_inputs.channels.size()
                             || (!old.channels.empty() && !m_inputs.channels.empty()
                                 && old.channels.front()->category_id != m_inputs.channels.front()->category_id);
    // A list of the same channels (another view of them) keeps its rows and its place.
    if (listChanged || old.channels != m_inputs.channels) {
        m_model.setChannels(m_inputs.channels);
        measureNumbers();
    }
    applyInputsToModel();
    if (listChanged) {
        setCurrentIndex(positionOf(m_inputs.selectedChannel, m_inputs.channels));
        if (m_viewAttached)
            m_jumpTimer.start();
    }
    if (m_inputs.fullScreen && selectionMoved) {
        setCurrentIndex(positionOf(m_inputs.selectedChannel, m_inputs.channels));
        Q_EMIT jumpRequested(m_currentIndex, scrollAlignment());
    } else if (!listChanged && m_inputs.selectedChannel && selectionMoved) {
        // A channel selected from elsewhere (a search result) takes the list's cursor too, so
        // the next select plays the channel the viewer sees selected.
        const int position = positionOf(m_inputs.selectedChannel, m_inputs.channels);
        if (position >= 0 && position != m_currentIndex) {
            setCurrentIndex(position);
            scrollToCurrentChannel(1);
        }
    }
}

void ChannelListPanelState::setCurrentIndex(int index)
{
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
        int index = m_currentIndex - 1;
        if (index < 0)
            index = step == 1 ? channelCount() - 1 : 0;
        moveTo(index, step);
    }
    co_return true;
}

QCoro::Task<bool> ChannelListPanelState::keyDown(int step)
{
    if (!empty()) {
        int index = m_currentIndex + 1;
        if (index >= channelCount())
            index = step == 1 ? 0 : channelCount() - 1;
        moveTo(index, step);
    }
    co_return true;
}

QCoro::Task<bool> ChannelListPanelState::keySelect()
{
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
    QPointer<ChannelListPanelState> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(refocusDelayMs));
    if (self)
        scrollToCurrentChannel(1);
    co_return true;
}

void ChannelListPanelState::setViewAttached(bool attached)
{
    m_viewAttached = attached;
    if (!attached || m_shownOnce)
        return;
    m_shownOnce = true;
    setCurrentIndex(positionOf(m_inputs.selectedChannel, m_inputs.channels));
}

void ChannelListPanelState::tapRow(int row)
{
    const ChannelPtr channel = m_model.channelAt(row);
    if (!channel)
        return;
    setCurrentIndex(row);
    Q_EMIT channelChosen(channel);
}

void ChannelListPanelState::setRowsInView(int first, int last)
{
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
    const ChannelPtr channel = m_model.channelAt(row);
    if (channel)
        Q_EMIT menuRequested(channel);
}

} // namespace tarnovelle
