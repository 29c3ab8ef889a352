import QtQuick
import Tarnovelle.Player
import Tarnovelle.Views

// "/movie/play" and "/series/play": the video full window with the controls bar over it and
// the subtitle panel on top.
Item {
    id: root

    required property PlayerScreenState state
    // The room the controls bar takes at the bottom while it shows, which the subtitles leave.
    property real barClearance: 0

    Component.onCompleted: Qt.callLater(root.state.firstFrameDrawn) // qmllint disable type

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    PlayerHostView {
        objectName: "playerHostView"
        anchors.fill: parent
        host: root.state.playerHost
        subtitleLift: root.barClearance
        overlay: Component {
            PlayerControlsBar {
                id: bar
                objectName: "controlsBar"
                controlsVisible: root.state.controlsVisible
                subtitlePanelVisible: root.state.subtitlePanelVisible
                errorShown: root.state.errorShown
                fullScreen: root.state.fullScreen
                title: root.state.title
                nextEpisodeLabel: root.state.nextEpisodeLabel
                positionMs: root.state.positionMs
                durationMs: root.state.durationMs
                percent: root.state.shownPercent
                volume: root.state.volume
                audioTrackCount: root.state.playerHost.audioTracks.count
                videoTrackCount: root.state.playerHost.videoTracks.count
                playPauseProgress: root.state.playPauseProgress
                focusedButton: root.state.bar.focus
                volumeShown: root.state.bar.volumeShown
                volumeMemory: root.state.bar.volumeMemory

                onShowControlsRequested: root.state.showControls()
                onPressed: button => root.state.pressButton(button)
                onTapped: root.state.tap()
                onFullScreenToggled: root.state.toggleFullScreen()
                onSliderDragged: value => root.state.sliderDragged(value)
                onSliderReleased: value => root.state.sliderReleased(value)
                onVolumeChosen: value => root.state.setVolume(value)

                Binding {
                    target: root
                    property: "barClearance"
                    value: bar.subtitleClearance
                }
            }
        }
    }

    // Paused with the controls hidden: a small sign in the top-right corner says so.
    Rectangle {
        objectName: "pauseSign"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.scaled(15)
        width: Theme.controlHeight
        height: Theme.controlHeight
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.55)
        opacity: root.state.pauseSignShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        AppIcon {
            anchors.centerIn: parent
            glyph: Icons.material(0xE034)
            size: Theme.scaled(27)
            colour: "white"
        }
    }

    // While the panel shows, everything behind it is dimmed; a tap there closes the panel.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0x8A / 255)
        opacity: root.state.subtitlePanelVisible ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        MouseArea {
            anchors.fill: parent
            // While it fades out, clicks go to the controls beneath.
            enabled: root.state.subtitlePanelVisible
            onClicked: root.state.hideSubtitlePanel()
        }
    }

    SubtitlePanel {
        objectName: "subtitlePanel"
        state: root.state.subtitlePanel
        shown: root.state.subtitlePanelVisible
    }
}
