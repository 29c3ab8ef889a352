import QtQuick
import Tarnovelle.Views

// One row of a settings column. Its column's highlighted row is white only while the column has
// the keys (one white row on the screen); in the other columns it shows as opened.
FocusableBox {
    id: root
    objectName: "settings row " + title

    property string title: ""
    property var glyph: null
    property bool highlighted: false
    property bool opened: false
    property bool columnFocused: true
    readonly property bool lit: highlighted && columnFocused
    readonly property bool focusLook: lit
    readonly property bool marked: opened || highlighted
    readonly property color ink: lit ? Theme.backgroundColour : marked ? "white" : Theme.dimWhite

    implicitHeight: Theme.controlHeight

    Rectangle {
        anchors.fill: parent
        radius: Theme.scaled(10)
        color: root.lit ? "white" : root.marked ? Theme.selectedRowColour : root.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: Theme.scaled(10)
        spacing: Theme.spacingMedium
        AppIcon {
            glyph: root.glyph
            size: Theme.scaled(18)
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
