// The player screen's keys: the subtitle panel takes them while it shows, else the controls
// bar while it has the focus, else they seek, change the volume and play or pause; holding
// select opens the menu of the bar's actions.
#include "player/player_screen_state.h"

#include "player/logging.h"
#include "views/option_menu_controller.h"

#include <algorithm>

namespace tarnovelle {

QList<int> PlayerScreenState::barButtons() const
{
    if (m_error)
        return {BarClose, BarRetry};
    QList<int> buttons{BarClose, 0, 1, 2, 3};
    if (m_host->videoTracks()->count() > 1)
        buttons << 4;
    if (m_host->audioTracks()->count() > 1)
        buttons << 5;
    buttons << 6 << 7 << BarVolume;
    if (m_nextEpisodeLabel)
        buttons << 8;
    buttons << 9;
    return buttons;
}

void PlayerScreenState::setBarFocus(int button)
{
    if (m_barFocus == button)
        return;
    m_barFocus = button;
    qCInfo(lcPlayer) << "player bar: focus on" << button;
    Q_EMIT barFocusChanged();
}

void PlayerScreenState::moveBarFocus(int by)
{
    const QList<int> buttons = barButtons();
    qsizetype at = buttons.indexOf(m_barFocus);
    if (at < 0)
        at = buttons.indexOf(m_error ? int(BarRetry) : 0);
    at = std::clamp<qsizetype>(at + by, 0, buttons.size() - 1);
    setBarFocus(buttons.at(at));
    showControls();
}

void PlayerScreenState::leaveBar()
{
    setBarFocus(BarNone);
    // Out of the bar, select plays and pauses again.
    m_lastPressedIndex = 0;
    m_lastPressedRow = 0;
    showControls();
}

void PlayerScreenState::pressBarButton(int button)
{
    if (button >= 0 && button <= 9)
        recordPressedIndex(button, 0);
    switch (button) {
    case 0: playOrPause(); break;
    case 1: stopAndPlay(); break;
    case 2: seekBack(); break;
    case 3: seekForward(); break;
    case 4: showVideoTrackMenu(); break;
    case 5: showAudioTrackMenu(); break;
    case 6: showSubtitlePanel(); break;
    case 7: showResizeMenu(); break;
    case 8: playNextEpisode(); break;
    case 9: toggleFullScreen(); break;
    case BarVolume: setVolume(m_volumeMemory->volumeAfterIconPress(m_volume)); break;
    case BarClose: finishPlayback(); break;
    case BarRetry: restart(); break;
    default: break;
    }
}

void PlayerScreenState::setVolumeShown(bool shown)
{
    if (m_volumeShown == shown)
        return;
    m_volumeShown = shown;
    Q_EMIT volumeShownChanged();
}

void PlayerScreenState::changeVolumeByKey(double by)
{
    setVolume(m_volume + by);
    // After showControls, which the volume set runs and which clears the level.
    setVolumeShown(true);
}

bool PlayerScreenState::bringBackBar()
{
    // The controls hid on their own with the keys in the bar: the first key shows them again
    // with the focus where it was, and does nothing else, so no key acts on a bar not seen.
    if (m_controlsVisible || m_barFocus == BarNone)
        return false;
    qCInfo(lcPlayer) << "player bar: shown again with the focus on" << m_barFocus;
    showControls();
    return true;
}

QCoro::Task<bool> PlayerScreenState::keyUp(int step)
{
    // Keys before the arguments are read find nothing to act on.
    if (!m_started)
        co_return true;
    if (m_subtitlePanelVisible) {
        co_await sendKey(m_panel, KeySlot::Up, step);
        co_return true;
    }
    if (bringBackBar())
        co_return true;
    if (m_barFocus != BarNone) {
        leaveBar();
        co_return true;
    }
    if (!m_error)
        changeVolumeByKey(kVolumeKeyStep);
    co_return true;
}

QCoro::Task<bool> PlayerScreenState::keyDown(int step)
{
    if (!m_started)
        co_return true;
    if (m_subtitlePanelVisible) {
        if (!m_error)
            co_await sendKey(m_panel, KeySlot::Down, step);
        co_return true;
    }
    if (bringBackBar())
        co_return true;
    if (m_barFocus != BarNone) {
        showControls();
        co_return true;
    }
    // Down takes the keys into the bar when the controls show for something other than a
    // volume key; while they show the level a volume key set, down is the volume key again,
    // pressed or held.
    if (m_controlsVisible && !m_volumeShown) {
        setBarFocus(m_error ? int(BarRetry) : 0);
        showControls();
        co_return true;
    }
    if (!m_error)
        changeVolumeByKey(-kVolumeKeyStep);
    co_return true;
}

// Left and right: along the bar while it has the keys, else a seek of 30 s either way.
void PlayerScreenState::stepSideways(int direction, int step)
{
    if (!m_started || m_subtitlePanelVisible || bringBackBar())
        return;
    if (m_barFocus != BarNone) {
        moveBarFocus(direction);
        return;
    }
    if (!m_error) {
        seekBySeconds(30 * direction, step);
        showControls();
    }
}

QCoro::Task<bool> PlayerScreenState::keyLeft(int step)
{
    stepSideways(-1, step);
    co_return true;
}

QCoro::Task<bool> PlayerScreenState::keyRight(int step)
{
    stepSideways(1, step);
    co_return true;
}

QCoro::Task<bool> PlayerScreenState::keySelect()
{
    if (!m_started)
        co_return true;
    if (m_subtitlePanelVisible) {
        co_await sendKey(m_panel, KeySlot::Select);
        co_return true;
    }
    if (bringBackBar())
        co_return true;
    showControls();
    if (m_barFocus != BarNone) {
        pressBarButton(m_barFocus);
        co_return true;
    }
    if (m_lastPressedIndex == 0 && m_lastPressedRow == 0)
        m_host->playOrPause();
    co_return true;
}

QCoro::Task<bool> PlayerScreenState::keyLongSelect()
{
    // The subtitle panel takes a held select as a select.
    if (!m_started || m_subtitlePanelVisible)
        co_return co_await keySelect();
    if (bringBackBar())
        co_return true;
    // The bar's buttons have no arrow keys of their own: holding select lists their actions.
    openKeyMenu();
    co_return true;
}

QCoro::Task<bool> PlayerScreenState::keyBack()
{
    if (!m_started)
        co_return false;
    // Answers whether the page may close: back hides one thing at a time, and with nothing
    // left to hide it leaves the player as its close button does.
    if (m_subtitlePanelVisible) {
        setSubtitlePanelVisible(false);
        co_return false;
    }
    // A focus kept in controls that hid on their own is not seen: it goes, and back goes on
    // to what the viewer sees.
    if (m_barFocus != BarNone && !m_controlsVisible)
        setBarFocus(BarNone);
    if (m_barFocus != BarNone) {
        leaveBar();
        co_return false;
    }
    if (m_controlsVisible) {
        hideControls();
        co_return false;
    }
    if (m_fullScreen) {
        m_host->setFullScreen(false);
        setFullScreenFlag(false);
        co_return false;
    }
    finishPlayback();
    co_return true;
}

void PlayerScreenState::openKeyMenu()
{
    QPointer<PlayerScreenState> self(this);
    const auto entry = [self](const QString &label, void (PlayerScreenState::*action)()) {
        return MenuAction{label, [self, action] {
                              if (self)
                                  (self.data()->*action)();
                          }};
    };
    QList<MenuAction> entries;
    if (m_error) {
        entries << entry(QStringLiteral("Retry"), &PlayerScreenState::restart);
    } else {
        entries << entry(QStringLiteral("Subtitles"), &PlayerScreenState::showSubtitlePanel);
        if (m_host->audioTracks()->count() > 1)
            entries << entry(QStringLiteral("Audio track"), &PlayerScreenState::showAudioTrackMenu);
        if (m_host->videoTracks()->count() > 1)
            entries << entry(QStringLiteral("Video track"), &PlayerScreenState::showVideoTrackMenu);
        entries << entry(QStringLiteral("Resize video"), &PlayerScreenState::showResizeMenu);
        if (m_nextEpisodeLabel)
            entries << entry(*m_nextEpisodeLabel, &PlayerScreenState::playNextEpisode);
        entries << entry(QStringLiteral("Play from the start"), &PlayerScreenState::stopAndPlay);
        entries << entry(m_fullScreen ? QStringLiteral("Exit fullscreen") : QStringLiteral("Fullscreen"),
                         &PlayerScreenState::toggleFullScreen);
    }
    entries << entry(QStringLiteral("Close player"), &PlayerScreenState::finishPlayback);
    m_menuOpened = true;
    qCInfo(lcPlayer) << "player menu opened";
    openOptionMenu(std::move(entries), title());
}

} // namespace tarnovelle
