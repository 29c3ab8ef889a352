import QtQuick
import Tarnovelle.Views

// A pill-shaped player button with a label and the skip-next glyph after it, framed thinly.
PlayerButtonBase {
    id: root

    property string label: ""

    implicitWidth: row.implicitWidth + 2 * Theme.scaled(10)
    implicitHeight: Theme.controlHeight
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: Theme.hairline
        border.color: Qt.rgba(1, 1, 1, 0x62 / 255)
    }

    Row {
        id: row
        anchors.centerIn: parent
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            size: 15
            weight: 700
        }
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: Icons.material(0xE5BD)
            size: Theme.scaled(35)
            colour: "white"
        }
    }
}
