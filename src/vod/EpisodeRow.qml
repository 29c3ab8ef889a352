import QtQuick
import Tarnovelle.Views

// One episode: its number, still picture, title, synopsis and duration. Highlighted while it is
// the list's focused episode or under the pointer; a tap plays it.
FocusableBox {
    id: root

    required property string number
    required property string title
    required property string plot
    required property string image
    required property string duration
    required property bool highlighted
    required property bool last
    readonly property bool lit: highlighted
    readonly property bool focusLook: highlighted

    height: 135

    Rectangle {
        anchors.fill: parent
        radius: 10.8
        color: root.lit ? Theme.backgroundColour : root.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
        border.width: root.lit ? 2.7 : 0
        border.color: "white"
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Row {
        anchors.fill: parent
        anchors.topMargin: 13.5
        anchors.bottomMargin: 13.5
        spacing: 13.5

        AppText {
            width: 67.5
            height: parent.height
            text: root.number
            size: 16
            bold: true
            alignment: Qt.AlignRight | Qt.AlignVCenter
        }
        Item {
            width: 202.5
            height: 108
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent
                radius: 6.75
                color: Theme.surfaceColour
                clip: true
                NetworkImageView {
                    anchors.fill: parent
                    url: root.image
                    fixedWidth: 202.5
                    fixedHeight: 108
                    fillMode: Image.PreserveAspectCrop
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 6.75
                color: root.lit ? Qt.rgba(0, 0, 0, 150 / 255) : "transparent"
                Behavior on color { ColorAnimation { duration: 200 } }
                AppIcon {
                    anchors.centerIn: parent
                    visible: root.lit
                    glyph: Icons.solid(0xF04B)
                    size: 27
                }
            }
        }
        Column {
            width: parent.width - 67.5 - 202.5 - 120 - 4 * 13.5
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5.4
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
            width: 120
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
        height: 1.35
        color: Qt.rgba(1, 1, 1, 150 / 255)
    }
}
