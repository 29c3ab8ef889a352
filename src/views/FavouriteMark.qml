import QtQuick
import Tarnovelle.Views

// The accent heart in a poster's top right corner.
Item {
    anchors.fill: parent

    AppIcon {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 6.75
        anchors.rightMargin: 1.35
        glyph: Icons.material(0xE25B)
        size: 22.95
        colour: Theme.accentColour
    }
}
