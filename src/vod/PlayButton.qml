import QtQuick
import Tarnovelle.Views

// Play or continue: a round play button with its label beside it and, once something was
// watched, the watched part under them. Highlighted while focused or under the pointer.
FocusableBox {
    id: root
    objectName: "playButton"

    property bool focused: false
    property real watchedFraction: 0
    property string episodeLabel: ""
    readonly property bool highlighted: focused
    readonly property bool focusLook: focused
    readonly property color ink: highlighted ? "white" : Qt.rgba(1, 1, 1, 61 / 255)
    readonly property string label: episodeLabel.length > 0
        ? "Episode " + episodeLabel + "\n" + (watchedFraction > 0 ? "Continue To Play" : "Watch now")
        : (watchedFraction > 0 ? "Continue\nTo Play" : "Watch\nNow")

    implicitWidth: content.width + Theme.scaled(20)
    implicitHeight: content.height + Theme.scaled(20)

    Column {
        id: content
        x: Theme.scaled(10)
        y: Theme.scaled(10)
        spacing: Theme.spacingSmall

        Row {
            spacing: Theme.spacingMedium
            Rectangle {
                width: Theme.scaled(45)
                height: Theme.scaled(45)
                radius: width / 2
                color: root.highlighted ? "white" : root.hovered ? Qt.rgba(1, 1, 1, 0.4) : Qt.rgba(1, 1, 1, 61 / 255)
                Behavior on color { ColorAnimation { duration: 200 } }
                AppIcon {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: Theme.scaled(2)
                    glyph: Icons.solid(0xF04B)
                    size: Theme.scaled(20)
                    colour: root.highlighted ? Theme.backgroundColour : "white"
                }
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.scaled(140)
                height: Theme.scaled(45)
                text: root.label
                maxLines: 2
                size: 14
                weight: Font.Bold
                colour: root.ink
            }
        }
        WatchProgressBar {
            width: Theme.scaled(200)
            height: Theme.scaled(8.89)
            visible: root.watchedFraction > 0
            fraction: root.watchedFraction
        }
    }
}
