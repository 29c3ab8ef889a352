import QtQuick
import Tarnovelle.Views

// How much of an item was watched, along the bottom of a poster. Nothing at 0 or less; an
// empty track at 1 or more.
Item {
    id: root

    property real fraction: 0
    readonly property bool shown: fraction > 0

    Rectangle {
        visible: root.shown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.scaled(7.41)
        anchors.rightMargin: Theme.scaled(7.41)
        anchors.bottomMargin: Theme.spacingSmall
        height: Theme.scaled(3.7)
        radius: Theme.scaled(1.85)
        color: Theme.backgroundColour

        Rectangle {
            width: root.fraction < 1 ? parent.width * root.fraction : 0
            height: parent.height
            radius: parent.radius
            color: Theme.accentColour
        }
    }
}
