#pragma once

#include "player/player_controls.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

class PlayerHost;

// The player's controls bar as the keys walk it: the buttons it shows, the one with the keys'
// focus, the indexed button pressed last (select plays and pauses only after the first one),
// and the volume's level a volume key shows. The player screen owns it and runs the buttons'
// actions; the bar's view names its buttons by `Button` and hands each press to the screen.
class PlayerBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the player screen")
    Q_PROPERTY(tarnovelle::PlayerBar::Button focus READ focus NOTIFY focusChanged)
    Q_PROPERTY(bool volumeShown READ volumeShown NOTIFY volumeShownChanged)
    Q_PROPERTY(tarnovelle::VolumeControlState *volumeMemory READ volumeMemory CONSTANT)

public:
    // The indexed buttons keep their index (PlayPause 0 to FullScreen 9), the one a press
    // records; the volume, close and retry buttons have none.
    enum Button {
        NoButton = -1,
        PlayPause,
        StopAndPlay,
        SeekBack,
        SeekForward,
        VideoTracks,
        AudioTracks,
        Subtitles,
        Resize,
        NextEpisode,
        FullScreen,
        Volume,
        Close,
        Retry,
    };
    Q_ENUM(Button)

    explicit PlayerBar(const PlayerHost *host, QObject *parent = nullptr);

    static bool indexed(Button button) { return button >= PlayPause && button <= FullScreen; }

    // The buttons the keys walk, left to right as they are shown: the close button, then with
    // an error the retry button only, else the left group (the track buttons with more than one
    // track), the volume, the next episode when there is one and full screen.
    QList<Button> buttons() const;
    // The error and the next episode change what shows; the keys' focus stays on a button that shows.
    void setErrorShown(bool error);
    void setNextEpisode(bool exists) { m_nextEpisode = exists; }

    // The button with the keys' focus, NoButton while the keys are not in the bar.
    Button focus() const { return m_focus; }
    bool hasKeys() const { return m_focus != NoButton; }
    // The keys come into the bar on its first button (the retry button with an error) or, from
    // the end, on its last; they move along it by the arrows (the ends hold) or round it by Tab,
    // and leave it, which forgets the pressed button.
    void enter(bool fromEnd = false);
    void move(int by);
    void cycle(int by);
    void leave();

    // A press of an indexed button with its row (always 0): the select key's play and pause
    // wait for the first button again until forgotten.
    void recordPressed(int index, int row);
    void forgetPressed();
    int lastPressedIndex() const { return m_lastPressedIndex; }
    bool firstPressedLast() const { return m_lastPressedIndex == 0 && m_lastPressedRow == 0; }

    // A volume key set the volume: the bar shows its level until the controls hide or show
    // for something else.
    bool volumeShown() const { return m_volumeShown; }
    void setVolumeShown(bool shown);
    VolumeControlState *volumeMemory() const { return m_volumeMemory; }

Q_SIGNALS:
    void focusChanged();
    void volumeShownChanged();

private:
    void setFocus(Button button);
    Button firstButton() const { return m_error ? Retry : PlayPause; }

    const PlayerHost *m_host;
    VolumeControlState *m_volumeMemory;
    Button m_focus = NoButton;
    bool m_error = false;
    bool m_nextEpisode = false;
    bool m_volumeShown = false;
    int m_lastPressedIndex = 0;
    int m_lastPressedRow = 0;
};

} // namespace tarnovelle
