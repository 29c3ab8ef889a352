import QtQuick
import QtQuick.Controls.Basic
import Tarnovelle.Views

// A player slider: an accent-coloured track on a pale one, with the player's thumb.
Slider {
    id: root

    padding: 0
    implicitHeight: Theme.scaled(17.78)

    background: Item {
        x: root.leftPadding
        y: root.topPadding + root.availableHeight / 2 - height / 2
        width: root.availableWidth
        height: Theme.scaled(2.96)
        Rectangle {
            anchors.fill: parent
            radius: Theme.scaled(1.48)
            color: Qt.rgba(Theme.accentColour.r, Theme.accentColour.g, Theme.accentColour.b, 0.3)
        }
        Rectangle {
            width: root.visualPosition * parent.width
            height: parent.height
            radius: Theme.scaled(1.48)
            color: Theme.accentColour
        }
    }
    handle: SliderThumb {
        x: root.leftPadding + root.visualPosition * (root.availableWidth - width)
        y: root.topPadding + root.availableHeight / 2 - height / 2
        pressed: root.pressed
    }
}
