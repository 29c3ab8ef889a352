import QtQuick
import Tarnovelle.Views

// The player's back button: a 54 x 54 button with the back arrow (mirrored right to left).
PlayerButtonBase {
    id: root

    implicitWidth: 54
    implicitHeight: 54
    width: implicitWidth
    height: implicitHeight

    AppIcon {
        anchors.centerIn: parent
        glyph: Icons.material(0xE092)
        size: 47.25
        colour: "white"
    }
}
