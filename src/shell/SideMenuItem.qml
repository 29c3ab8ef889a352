import QtQuick
import Tarnovelle.Views

// A section entry (pill, always labelled) or a menu-bar button (icon; label while hovered or
// keyed). The key cursor draws the focus look; the pointer only lightens the item.
FocusableBox {
    id: root
    objectName: "menu entry " + label

    property string label: ""
    property var glyph: null
    property bool selected: false
    property bool keyed: false      // the screen's key cursor is on it
    property bool pill: false
    property bool iconOnly: false
    readonly property bool lit: keyed
    readonly property bool focusLook: keyed
    readonly property color ink: lit || selected ? Theme.backgroundColour : Theme.dimWhite

    implicitWidth: content.implicitWidth + Theme.scaled(20)
    implicitHeight: Theme.scaled(32)
    scale: lit ? 1.2 : 1
    Behavior on scale { NumberAnimation { duration: 200 } }

    Rectangle {
        anchors.fill: parent
        radius: root.pill ? height / 2 : Theme.scaled(8)
        color: root.lit ? "white" : root.selected ? Qt.rgba(1, 1, 1, 0.54) : root.hovered ? Qt.rgba(1, 1, 1, 0.15) : "transparent"
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: Theme.spacingSmall
        AppIcon {
            visible: root.glyph !== null
            glyph: root.glyph
            size: Theme.scaled(18)
            colour: root.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            visible: !root.iconOnly || root.hovered || root.keyed
            text: root.label
            size: 14
            colour: root.ink
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
