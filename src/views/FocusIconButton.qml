import QtQuick
import Tarnovelle.Views

// Round icon button with a caption that shows while it is active: highlighted by the owner's
// selection. The pointer's hover only lightens the circle a little: it never looks like the
// focus.
FocusableBox {
    id: root

    property bool highlighted: false
    property var icon: null
    property string label: ""
    property bool compact: false
    readonly property bool active: highlighted
    readonly property bool focusLook: highlighted


    Column {
        id: column
        x: root.compact ? 0 : Theme.scaled(10)
        y: root.compact ? 0 : Theme.scaled(20)
        width: Math.max(circle.width, caption.implicitWidth)
        height: root.height - y
        spacing: Theme.spacingSmall

        Rectangle {
            id: circle
            anchors.horizontalCenter: parent.horizontalCenter
            width: Theme.scaled(35)
            height: Theme.scaled(35)
            radius: width / 2
            color: root.active ? "white" : root.hovered ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(1, 1, 1, 0)
            Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.Linear } }

            AppIcon {
                anchors.centerIn: parent
                glyph: root.icon
                size: Theme.scaled(20)
                colour: root.active ? Theme.backgroundColour : Qt.rgba(1, 1, 1, 61 / 255)
            }
        }

        AppText {
            id: caption
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.label.length > 0
            text: root.label
            size: 13
            alignment: Qt.AlignCenter
            colour: root.active ? "white" : "transparent"
            opacity: root.active ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Linear } }
        }
    }

    implicitWidth: column.width + (compact ? 0 : Theme.scaled(20))
    implicitHeight: column.implicitHeight + (compact ? 0 : Theme.scaled(20))
}
