import QtQuick
import Tarnovelle.Player
import Tarnovelle.Views

// One playing video: the picture, the subtitles in the viewer's style, the loading veil while
// the player buffers, and the owner's overlay on top.
Item {
    id: root

    required property VideoViewState state
    property Component overlay
    // How far over the bottom edge the subtitles stay, above the owner's controls while those
    // show: drawn over the overlay then, not under its shade.
    property real subtitleLift: 0

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    VideoSurface {
        id: surface
        anchors.fill: parent
        player: root.state ? root.state.player : null
        smooth: false
        onWidthChanged: if (root.state) root.state.setSurfaceSize(width, height)
        onHeightChanged: if (root.state) root.state.setSurfaceSize(width, height)
        Component.onCompleted: if (root.state) root.state.setSurfaceSize(width, height)
    }

    Item {
        id: subtitleArea
        anchors.fill: parent
        anchors.leftMargin: Theme.scaled(11.85)
        anchors.rightMargin: Theme.scaled(11.85)
        anchors.bottomMargin: Math.max(Theme.scaled(17.78), root.subtitleLift)
        z: root.subtitleLift > 0 ? 1 : 0

        Rectangle {
            x: subtitle.x + (subtitle.width - subtitle.contentWidth) / 2
            y: subtitle.y
            width: subtitle.contentWidth
            height: subtitle.contentHeight
            color: root.state ? root.state.subtitleBackground : "transparent"
            visible: subtitle.text.length > 0
        }

        Text {
            id: subtitle
            objectName: "subtitleText"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width
            text: root.state ? root.state.subtitleText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: root.state ? root.state.subtitleColour : "white"
            font.pixelSize: root.state ? root.state.subtitleFontSize : Theme.scaled(32)
            font.weight: Font.Normal
            font.letterSpacing: 0
            font.wordSpacing: 0
        }
    }

    Rectangle {
        objectName: "bufferingVeil"
        anchors.fill: parent
        visible: root.state ? root.state.bufferingShown : false
        color: Qt.rgba(Theme.backgroundColour.r, Theme.backgroundColour.g, Theme.backgroundColour.b, 200 / 255)

        Spinner {
            anchors.centerIn: parent
            size: Theme.scaled(130)
            colour: Theme.accentColour
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.overlay
    }

    // The stored picture mode is applied after the view's first frame has been drawn.
    Connections {
        id: firstFrame
        target: root.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false
            if (root.state)
                root.state.firstFrameDrawn()
        }
    }
}
