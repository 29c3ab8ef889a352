// The live TV screen's keys: each key goes to the open overlay first, else to the panel with
// the focus (the side menu, the channel list or the preview), as one table.
#include "livetv/live_tv_screen_state.h"

#include "catalog/epg_timeline.h"
#include "shell/navigator.h"

namespace tarnovelle {

bool LiveTvScreenState::detailsCanReplay() const
{
    if (!m_detailsProgramme || !m_selectedChannel)
        return false;
    return isCatchupAvailable(*m_detailsProgramme, m_selectedChannel->tv_archive_duration)
           || isProgrammeNow(*m_detailsProgramme);
}

void LiveTvScreenState::setDetailsButton(int button)
{
    m_detailsButton = button;
    m_details.setFocusedButton(button);
    Q_EMIT detailsChanged();
}

KeyHandlerSet *LiveTvScreenState::focusedKeys()
{
    return m_focusColumn == 0 ? &m_channelListKeys : m_focusColumn == 1 ? &m_previewKeys : &m_sideMenuKeys;
}

void LiveTvScreenState::installKeys(KeyHandlerSet &keys)
{
    QPointer<LiveTvScreenState> self(this);

    // Up and down: the chrome first (an open picker moves its rows, so a keyboard alone chooses
    // a category or a playlist; the open search; the menu bar), then full screen, the details
    // (which take no rows) and the focused column.
    auto vertical = [self](KeySlot slot, int step) -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        if (const std::optional<bool> chrome = co_await self->chromeKey(slot, step))
            co_return *chrome;
        if (!self)
            co_return true;
        if (self->m_fullScreen)
            co_return co_await self->m_fullScreenKeys.keys.invoke(slot, step);
        if (self->m_detailsProgramme)
            co_return true;
        co_return co_await self->focusedKeys()->invoke(slot, step);
    };
    keys.onUp = [vertical](int step) { return vertical(KeySlot::Up, step); };
    keys.onDown = [vertical](int step) { return vertical(KeySlot::Down, step); };

    keys.onLeft = [self](int step) -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        if (self->m_fullScreen && !self->pickerOpen())
            co_return co_await self->m_fullScreenKeys.keys.invoke(KeySlot::Left, step);
        if (const std::optional<bool> chrome = co_await self->chromeKey(KeySlot::Left, step))
            co_return *chrome;
        if (!self)
            co_return true;
        if (self->m_detailsProgramme) {
            if (self->m_detailsButton == 1 && self->detailsCanReplay())
                self->setDetailsButton(0);
            co_return true;
        }
        if (self->m_focusColumn == 1)
            self->setFocusColumn(0);
        else if (self->m_focusColumn == 0)
            self->setFocusColumn(-1);
        co_return true;
    };

    keys.onRight = [self](int step) -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        if (self->m_fullScreen && !self->pickerOpen() && !self->searchOpen())
            co_return co_await self->m_fullScreenKeys.keys.invoke(KeySlot::Right, step);
        if (const std::optional<bool> chrome = co_await self->chromeKey(KeySlot::Right, step))
            co_return *chrome;
        if (!self)
            co_return true;
        if (self->m_detailsProgramme) {
            if (self->m_detailsButton == 0 && self->detailsCanReplay())
                self->setDetailsButton(1);
            co_return true;
        }
        if (self->m_focusColumn == 0 && self->m_selectedChannel && !self->m_previewTimeline.programmes.empty())
            self->setFocusColumn(1);
        co_return true;
    };

    keys.onSelect = [self](int step) -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        if (self->m_detailsProgramme) {
            if (self->m_detailsButton == 0 && self->m_selectedChannel && self->m_selectedChannel->tv_archive_duration > 0)
                self->playSelectedChannel(self->m_detailsProgramme);
            self->showProgrammeDetails();
            self->setDetailsButton(0);
            co_return false;
        }
        if (self->m_fullScreen && !self->pickerOpen())
            co_return co_await self->m_fullScreenKeys.keys.invoke(KeySlot::Select, step);
        if (const std::optional<bool> chrome = co_await self->chromeKey(KeySlot::Select, step))
            co_return *chrome;
        if (!self)
            co_return true;
        co_return co_await self->focusedKeys()->invoke(KeySlot::Select, step);
    };

    keys.onLongSelect = [self]() -> QCoro::Task<bool> {
        if (!self || self->m_detailsProgramme || self->pickerOpen() || self->searchOpen())
            co_return true;
        if (self->m_fullScreen)
            co_return co_await self->m_fullScreenKeys.keys.invoke(KeySlot::LongSelect);
        if (self->m_focusColumn == 1)
            co_return true;
        co_return co_await self->focusedKeys()->invoke(KeySlot::LongSelect);
    };

    keys.onBack = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        if (self->m_detailsProgramme) {
            self->showProgrammeDetails();
            co_return false;
        }
        if (!self->m_fullScreen || self->pickerOpen() || self->searchOpen()) {
            if (const std::optional<bool> chrome = co_await self->chromeKey(KeySlot::Back))
                co_return *chrome;
        }
        if (!self)
            co_return true;
        if (!self->m_fullScreen) {
            // Opened from the guide, back on the list returns there; else it reaches the menu bar.
            if (self->m_focusColumn == 0 && self->m_openedWithChannel)
                co_return true;
            self->setFocusColumn(self->m_focusColumn == 1 ? 0 : -1);
            co_return false;
        }
        // Opened from the guide, back leaves full screen at once; the next back returns there.
        if (self->m_openedWithChannel) {
            self->m_preview.switchPreviewFullScreen(false, false);
            self->setFocusColumn(0);
            co_return false;
        }
        // The live overlay closes what it shows, or leaves full screen when nothing shows.
        co_await self->m_fullScreenKeys.keys.invoke(KeySlot::Back);
        if (self && !self->m_fullScreenKeys.controlsShown)
            self->setFocusColumn(0);
        co_return false;
    };

    keys.onRefocus = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        if (self->searchOpen())
            co_return co_await self->m_searchKeys.invoke(KeySlot::Refocus);
        if (self->m_focusColumn == 0)
            co_return co_await self->m_channelListKeys.invoke(KeySlot::Refocus);
        co_return true;
    };
}

} // namespace tarnovelle
