import QtQuick
import Tarnovelle.Views
import Tarnovelle.Player
import Tarnovelle.LiveTv

// The preview's player buttons along the bottom of the video: the volume, the live options,
// full screen inside the window and full screen of the window. Fades in while the pointer is
// over the video.
Rectangle {
    id: root

    required property LiveChannelOverlayState overlay

    objectName: "liveControlStrip"
    clip: true
    implicitHeight: Theme.controlHeight + 2 * Theme.scaled(5)
    color: Qt.rgba(Theme.surfaceColour.r, Theme.surfaceColour.g, Theme.surfaceColour.b, 0.8)
    opacity: overlay.controlsShown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Row {
        x: Theme.scaled(5)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSmall

        VolumeControl {
            volume: root.overlay.volume
            noInset: true
            iconSize: 20
            onVolumeChosen: value => root.overlay.chooseVolume(value)
        }
        PlayerIconButton {
            objectName: "stripOptionsButton"
            glyph: Icons.material(0xE57F)
            iconSize: 20
            noInset: true
            onActivated: root.overlay.openMenu()
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingSmall
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSmall

        PlayerIconButton {
            objectName: "stripFullScreenButton"
            glyph: root.overlay.fullScreen ? Icons.regular(0xF2D0) : Icons.solid(0xF31E)
            iconSize: 20
            noInset: true
            onActivated: root.overlay.tapFullScreen(false)
        }
        PlayerIconButton {
            objectName: "stripWindowFullScreenButton"
            glyph: Icons.material(root.overlay.fullScreen ? 0xE2CC : 0xE2CB)
            iconSize: 20
            noInset: true
            onActivated: root.overlay.tapFullScreen(true)
        }
    }
}
