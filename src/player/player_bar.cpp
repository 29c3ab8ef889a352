/*
 * Works out which buttons the controls bar shows and walks the keys' focus along them. The list is
 * built afresh on each call from the error flag, the next episode flag and the host's track
 * counts, so the focused button can drop out between two key presses; a step then counts from the
 * first button. Focus changes pass through one setter, which logs and signals only a real change.
 */
#include "player/player_bar.h"

#include "player/logging.h"
#include "player/player_host.h"

#include <algorithm>

namespace tarnovelle {

PlayerBar::PlayerBar(const PlayerHost *host, QObject *parent)
    : QObject(parent), m_host(host), m_volumeMemory(new VolumeControlState(this))
{
}

QList<PlayerBar::Button> PlayerBar::buttons() const
{
    if (m_error)
        return {Close, Retry};
    QList<Button> buttons{Close, PlayPause, StopAndPlay, SeekBack, SeekForward};
    if (m_host->videoTracks()->count() > 1)
        buttons << VideoTracks;
    if (m_host->audioTracks()->count() > 1)
        buttons << AudioTracks;
    buttons << Subtitles << Resize << Volume;
    if (m_nextEpisode)
        buttons << NextEpisode;
    buttons << FullScreen;
    return buttons;
}

void PlayerBar::setErrorShown(bool error)
{
    m_error = error;
    if (error)
        forgetPressed();
    // With the keys on full screen, an error leaves only Close and Retry, so Retry takes the
    // focus; keys outside the bar stay outside.
    if (hasKeys() && !buttons().contains(m_focus))
        setFocus(firstButton());
}

void PlayerBar::setFocus(Button button)
{
    if (m_focus == button)
        return;
    m_focus = button;
    // The index, as the end-to-end tests read it.
    qCInfo(lcPlayer) << "player bar: focus on" << int(button);
    Q_EMIT focusChanged();
}

void PlayerBar::enter(bool fromEnd)
{
    setFocus(fromEnd ? buttons().constLast() : firstButton());
}

void PlayerBar::move(int by)
{
    const QList<Button> shown = buttons();
    qsizetype at = shown.indexOf(m_focus);
    if (at < 0)
        at = shown.indexOf(firstButton());
    at = std::clamp<qsizetype>(at + by, 0, shown.size() - 1);
    setFocus(shown.at(at));
}

void PlayerBar::cycle(int by)
{
    const QList<Button> shown = buttons();
    qsizetype at = shown.indexOf(m_focus);
    if (at < 0)
        at = shown.indexOf(firstButton());
    const qsizetype count = shown.size();
    // Adding the count keeps the index from going negative: with 8 buttons, one step back from
    // index 0 gives (-1 + 8) % 8 = 7, the last.
    setFocus(shown.at(((at + by) % count + count) % count));
}

void PlayerBar::leave()
{
    setFocus(NoButton);
    // Out of the bar, select plays and pauses again.
    forgetPressed();
}

void PlayerBar::recordPressed(int index, int row)
{
    m_lastPressedIndex = index;
    m_lastPressedRow = row;
}

void PlayerBar::forgetPressed()
{
    recordPressed(0, 0);
}

void PlayerBar::setVolumeShown(bool shown)
{
    if (m_volumeShown == shown)
        return;
    m_volumeShown = shown;
    Q_EMIT volumeShownChanged();
}

} // namespace tarnovelle
