import QtQuick
import Tarnovelle.Views

// The player's back button: a 54 x 54 button with the back arrow (mirrored right to left).
PlayerButtonBase {
    id: root

    implicitWidth: Theme.scaled(40)
    implicitHeight: Theme.controlHeight
    width: implicitWidth
    height: implicitHeight

    AppIcon {
        anchors.centerIn: parent
        glyph: Icons.material(0xE092)
        size: Theme.scaled(35)
        colour: "white"
    }
}
