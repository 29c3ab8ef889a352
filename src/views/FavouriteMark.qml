import QtQuick
import Tarnovelle.Views

// The accent heart in a poster's top right corner.
Item {
    anchors.fill: parent

    AppIcon {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: Theme.spacingSmall
        anchors.rightMargin: Theme.scaled(1)
        glyph: Icons.material(0xE25B)
        size: Theme.scaled(17)
        colour: Theme.accentColour
    }
}
