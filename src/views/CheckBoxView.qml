import QtQuick
import Tarnovelle.Views

// The tick box of the category settings rows.
FocusableBox {
    id: root

    property bool ticked: false

    implicitWidth: 40.5 + 2 * 8.1
    implicitHeight: implicitWidth

    Rectangle {
        id: outline
        anchors.centerIn: parent
        width: Math.min(root.width, root.height) - 2 * 8.1
        height: width
        radius: 5.4
        color: "transparent"
        border.width: 1.35
        border.color: Theme.backgroundColour

        Rectangle {
            anchors.fill: parent
            radius: 5.4
            color: root.ticked ? Theme.accentColour : Theme.surfaceColour
            border.width: 4.05
            border.color: "white"

            AppIcon {
                anchors.centerIn: parent
                visible: root.ticked
                glyph: Icons.material(0xE156)
                size: 24.3
            }
        }
    }
}
