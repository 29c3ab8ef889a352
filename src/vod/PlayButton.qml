import QtQuick
import Tarnovelle.Views

// Play or continue: a round play button with its label beside it and, once something was
// watched, the watched part under them. Highlighted while focused or under the pointer.
FocusableBox {
    id: root

    property bool focused: false
    property real watchedFraction: 0
    property string episodeLabel: ""
    readonly property bool highlighted: focused
    readonly property bool focusLook: focused
    readonly property color ink: highlighted ? "white" : Qt.rgba(1, 1, 1, 61 / 255)
    readonly property string label: episodeLabel.length > 0
        ? "Episode " + episodeLabel + "\n" + (watchedFraction > 0 ? "Continue To Play" : "Watch now")
        : (watchedFraction > 0 ? "Continue\nTo Play" : "Watch\nNow")

    implicitWidth: content.width + 27
    implicitHeight: content.height + 27

    Column {
        id: content
        x: 13.5
        y: 13.5
        spacing: 6.75

        Row {
            spacing: 13.5
            Rectangle {
                width: 60.75
                height: 60.75
                radius: width / 2
                color: root.highlighted ? "white" : root.hovered ? Qt.rgba(1, 1, 1, 0.4) : Qt.rgba(1, 1, 1, 61 / 255)
                Behavior on color { ColorAnimation { duration: 200 } }
                AppIcon {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 2.7
                    glyph: Icons.solid(0xF04B)
                    size: 27
                    colour: root.highlighted ? Theme.backgroundColour : "white"
                }
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                width: 189
                height: 60.75
                text: root.label
                maxLines: 2
                size: 14
                weight: Font.Bold
                colour: root.ink
            }
        }
        WatchProgressBar {
            width: 270
            height: 12
            visible: root.watchedFraction > 0
            fraction: root.watchedFraction
        }
    }
}
