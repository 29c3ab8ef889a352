// The player screen's keys: the subtitle panel takes them while it shows; else up and down
// change the volume, Tab and Shift+Tab take the keys into the controls bar and along it, where
// left, right, select and back walk, press and leave it; out of the bar left and right seek and
// select plays and pauses. Holding select opens the menu of the bar's actions.
#include "player/player_screen_state.h"

#include "player/logging.h"
#include "views/option_menu_controller.h"

#include <algorithm>

namespace tarnovelle {

void PlayerScreenState::leaveBar()
{
    m_bar->leave();
    showControls();
}

void PlayerScreenState::pressButton(PlayerBar::Button button)
{
    if (PlayerBar::indexed(button))
        m_bar->recordPressed(int(button), 0);
    switch (button) {
    case PlayerBar::PlayPause: playOrPause(); break;
    case PlayerBar::StopAndPlay: stopAndPlay(); break;
    case PlayerBar::SeekBack: seekBySeconds(-30); break;
    case PlayerBar::SeekForward: seekBySeconds(30); break;
    case PlayerBar::VideoTracks: showVideoTrackMenu(); break;
    case PlayerBar::AudioTracks: showAudioTrackMenu(); break;
    case PlayerBar::Subtitles: showSubtitlePanel(); break;
    case PlayerBar::Resize: showResizeMenu(); break;
    case PlayerBar::NextEpisode:
        playNextEpisode();
        showControls();
        break;
    case PlayerBar::FullScreen: toggleFullScreen(); break;
    case PlayerBar::Volume: setVolume(m_bar->volumeMemory()->volumeAfterIconPress(m_volume)); break;
    case PlayerBar::Close: finishPlayback(); break;
    case PlayerBar::Retry: restart(); break;
    case PlayerBar::NoButton: break;
    }
}

void PlayerScreenState::changeVolumeByKey(double by)
{
    setVolume(m_volume + by);
    // After showControls, which the volume set runs and which clears the level.
    m_bar->setVolumeShown(true);
}

// Up and down are the volume keys wherever the keys are, the bar included.
QCoro::Task<bool> PlayerScreenState::keyUp(int step)
{
    // Keys before the arguments are read find nothing to act on.
    if (!m_started)
        co_return true;
    if (m_subtitlePanelVisible) {
        co_await sendKey(subtitlePanel(), KeySlot::Up, step);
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
            co_await sendKey(subtitlePanel(), KeySlot::Down, step);
        co_return true;
    }
    if (!m_error)
        changeVolumeByKey(-kVolumeKeyStep);
    co_return true;
}

// Tab takes the keys into the bar on its first button, Shift+Tab on its last, and each moves
// them on along it, round from one end to the other.
void PlayerScreenState::walkBarByTab(int direction)
{
    if (!m_started || m_subtitlePanelVisible)
        return;
    if (!m_bar->hasKeys())
        m_bar->enter(direction < 0);
    else
        m_bar->cycle(direction);
    showControls();
}

QCoro::Task<bool> PlayerScreenState::keyTab()
{
    walkBarByTab(1);
    co_return true;
}

QCoro::Task<bool> PlayerScreenState::keyBacktab()
{
    walkBarByTab(-1);
    co_return true;
}

// Left and right: along the bar while it has the keys, else a seek of 30 s either way.
void PlayerScreenState::stepSideways(int direction, int step)
{
    if (!m_started || m_subtitlePanelVisible)
        return;
    if (m_bar->hasKeys()) {
        m_bar->move(direction);
        showControls();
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
        co_await sendKey(subtitlePanel(), KeySlot::Select);
        co_return true;
    }
    showControls();
    if (m_bar->hasKeys()) {
        pressButton(m_bar->focus());
        co_return true;
    }
    // A failed stream has nothing to play or pause: Enter tries it again, as its Retry does.
    if (m_error) {
        pressButton(PlayerBar::Retry);
        co_return true;
    }
    if (m_bar->firstPressedLast())
        m_host->playOrPause();
    co_return true;
}

QCoro::Task<bool> PlayerScreenState::keyLongSelect()
{
    // The subtitle panel takes a held select as a select.
    if (!m_started || m_subtitlePanelVisible)
        co_return co_await keySelect();
    // A remote has no Tab: holding select lists the bar's actions.
    openKeyMenu();
    co_return true;
}

QCoro::Task<BackAnswer> PlayerScreenState::keyBack()
{
    if (!m_started)
        co_return BackAnswer::Stay;
    // Back hides one thing at a time, and with nothing left to hide it leaves the player as its
    // close button does.
    if (m_subtitlePanelVisible) {
        setSubtitlePanelVisible(false);
        co_return BackAnswer::Stay;
    }
    if (m_bar->hasKeys()) {
        leaveBar();
        co_return BackAnswer::Stay;
    }
    if (m_controlsVisible) {
        hideControls();
        co_return BackAnswer::Stay;
    }
    if (m_fullScreen) {
        m_host->setFullScreen(false);
        setFullScreenFlag(false);
        co_return BackAnswer::Stay;
    }
    finishPlayback();
    co_return BackAnswer::MayClose;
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
