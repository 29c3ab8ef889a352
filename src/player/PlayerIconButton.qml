import QtQuick
import Tarnovelle.Views

// A round 54 x 54 player button with one icon glyph (`Icons.material(code)`), drawn at
// iconSize x 1.35. Without `noInset` it keeps 20.25 free left and above it and 15 below.
Item {
    id: root

    property bool selected: false
    property var glyph: null
    property real iconSize: Theme.scaled(20)
    property bool noInset: false
    property bool keyFocused: false
    property bool hoverShown: true
    readonly property alias focused: button.focused

    signal activated()

    implicitWidth: Theme.scaled(40) + (noInset ? 0 : Theme.scaled(15))
    implicitHeight: Theme.controlHeight + (noInset ? 0 : Theme.scaled(15) + Theme.scaled(11.11))

    PlayerButtonBase {
        id: button
        x: root.noInset ? 0 : Theme.scaled(15)
        y: root.noInset ? 0 : Theme.scaled(15)
        width: Theme.scaled(40)
        height: Theme.controlHeight
        selected: root.selected
        keyFocused: root.keyFocused
        hoverShown: root.hoverShown
        onActivated: root.activated()

        AppIcon {
            anchors.centerIn: parent
            glyph: root.glyph
            size: root.iconSize * Theme.displayScale
            colour: "white"
        }
    }
}
