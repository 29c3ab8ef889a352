import QtQuick
import Tarnovelle.Views

// The header button that opens a picker: its label and a drop-down arrow.
FocusableBox {
    id: root

    property string label: ""
    property bool highlighted: false
    readonly property bool active: highlighted
    readonly property bool focusLook: highlighted
    readonly property color foreground: active ? "black" : Qt.rgba(1, 1, 1, 179 / 255)

    implicitWidth: row.implicitWidth + 2 * Theme.scaled(10) + 2 * Theme.scaled(2)
    implicitHeight: Theme.scaled(50) + 2 * Theme.scaled(7)

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: Theme.scaled(7)
        anchors.bottomMargin: Theme.scaled(7)
        radius: Theme.scaled(5)
        border.width: Theme.scaled(2)
        border.color: Qt.rgba(1, 1, 1, 179 / 255)
        color: root.active ? "white" : root.hovered ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(1, 1, 1, 0)
        Behavior on color { ColorAnimation { duration: 100 } }

        Row {
            id: row
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingMedium
            anchors.verticalCenter: parent.verticalCenter

            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                size: 16
                weight: Font.Bold
                alignment: Qt.AlignLeft | Qt.AlignVCenter
                colour: root.foreground
            }
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: Icons.material(0xE098)
                size: Theme.scaled(30)
                colour: root.foreground
            }
        }
    }
}
