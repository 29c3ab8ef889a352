import QtQuick
import Tarnovelle.Views

// A round 54 x 54 player button with one icon glyph (`Icons.material(code)`), drawn at
// iconSize x 1.35. Without `noInset` it keeps 20.25 free left and above it and 15 below.
Item {
    id: root

    property bool selected: false
    property var glyph: null
    property real iconSize: 27
    property bool noInset: false
    property bool keyFocused: false
    property bool hoverShown: true
    readonly property alias focused: button.focused

    signal activated()

    implicitWidth: 54 + (noInset ? 0 : 20.25)
    implicitHeight: 54 + (noInset ? 0 : 20.25 + 15)

    PlayerButtonBase {
        id: button
        x: root.noInset ? 0 : 20.25
        y: root.noInset ? 0 : 20.25
        width: 54
        height: 54
        selected: root.selected
        keyFocused: root.keyFocused
        hoverShown: root.hoverShown
        onActivated: root.activated()

        AppIcon {
            anchors.centerIn: parent
            glyph: root.glyph
            size: root.iconSize * 1.35
            colour: "white"
        }
    }
}
