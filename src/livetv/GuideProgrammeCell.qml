import QtQuick
import Tarnovelle.Views
import Tarnovelle.LiveTv

// One programme of a guide row, placed at its time and as wide as it lasts; its frame turns to
// the accent colour while it has the focus; the pointer only lightens its fill.
Item {
    id: root
    objectName: now ? "guide programme on air" : "guide programme"

    required property int programme
    required property string title
    required property string description
    required property string period
    required property real startX
    required property real cellWidth
    required property bool now
    required property bool drawn
    required property bool clock
    required property GuideChannelRowState row
    required property real horizontalOffset
    // The grid's keys are on the rows (not on the day button, the menu bar or a panel).
    required property bool rowsLit

    readonly property real u: Theme.displayScale
    readonly property bool focused: row.focused && row.focusedProgramme === programme && rowsLit
    readonly property bool focusLook: focused
    // The title of a programme begun left of the view starts at the view's edge.
    readonly property real titleInset: horizontalOffset > startX && horizontalOffset < startX + cellWidth ? horizontalOffset - startX : 0

    x: startX
    width: cellWidth
    height: 67 * u
    visible: drawn

    // An area beneath the content, not a pointer handler: a press that the details panel over
    // the grid took does not reach the cell. A click acts at once (no double click is waited for).
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: root.row.openGuideProgramme(root.programme)
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 7 * root.u
        color: hover.hovered ? Theme.hoverColour : root.now ? Theme.surfaceColour : Theme.backgroundColour
        border.width: 2 * root.u
        property real lit: root.focused ? 1 : 0
        Behavior on lit { enabled: !root.row.rebinding; NumberAnimation { duration: 200 } }
        // Unlit (most cells) the tint is the surface colour itself.
        border.color: lit === 0 ? Theme.surfaceColour : Qt.tint(Theme.surfaceColour, Qt.rgba(Theme.accentColour.r, Theme.accentColour.g, Theme.accentColour.b, lit))
    }

    Column {
        id: texts
        x: Theme.scaled(5.926) + root.titleInset
        Behavior on x { enabled: !root.row.rebinding; NumberAnimation { duration: 200 } }
        width: Math.max(0, root.width - x - (root.clock ? 12 * root.u + 8 * root.u : Theme.scaled(5.926)))
        anchors.verticalCenter: parent.verticalCenter
        GuideCellText { width: parent.width; text: root.title }
        GuideCellText { width: parent.width; text: root.description; font.weight: Font.Light }
        Item { width: 1; height: 2 * root.u }
        GuideCellText { width: parent.width; text: root.period; size: 13 }
    }

    Loader {
        active: root.clock
        x: Math.min(texts.x + texts.width + 4 * root.u, root.width - 16 * root.u)
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: AppIcon {
            glyph: Icons.regular(0xF017)
            size: 12 * root.u
        }
    }

    HoverHandler { id: hover }
}
