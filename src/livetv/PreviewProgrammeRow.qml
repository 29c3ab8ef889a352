import QtQuick
import Tarnovelle.Views

// One programme of the preview's day list: its start, a clock when it can be replayed, and its
// title; white while selected.
FocusableBox {
    id: root

    property bool selected: false
    property string startText: ""
    property bool catchup: false
    property string title: ""
    readonly property color ink: selected ? Theme.backgroundColour : "white"

    implicitHeight: Theme.controlHeight

    Rectangle {
        anchors.fill: parent
        radius: Theme.scaled(5)
        color: root.selected ? "white" : Theme.tileColour
        Row {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingMedium
            anchors.rightMargin: Theme.spacingMedium
            spacing: Theme.spacingSmall
            AppText {
                id: start
                anchors.verticalCenter: parent.verticalCenter
                height: implicitHeight
                text: root.startText + " "
                size: 13
                bold: true
                colour: root.ink
            }
            AppIcon {
                id: clock
                anchors.verticalCenter: parent.verticalCenter
                visible: root.catchup
                width: visible ? size : 0
                glyph: Icons.solid(0xF017)
                size: Theme.scaled(10)
                colour: root.ink
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - start.width - clock.width - 2 * parent.spacing
                height: implicitHeight
                text: root.title
                size: 13
                bold: true
                alignment: Qt.AlignRight | Qt.AlignVCenter
                colour: root.ink
            }
        }
    }
}
