import QtQuick
import Tarnovelle.Views

// The play/pause button: the morphing icon driven by the screen's play/pause animation.
Item {
    id: root

    property bool selected: false
    property real animation: 0
    property bool keyFocused: false
    property bool hoverShown: true
    readonly property alias focused: button.focused

    signal activated()

    implicitWidth: Theme.scaled(40) + Theme.scaled(15)
    implicitHeight: Theme.controlHeight + Theme.scaled(15) + Theme.scaled(11.11)

    PlayerButtonBase {
        id: button
        x: Theme.scaled(15)
        y: Theme.scaled(15)
        width: Theme.scaled(40)
        height: Theme.controlHeight
        selected: root.selected
        keyFocused: root.keyFocused
        hoverShown: root.hoverShown
        onActivated: root.activated()

        PlayPauseIcon {
            anchors.centerIn: parent
            width: Theme.scaled(35) * 0.75
            height: Theme.scaled(35) * 0.75
            progress: root.animation
        }
    }
}
