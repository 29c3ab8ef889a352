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

    implicitWidth: row.implicitWidth + 2 * 13.5 + 2 * 2.7
    implicitHeight: 67.5 + 2 * 9.45

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 9.45
        anchors.bottomMargin: 9.45
        radius: 6.75
        border.width: 2.7
        border.color: Qt.rgba(1, 1, 1, 179 / 255)
        color: root.active ? "white" : root.hovered ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(1, 1, 1, 0)
        Behavior on color { ColorAnimation { duration: 100 } }

        Row {
            id: row
            anchors.left: parent.left
            anchors.leftMargin: 13.5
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
                size: 40.5
                colour: root.foreground
            }
        }
    }
}
