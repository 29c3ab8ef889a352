import QtQuick
import Tarnovelle.Views

// A category row: its name, a heart for Favorites and, when asked, its counter.
TabChip {
    id: root

    property string name: ""
    property int counter: 0
    property bool favourites: false
    property bool showCounter: true
    property bool lightStyle: true
    property bool current: false
    readonly property color ink: current ? Theme.accentColour : lightStyle ? Theme.backgroundColour : "white"

    growth: 0.02
    divider: true
    implicitHeight: Theme.controlHeight

    Rectangle {
        anchors.fill: parent
        radius: Theme.scaled(4)
        color: root.lightStyle ? "white" : Theme.backgroundColour
        AppText {
            id: nameText
            anchors.left: parent.left
            anchors.leftMargin: Theme.scaled(7.41)
            anchors.verticalCenter: parent.verticalCenter
            width: (parent.width - 2 * Theme.scaled(7.41)) * 0.75 - (heart.visible ? heart.width : 0)
            text: root.name
            size: 14
            colour: root.ink
        }
        AppIcon {
            id: heart
            anchors.left: nameText.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.favourites
            glyph: Icons.material(0xE87D)
            size: Theme.scaled(13.5)
            colour: Theme.accentColour
        }
        AppText {
            anchors.right: parent.right
            anchors.rightMargin: Theme.scaled(7.41)
            anchors.verticalCenter: parent.verticalCenter
            visible: root.showCounter
            width: (parent.width - 2 * Theme.scaled(7.41)) * 0.25
            text: " " + root.counter
            size: 14
            colour: root.ink
            alignment: Qt.AlignRight | Qt.AlignVCenter
        }
    }
}
