// The live TV screen's content keys: each key goes to the open overlay first, else to the panel
// with the focus (the side menu, the channel list or the preview), as one table.
#include "livetv/live_tv_screen_state.h"

#include "catalog/epg_timeline.h"
#include "shell/navigator.h"

namespace tarnovelle {

using DetailsButton = ProgrammeDetailsState::Button;

bool LiveTvScreenState::detailsCanReplay() const
{
    if (!m_detailsProgramme || !selectedChannel())
        return false;
    return isCatchupAvailable(*m_detailsProgramme, selectedChannel()->tv_archive_duration)
           || isProgrammeNow(*m_detailsProgramme);
}

void LiveTvScreenState::setDetailsButton(ProgrammeDetailsState::Button button)
{
    m_detailsButton = button;
    m_details.setFocusedButton(button);
    Q_EMIT detailsChanged();
}

KeyReceiver *LiveTvScreenState::focusedPanel()
{
    switch (focusColumn()) {
    case LiveColumn::ChannelList: return &m_channelList;
    case LiveColumn::Preview: return &m_preview;
    case LiveColumn::SideMenu: break;
    }
    return &m_sideMenu;
}

// Up and down: after the chrome (an open picker moves its rows, so a keyboard alone chooses a
// category or a playlist; the open search; the menu bar), full screen, the details (which take
// no rows) and the focused column.
QCoro::Task<bool> LiveTvScreenState::verticalKey(KeySlot slot, int step)
{
    if (fullScreen())
        co_return co_await sendKey(m_preview.overlay(), slot, step);
    if (m_detailsProgramme)
        co_return true;
    co_return co_await sendKey(focusedPanel(), slot, step);
}

QCoro::Task<bool> LiveTvScreenState::contentUp(int step)
{
    return verticalKey(KeySlot::Up, step);
}

QCoro::Task<bool> LiveTvScreenState::contentDown(int step)
{
    return verticalKey(KeySlot::Down, step);
}

QCoro::Task<bool> LiveTvScreenState::contentLeft(int step)
{
    if (fullScreen())
        co_return co_await sendKey(m_preview.overlay(), KeySlot::Left, step);
    if (m_detailsProgramme) {
        if (m_detailsButton == DetailsButton::Close && detailsCanReplay())
            setDetailsButton(DetailsButton::Play);
        co_return true;
    }
    if (focusColumn() == LiveColumn::Preview)
        setFocusColumn(LiveColumn::ChannelList);
    else if (focusColumn() == LiveColumn::ChannelList)
        setFocusColumn(LiveColumn::SideMenu);
    co_return true;
}

QCoro::Task<bool> LiveTvScreenState::contentRight(int step)
{
    if (fullScreen())
        co_return co_await sendKey(m_preview.overlay(), KeySlot::Right, step);
    if (m_detailsProgramme) {
        if (m_detailsButton == DetailsButton::Play && detailsCanReplay())
            setDetailsButton(DetailsButton::Close);
        co_return true;
    }
    if (focusColumn() == LiveColumn::ChannelList && selectedChannel() && !previewTimeline().programmes.empty())
        setFocusColumn(LiveColumn::Preview);
    co_return true;
}

QCoro::Task<bool> LiveTvScreenState::contentSelect()
{
    if (m_detailsProgramme) {
        if (m_detailsButton == DetailsButton::Play && selectedChannel() && selectedChannel()->tv_archive_duration > 0)
            playSelectedChannel(m_detailsProgramme);
        showProgrammeDetails();
        setDetailsButton(DetailsButton::Play);
        co_return false;
    }
    if (fullScreen())
        co_return co_await sendKey(m_preview.overlay(), KeySlot::Select);
    co_return co_await sendKey(focusedPanel(), KeySlot::Select);
}

QCoro::Task<bool> LiveTvScreenState::contentLongSelect()
{
    if (m_detailsProgramme)
        co_return true;
    if (fullScreen())
        co_return co_await sendKey(m_preview.overlay(), KeySlot::LongSelect);
    if (focusColumn() == LiveColumn::Preview)
        co_return true;
    co_return co_await sendKey(focusedPanel(), KeySlot::LongSelect);
}

QCoro::Task<BackAnswer> LiveTvScreenState::contentBack()
{
    if (m_detailsProgramme) {
        showProgrammeDetails();
        co_return BackAnswer::Stay;
    }
    if (!fullScreen()) {
        // Opened from the guide, back on the list returns there; else it reaches the menu bar.
        if (focusColumn() == LiveColumn::ChannelList && m_openedWithChannel)
            co_return BackAnswer::MayClose;
        setFocusColumn(focusColumn() == LiveColumn::Preview ? LiveColumn::ChannelList : LiveColumn::SideMenu);
        co_return BackAnswer::Stay;
    }
    // Opened from the guide, back leaves full screen at once; the next back returns there.
    if (m_openedWithChannel) {
        m_preview.switchPreviewFullScreen(false, false);
        setFocusColumn(LiveColumn::ChannelList);
        co_return BackAnswer::Stay;
    }
    // The live overlay closes what it shows, or leaves full screen when nothing shows.
    QPointer<LiveTvScreenState> self(this);
    co_await sendBack(m_preview.overlay());
    if (self && !m_preview.overlay()->controlsForKeys())
        setFocusColumn(LiveColumn::ChannelList);
    co_return BackAnswer::Stay;
}

QCoro::Task<bool> LiveTvScreenState::refocus()
{
    if (searchOpen())
        co_return co_await sendKey(&m_search, KeySlot::Refocus);
    if (focusColumn() == LiveColumn::ChannelList)
        co_return co_await sendKey(&m_channelList, KeySlot::Refocus);
    co_return true;
}

} // namespace tarnovelle
