import QtQuick
import QtQuick.Controls.Basic
import Tarnovelle.Views
import Tarnovelle.LiveTv

// The strip under the guide rows: a scrollbar over the day whose thumb always shows; dragging
// it scrolls the header, the rows and the now marker together.
Item {
    id: root

    required property GuideGridState grid
    required property real viewportWidth
    readonly property real u: Theme.displayScale

    height: (13 + 16) * u

    LinkedScrollController {
        id: link
        group: root.grid.linkedGroup
    }

    ScrollBar {
        id: bar
        y: 8 * root.u
        width: parent.width
        height: Theme.scaled(9.63)
        orientation: Qt.Horizontal
        policy: ScrollBar.AlwaysOn
        size: Math.min(1, root.viewportWidth / Math.max(1, root.grid.dayWidth))
        onPositionChanged: if (pressed) link.moveTo(position * root.grid.dayWidth)
        contentItem: Rectangle {
            implicitHeight: Theme.scaled(9.63)
            radius: Theme.scaled(4.815)
            color: bar.pressed ? "white" : Theme.tileColour
        }
        background: Rectangle {
            radius: Theme.scaled(4.815)
            color: Theme.surfaceColour
        }
        Binding on position {
            when: !bar.pressed
            value: link.offset / Math.max(1, root.grid.dayWidth)
        }
    }
}
