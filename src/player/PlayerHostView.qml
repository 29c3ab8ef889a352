import QtQuick
import Tarnovelle.Player

// Draws a PlayerHost: its video view with the screen's overlay, or a black 16:9 box while
// there is nothing to play.
Item {
    id: root

    required property PlayerHost host
    property Component overlay
    property real subtitleLift: 0

    implicitHeight: width * 9 / 16

    Rectangle {
        width: parent.width
        height: parent.width * 9 / 16
        color: "black"
        visible: !root.host || !root.host.view
    }

    Loader {
        anchors.fill: parent
        active: !!root.host && !!root.host.view
        sourceComponent: VideoView {
            state: root.host.view
            overlay: root.overlay
            subtitleLift: root.subtitleLift
        }
    }
}
