import QtQuick
import Tarnovelle.Player
import Tarnovelle.Views

// The player's controls over the video: back button, title, button row, seek slider and
// time. It holds no state: the screen gives every value and handles every signal. Faded out it
// stays in place, so the pointer still reaches it.
Item {
    id: root

    property bool controlsVisible: true
    property bool subtitlePanelVisible: false
    property bool errorShown: false
    property bool fullScreen: false
    property string title: ""
    property string nextEpisodeLabel: ""
    property real positionMs: 0
    property real durationMs: 0
    property real percent: 0
    property real volume: 0
    property int audioTrackCount: 0
    property int videoTrackCount: 0
    property real playPauseProgress: 0
    // The button with the keys' focus, PlayerBar.NoButton when none.
    property int focusedButton: PlayerBar.NoButton
    property bool volumeShown: false
    property VolumeControlState volumeMemory: VolumeControlState {}
    readonly property bool keysInBar: focusedButton !== PlayerBar.NoButton
    // The height over the bottom edge the controls take while any of them shows, fading out
    // included, which the subtitles keep clear of; 0 once they have gone.
    readonly property real subtitleClearance: opacity > 0 ? bottom.height + bottom.anchors.bottomMargin : 0

    signal showControlsRequested()
    // A button pressed (a PlayerBar.Button): the screen records it and runs its action.
    signal pressed(int button)
    signal tapped()
    // A double click on the background.
    signal fullScreenToggled()
    signal sliderDragged(real value)
    signal sliderReleased(real value)
    signal volumeChosen(real value)

    opacity: controlsVisible && !subtitlePanelVisible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 150 / 255) }
            GradientStop { position: 1.0; color: "black" }
        }
    }

    // The background: pointer moves show the controls; a tap plays or pauses, a double click
    // toggles full screen. A single tap waits out the double-click interval.
    MouseArea {
        id: background
        anchors.fill: parent
        hoverEnabled: true
        // The pointer goes with the controls, so it does not sit over the picture.
        cursorShape: root.controlsVisible ? Qt.ArrowCursor : Qt.BlankCursor
        onPositionChanged: root.showControlsRequested()
        onEntered: root.showControlsRequested()
        onClicked: singleTap.restart()
        onDoubleClicked: { singleTap.stop(); root.fullScreenToggled() }
        Timer {
            id: singleTap
            interval: Qt.styleHints.mouseDoubleClickInterval // qmllint disable type
            onTriggered: root.tapped()
        }
    }

    PlayerSquareButton {
        id: closeButton
        objectName: "closeButton"
        x: Theme.scaled(15)
        y: Theme.scaled(15)
        keyFocused: root.focusedButton === PlayerBar.Close
        hoverShown: !root.keysInBar
        onActivated: root.pressed(PlayerBar.Close)
    }

    Column {
        id: bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.spacingWide
        anchors.rightMargin: Theme.spacingWide
        anchors.bottomMargin: Theme.spacingLarge

        AppText {
            objectName: "title"
            x: Theme.scaled(15)
            width: parent.width - Theme.scaled(30)
            text: root.title
            size: 30
            weight: 800
        }

        // A failed stream: what happened, beside the retry, which Enter also presses.
        Row {
            visible: root.errorShown
            spacing: Theme.spacingMedium
            PlayerIconButton {
                id: retryButton
                objectName: "retryButton"
                keyFocused: root.focusedButton === PlayerBar.Retry
                hoverShown: !root.keysInBar
                glyph: Icons.material(0xE531)
                onActivated: root.pressed(PlayerBar.Retry)
            }
            AppText {
                objectName: "errorText"
                y: Theme.scaled(15)
                height: Theme.controlHeight
                text: "The stream could not be played."
                size: 18
            }
        }

        Item {
            objectName: "buttonRow"
            visible: !root.errorShown
            width: parent.width
            height: leftGroup.height

            Row {
                id: leftGroup
                PlayerVectorButton {
                    objectName: "button0"
                    keyFocused: root.focusedButton === PlayerBar.PlayPause
                    hoverShown: !root.keysInBar
                    animation: root.playPauseProgress
                    onActivated: root.pressed(PlayerBar.PlayPause)
                }
                PlayerIconButton {
                    objectName: "button1"
                    keyFocused: root.focusedButton === PlayerBar.StopAndPlay
                    hoverShown: !root.keysInBar
                    glyph: Icons.material(0xE5BE)
                    onActivated: root.pressed(PlayerBar.StopAndPlay)
                }
                PlayerIconButton {
                    objectName: "button2"
                    keyFocused: root.focusedButton === PlayerBar.SeekBack
                    hoverShown: !root.keysInBar
                    glyph: Icons.material(0xE259)
                    onActivated: root.pressed(PlayerBar.SeekBack)
                }
                PlayerIconButton {
                    objectName: "button3"
                    keyFocused: root.focusedButton === PlayerBar.SeekForward
                    hoverShown: !root.keysInBar
                    glyph: Icons.material(0xE258)
                    onActivated: root.pressed(PlayerBar.SeekForward)
                }
                PlayerIconButton {
                    objectName: "button4"
                    keyFocused: root.focusedButton === PlayerBar.VideoTracks
                    hoverShown: !root.keysInBar
                    visible: root.videoTrackCount > 1
                    glyph: Icons.material(0xF0203)
                    onActivated: root.pressed(PlayerBar.VideoTracks)
                }
                PlayerIconButton {
                    objectName: "button5"
                    keyFocused: root.focusedButton === PlayerBar.AudioTracks
                    hoverShown: !root.keysInBar
                    visible: root.audioTrackCount > 1
                    glyph: Icons.material(0xF593)
                    onActivated: root.pressed(PlayerBar.AudioTracks)
                }
                PlayerIconButton {
                    objectName: "button6"
                    keyFocused: root.focusedButton === PlayerBar.Subtitles
                    hoverShown: !root.keysInBar
                    glyph: Icons.material(0xE619)
                    onActivated: root.pressed(PlayerBar.Subtitles)
                }
                PlayerIconButton {
                    objectName: "button7"
                    keyFocused: root.focusedButton === PlayerBar.Resize
                    hoverShown: !root.keysInBar
                    glyph: Icons.material(0xE4BC)
                    onActivated: root.pressed(PlayerBar.Resize)
                }
                VolumeControl {
                    objectName: "volumeControl"
                    volume: root.volume
                    keyFocused: root.focusedButton === PlayerBar.Volume
                    hoverShown: !root.keysInBar
                    levelShown: root.volumeShown
                    memory: root.volumeMemory
                    onVolumeChosen: value => { root.volumeChosen(value); root.showControlsRequested() }
                }
            }

            Row {
                anchors.right: parent.right
                anchors.bottom: leftGroup.bottom
                anchors.bottomMargin: Theme.scaled(11.11)
                spacing: Theme.spacingSmall
                PlayerLabelButton {
                    objectName: "button8"
                    keyFocused: root.focusedButton === PlayerBar.NextEpisode
                    hoverShown: !root.keysInBar
                    visible: root.nextEpisodeLabel.length > 0
                    label: root.nextEpisodeLabel
                    onActivated: root.pressed(PlayerBar.NextEpisode)
                }
                PlayerIconButton {
                    objectName: "button9"
                    keyFocused: root.focusedButton === PlayerBar.FullScreen
                    hoverShown: !root.keysInBar
                    noInset: true
                    glyph: Icons.material(root.fullScreen ? 0xE2CC : 0xE2CB)
                    onActivated: root.pressed(PlayerBar.FullScreen)
                }
            }
        }

        PlayerSlider {
            id: seekSlider
            objectName: "seekSlider"
            visible: !root.errorShown
            x: Theme.scaled(15)
            width: parent.width - Theme.scaled(30)
            from: 0
            to: 100
            onMoved: root.sliderDragged(value)
            onPressedChanged: if (!pressed) root.sliderReleased(value)
            // Follows the shown percentage except while the viewer drags it.
            Binding on value {
                value: PlayerControls.sliderValue(root.percent)
                when: !seekSlider.pressed
                restoreMode: Binding.RestoreNone
            }
        }

        AppText {
            objectName: "timeLine"
            visible: !root.errorShown
            x: Theme.scaled(15)
            text: PlayerControls.timeLine(root.positionMs, root.durationMs)
            size: 18
            colour: Qt.rgba(1, 1, 1, 0xB3 / 255)
        }
    }
    // Hidden controls stay in place but take no click: one where a control lies only shows
    // them again, so nothing unseen acts.
    Repeater {
        model: [closeButton, bottom]
        MouseArea {
            required property Item modelData
            objectName: "hiddenControlsShield"
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            enabled: !root.controlsVisible
            cursorShape: Qt.BlankCursor
            onClicked: root.showControlsRequested()
            onDoubleClicked: root.showControlsRequested()
        }
    }
}
