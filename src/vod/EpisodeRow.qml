import QtQuick
import Tarnovelle.Views

// One episode: its number, still picture, title, synopsis and duration. Highlighted while it is
// the list's focused episode or under the pointer; a tap plays it.
FocusableBox {
    id: root
    objectName: "episode"

    required property string number
    required property string title
    required property string plot
    required property string image
    required property string duration
    required property bool highlighted
    required property bool last
    readonly property bool lit: highlighted
    readonly property bool focusLook: highlighted

    height: Theme.scaled(100)

    Rectangle {
        anchors.fill: parent
        radius: Theme.scaled(8)
        color: root.lit ? Theme.backgroundColour : root.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
        border.width: root.lit ? Theme.scaled(2) : 0
        border.color: "white"
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Row {
        anchors.fill: parent
        anchors.topMargin: Theme.spacingMedium
        anchors.bottomMargin: Theme.spacingMedium
        spacing: Theme.spacingMedium

        AppText {
            width: Theme.scaled(50)
            height: parent.height
            text: root.number
            size: 16
            bold: true
            alignment: Qt.AlignRight | Qt.AlignVCenter
        }
        Item {
            width: Theme.scaled(150)
            height: Theme.scaled(80)
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent
                radius: Theme.scaled(5)
                color: Theme.surfaceColour
                clip: true
                NetworkImageView {
                    anchors.fill: parent
                    url: root.image
                    fixedWidth: Theme.scaled(150)
                    fixedHeight: Theme.scaled(80)
                    fillMode: Image.PreserveAspectCrop
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: Theme.scaled(5)
                color: root.lit ? Qt.rgba(0, 0, 0, 150 / 255) : "transparent"
                Behavior on color { ColorAnimation { duration: 200 } }
                AppIcon {
                    anchors.centerIn: parent
                    visible: root.lit
                    glyph: Icons.solid(0xF04B)
                    size: Theme.scaled(20)
                }
            }
        }
        Column {
            width: parent.width - Theme.scaled(50) - Theme.scaled(150) - Theme.scaled(88.89) - 4 * Theme.scaled(10)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.scaled(4)
            AppText { width: parent.width; text: root.title; size: 15; bold: true }
            AppText {
                width: parent.width
                visible: root.plot.length > 0
                text: root.plot
                size: 13
                weight: Font.Light
                maxLines: 4
                colour: Theme.dimWhite
            }
        }
        AppText {
            width: Theme.scaled(88.89)
            height: parent.height
            text: root.duration
            size: 13
            alignment: Qt.AlignRight | Qt.AlignVCenter
        }
    }

    Rectangle {
        visible: !root.last
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Theme.scaled(1)
        color: Qt.rgba(1, 1, 1, 150 / 255)
    }
}
