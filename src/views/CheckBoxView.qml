import QtQuick
import Tarnovelle.Views

// The tick box of the category settings rows.
FocusableBox {
    id: root

    property bool ticked: false

    implicitWidth: Theme.scaled(30) + 2 * Theme.scaled(6)
    implicitHeight: implicitWidth

    Rectangle {
        id: outline
        anchors.centerIn: parent
        width: Math.min(root.width, root.height) - 2 * Theme.scaled(6)
        height: width
        radius: Theme.scaled(4)
        color: "transparent"
        border.width: Theme.scaled(1)
        border.color: Theme.backgroundColour

        Rectangle {
            anchors.fill: parent
            radius: Theme.scaled(4)
            color: root.ticked ? Theme.accentColour : Theme.surfaceColour
            border.width: Theme.scaled(3)
            border.color: "white"

            AppIcon {
                anchors.centerIn: parent
                visible: root.ticked
                glyph: Icons.material(0xE156)
                size: Theme.scaled(18)
            }
        }
    }
}
