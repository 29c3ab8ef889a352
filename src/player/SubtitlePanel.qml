import QtQuick
import Tarnovelle.Player
import Tarnovelle.Views

// The player's subtitle side panel: the stream's own tracks, then the online languages. It
// slides in from beyond the right edge over a third of the window and follows the key focus.
Item {
    id: root

    property SubtitlePanelState state: null
    property bool shown: false
    readonly property real rowHeight: Theme.scaled(41.48)

    width: parent ? parent.width / 3 : 0
    height: parent ? parent.height : 0
    x: parent ? (shown ? parent.width - width : parent.width) : 0
    opacity: shown ? 1 : 0
    enabled: shown
    Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1] } }
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundColour
    }

    Row {
        id: header
        x: Theme.scaled(20)
        y: Theme.scaled(20)
        spacing: Theme.spacingMedium
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: Icons.material(0xE619)
            size: Theme.scaled(23.7)
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Select subtitle language"
            size: 18
            weight: 700
        }
    }

    ListView {
        id: list
        objectName: "subtitleRows"
        anchors.top: header.bottom
        anchors.topMargin: Theme.scaled(14.815)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.spacingMedium
        anchors.rightMargin: Theme.spacingMedium
        clip: true
        model: root.state ? root.state.rows : null
        boundsBehavior: Flickable.StopAtBounds

        delegate: TabChip {
            id: row
            required property int index
            required property string text
            required property bool focused
            width: list.width
            height: root.rowHeight
            selected: row.focused
            onTapped: root.state.tapRow(row.index)

            Rectangle {
                anchors.fill: parent
                radius: Theme.scaled(7)
                color: row.focused ? "white" : Theme.tileColour
                AppText {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.scaled(11.85)
                    anchors.rightMargin: Theme.scaled(11.85)
                    text: row.text
                    size: 14
                    colour: row.focused ? "black" : "white"
                }
            }
        }

        // The focused row goes to the panel's alignment point within the room above a row,
        // eased in and out.
        ListScroller {
            id: scroller
            view: list
            rowHeight: root.rowHeight
            alignmentSpan: list.height - root.rowHeight
            easing.bezierCurve: [0.77, 0, 0.175, 1, 1, 1]
        }
    }

    Connections {
        target: root.state
        // Nothing before layout.
        function onScrollRequested(row, durationMs, alignment) { if (list.height > 0 && list.count > 0) scroller.scrollToRow(row, durationMs, alignment) }
    }
}
