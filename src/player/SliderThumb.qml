import QtQuick
import Tarnovelle.Views

// The thumb of the player's sliders: a white disc in a ring of the accent colour.
Rectangle {
    property bool pressed: false

    implicitWidth: pressed ? 20 : 16
    implicitHeight: implicitWidth
    radius: width / 2
    color: "white"
    border.width: 3
    border.color: Theme.accentColour
    Behavior on implicitWidth { NumberAnimation { duration: 100 } }
}
