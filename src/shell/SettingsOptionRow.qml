import QtQuick
import Tarnovelle.Views

// One row of a settings column.
FocusableBox {
    id: root

    property string title: ""
    property var glyph: null
    property bool highlighted: false
    property bool opened: false
    readonly property bool lit: hovered || highlighted
    readonly property color ink: lit ? Theme.backgroundColour : opened ? "white" : Theme.dimWhite

    implicitHeight: 54

    Rectangle {
        anchors.fill: parent
        radius: 13.5
        color: root.lit ? "white" : root.opened ? Theme.selectedRowColour : "transparent"
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: 13.5
        spacing: 13.5
        AppIcon {
            glyph: root.glyph
            size: 24.3
            colour: root.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        AppText {
            text: root.title
            size: 16
            colour: root.ink
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
