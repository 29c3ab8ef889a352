import QtQuick
import Tarnovelle.Views
import Tarnovelle.LiveTv

// The current time over today's guide: an icon with the time and a line down the rows at the
// time's place on the shared axis. It takes no pointer input.
Item {
    id: root

    required property GuideGridState grid
    readonly property real u: Theme.displayScale

    clip: true
    enabled: false

    LinkedScrollController {
        id: link
        group: root.grid.linkedGroup
    }

    Item {
        x: Math.round(root.grid.nowMarkerX - link.offset) - 5 * root.u
        height: parent.height
        Row {
            spacing: Theme.scaled(1.48)
            AppIcon {
                glyph: Icons.material(0xE163)
                size: 11 * root.u
                colour: Theme.accentColour
            }
            AppText {
                text: root.grid.nowLabel
                size: 14
                colour: Theme.accentColour
            }
        }
        Rectangle {
            x: 5 * root.u
            y: 5 * root.u
            width: Theme.hairline
            height: root.height
            color: Theme.accentColour
        }
    }
}
