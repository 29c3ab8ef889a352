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
    // The button with the keys' focus (PlayerScreenState's bar buttons), -1 when none.
    property int focusedButton: -1
    property bool volumeShown: false
    property VolumeControlState volumeMemory: VolumeControlState {}
    readonly property bool keysInBar: focusedButton >= 0
    // The height over the bottom edge the controls take while they show, which the subtitles
    // keep clear of; 0 while they are hidden.
    readonly property real subtitleClearance: controlsVisible && !subtitlePanelVisible
                                              ? bottom.height + bottom.anchors.bottomMargin : 0

    signal showControlsRequested()
    signal restartClicked()
    signal playPauseClicked()
    signal seekBackClicked()
    signal seekForwardClicked()
    signal nextEpisodeClicked()
    signal subtitlesClicked()
    signal videoTracksClicked()
    signal audioTracksClicked()
    signal resizeClicked()
    signal buttonPressed(int index, int row)
    signal tapped()
    signal fullScreenClicked()
    signal stopAndPlayClicked()
    signal closeClicked()
    signal sliderDragged(real value)
    signal sliderReleased(real value)
    signal volumeChosen(real value)

    opacity: controlsVisible && !subtitlePanelVisible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    // A bar button first records its index (row 0), then runs its action.
    function press(index) { root.buttonPressed(index, 0) }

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
        onDoubleClicked: { singleTap.stop(); root.fullScreenClicked() }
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
        keyFocused: root.focusedButton === PlayerScreenState.BarClose
        hoverShown: !root.keysInBar
        onActivated: root.closeClicked()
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

        PlayerIconButton {
            objectName: "retryButton"
            visible: root.errorShown
            keyFocused: root.focusedButton === PlayerScreenState.BarRetry
            hoverShown: !root.keysInBar
            glyph: Icons.material(0xE531)
            onActivated: root.restartClicked()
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
                    keyFocused: root.focusedButton === 0
                    hoverShown: !root.keysInBar
                    animation: root.playPauseProgress
                    onActivated: { root.press(0); root.playPauseClicked(); root.showControlsRequested() }
                }
                PlayerIconButton {
                    objectName: "button1"
                    keyFocused: root.focusedButton === 1
                    hoverShown: !root.keysInBar
                    glyph: Icons.material(0xE5BE)
                    onActivated: { root.press(1); root.showControlsRequested(); root.stopAndPlayClicked() }
                }
                PlayerIconButton {
                    objectName: "button2"
                    keyFocused: root.focusedButton === 2
                    hoverShown: !root.keysInBar
                    glyph: Icons.material(0xE259)
                    onActivated: { root.press(2); root.seekBackClicked(); root.showControlsRequested() }
                }
                PlayerIconButton {
                    objectName: "button3"
                    keyFocused: root.focusedButton === 3
                    hoverShown: !root.keysInBar
                    glyph: Icons.material(0xE258)
                    onActivated: { root.press(3); root.seekForwardClicked(); root.showControlsRequested() }
                }
                PlayerIconButton {
                    objectName: "button4"
                    keyFocused: root.focusedButton === 4
                    hoverShown: !root.keysInBar
                    visible: root.videoTrackCount > 1
                    glyph: Icons.material(0xF0203)
                    onActivated: { root.press(4); root.videoTracksClicked() }
                }
                PlayerIconButton {
                    objectName: "button5"
                    keyFocused: root.focusedButton === 5
                    hoverShown: !root.keysInBar
                    visible: root.audioTrackCount > 1
                    glyph: Icons.material(0xF593)
                    onActivated: { root.press(5); root.audioTracksClicked() }
                }
                PlayerIconButton {
                    objectName: "button6"
                    keyFocused: root.focusedButton === 6
                    hoverShown: !root.keysInBar
                    glyph: Icons.material(0xE619)
                    onActivated: { root.press(6); root.subtitlesClicked() }
                }
                PlayerIconButton {
                    objectName: "button7"
                    keyFocused: root.focusedButton === 7
                    hoverShown: !root.keysInBar
                    glyph: Icons.material(0xE4BC)
                    onActivated: { root.press(7); root.resizeClicked() }
                }
                VolumeControl {
                    objectName: "volumeControl"
                    volume: root.volume
                    keyFocused: root.focusedButton === PlayerScreenState.BarVolume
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
                    keyFocused: root.focusedButton === 8
                    hoverShown: !root.keysInBar
                    visible: root.nextEpisodeLabel.length > 0
                    label: root.nextEpisodeLabel
                    onActivated: { root.press(8); root.nextEpisodeClicked(); root.showControlsRequested() }
                }
                PlayerIconButton {
                    objectName: "button9"
                    keyFocused: root.focusedButton === 9
                    hoverShown: !root.keysInBar
                    noInset: true
                    glyph: Icons.material(root.fullScreen ? 0xE2CC : 0xE2CB)
                    onActivated: { root.press(9); root.fullScreenClicked() }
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
    // them again, so nothing unseen acts, also while they fade in after the pointer's move.
    Repeater {
        model: [closeButton, bottom]
        MouseArea {
            required property Item modelData
            objectName: "hiddenControlsShield"
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            enabled: !root.controlsVisible || root.opacity < 1
            hoverEnabled: enabled
            cursorShape: Qt.BlankCursor
            onPositionChanged: root.showControlsRequested()
            onClicked: root.showControlsRequested()
            onDoubleClicked: root.showControlsRequested()
        }
    }
}
