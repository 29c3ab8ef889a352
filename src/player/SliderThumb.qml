import QtQuick
import Tarnovelle.Views

// The thumb of the player's sliders: a white disc in a ring of the accent colour.
Rectangle {
    property bool pressed: false

    implicitWidth: pressed ? Theme.scaled(14.815) : Theme.scaled(11.85)
    implicitHeight: implicitWidth
    radius: width / 2
    color: "white"
    border.width: Theme.scaled(2.22)
    border.color: Theme.accentColour
    Behavior on implicitWidth { NumberAnimation { duration: 100 } }
}
