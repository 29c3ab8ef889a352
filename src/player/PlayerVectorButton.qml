import QtQuick

// The play/pause button: the morphing icon driven by the screen's play/pause animation.
Item {
    id: root

    property bool selected: false
    property real animation: 0
    property bool keyFocused: false
    property bool hoverShown: true
    readonly property alias focused: button.focused

    signal activated()

    implicitWidth: 54 + 20.25
    implicitHeight: 54 + 20.25 + 15

    PlayerButtonBase {
        id: button
        x: 20.25
        y: 20.25
        width: 54
        height: 54
        selected: root.selected
        keyFocused: root.keyFocused
        hoverShown: root.hoverShown
        onActivated: root.activated()

        PlayPauseIcon {
            anchors.centerIn: parent
            width: 47.25 * 0.75
            height: 47.25 * 0.75
            progress: root.animation
        }
    }
}
