import QtQuick
import Tarnovelle.Views
import Qt5Compat.GraphicalEffects

// A framed tile around any content that grows a little and shows the accent frame and shadow
// while the owner's selection is on it; the pointer only lightens it. Taps are reported at once
// (`tapped`).
Item {
    id: root

    property bool selected: false
    property real growth: 0
    property bool divider: false
    property bool hovered: false
    // Whether the frame, glow and growth fade in and out; without, they follow the selection at once.
    property bool animated: true
    readonly property bool active: selected
    readonly property bool focusLook: selected
    default property alias content: frame.data

    signal tapped()

    readonly property real insetY: divider ? Theme.scaled(3) : Theme.scaled(1)
    implicitWidth: (frame.children.length > 0 ? frame.children[0].implicitWidth : 0) + 2 * Theme.scaled(10)
    implicitHeight: (frame.children.length > 0 ? frame.children[0].implicitHeight : 0) + 2 * insetY

    // Beneath the content, so a button inside the tile takes its own press, and an item, not
    // a pointer handler: a press that a popup over the tile took does not reach it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: root.tapped()
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingMedium
        anchors.rightMargin: Theme.spacingMedium
        anchors.topMargin: root.insetY
        anchors.bottomMargin: root.insetY
        scale: root.active ? 1 + root.growth * Theme.displayScale : 1
        Behavior on scale { enabled: root.animated; NumberAnimation { duration: 200; easing.type: Easing.Linear } }

        RectangularGlow {
            anchors.fill: frame
            anchors.topMargin: Theme.scaled(2.22)
            anchors.bottomMargin: -Theme.scaled(2.22)
            visible: opacity > 0
            opacity: root.selected ? 1 : 0
            Behavior on opacity { enabled: root.animated; NumberAnimation { duration: 200 } }
            glowRadius: Theme.scaled(7) / 2 + Theme.scaled(1)
            spread: 0.2
            cornerRadius: Theme.scaled(7) + glowRadius
            color: Qt.rgba(Theme.accentColour.r, Theme.accentColour.g, Theme.accentColour.b, 0.5)
        }

        Item {
            id: frame
            anchors.fill: parent
        }

        Rectangle {
            anchors.fill: parent
            radius: Theme.scaled(7)
            visible: root.hovered && !root.selected
            color: Qt.rgba(1, 1, 1, 0.08)
        }

        Rectangle {
            anchors.fill: parent
            radius: Theme.scaled(7)
            color: "transparent"
            border.width: Theme.scaled(2)
            border.color: root.active ? Theme.accentColour : "transparent"
            Behavior on border.color { enabled: root.animated; ColorAnimation { duration: 200 } }
        }
    }

    Rectangle {
        visible: root.divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Theme.hairline
        color: Qt.rgba(0, 0, 0, 150 / 255)
    }

    HoverHandler {
        onHoveredChanged: root.hovered = hovered
    }
}
