import QtQuick
import Tarnovelle.Views

// The title on an accent label along the top of a card, leaving room for the heart.
Item {
    id: root

    property string title: ""
    property bool favourite: false

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.top: parent ? parent.top : undefined
    height: label.implicitHeight + 2 * Theme.scaled(5)

    Rectangle {
        anchors.fill: parent
        anchors.margins: Theme.scaled(2)
        anchors.rightMargin: root.favourite ? Theme.scaled(23.7) : Theme.scaled(2)
        radius: Theme.scaled(2.96)
        color: Theme.accentColour

        AppText {
            id: label
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingSmall
            anchors.rightMargin: Theme.spacingSmall
            text: root.title
            size: 12
            bold: true
            maxLines: 1
        }
    }
}
