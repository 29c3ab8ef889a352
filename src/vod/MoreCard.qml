import QtQuick
import Qt5Compat.GraphicalEffects
import Tarnovelle.Views
import Tarnovelle.Vod

// The last slot of a category row that holds more items than the row shows: opens the category.
FocusableBox {
    id: root

    required property CardFocusStream focusStream
    required property double categoryId
    property bool contentFocused: false

    property bool focused: false
    readonly property bool highlighted: contentFocused && focused
    readonly property bool focusLook: highlighted

    Connections {
        target: root.focusStream
        function onCardFocused(key, moreCard, categoryId) { if ((moreCard && categoryId === root.categoryId) !== root.focused) root.focused = moreCard && categoryId === root.categoryId }
    }


    Item {
        width: root.width
        height: root.height
        scale: root.highlighted ? 1.1 : 1.0
        Behavior on scale { NumberAnimation { duration: 200 } }

        RectangularGlow {
            anchors.fill: face
            visible: opacity > 0
            opacity: root.highlighted ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            glowRadius: 8
            spread: 0.2
            cornerRadius: face.radius + glowRadius
            color: Theme.accentColour
        }

        Rectangle {
            id: face
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height * 2 / 3)
            height: width * 3 / 2
            radius: Theme.scaled(5)
            color: root.hovered && !root.highlighted ? "#4a5d66" : "#37474f"
            border.width: root.highlighted ? Theme.scaled(2) : 0
            border.color: Theme.accentColour

            AppIcon {
                anchors.centerIn: parent
                glyph: Icons.material(0xE79D)
                size: Theme.scaled(35.556)
            }
        }
    }
}
