import QtQuick
import Tarnovelle.Views
import Tarnovelle.LiveTv

// The search over every loaded playlist's channels: a back button and the field above the
// hits, one channel row each (logo and name). The owner shows it and routes the keys to it.
FocusPanel {
    id: root

    required property LiveSearchPanelState panel

    objectName: "liveSearchPanel"
    shown: panel.visible
    anchors.fill: parent
    edgeToEdge: true

    content: Item {
        width: root.width
        height: root.height

        // The screen beneath stays out of sight: only the field and the hits show.
        Rectangle {
            anchors.fill: parent
            color: Theme.backgroundColour
            opacity: 0.96
        }

        Column {
            anchors.fill: parent
            anchors.margins: Theme.spacingWide
            spacing: Theme.spacingMedium

            Row {
                id: fieldRow
                width: parent.width
                spacing: Theme.spacingMedium
                FocusIconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.scaled(50)
                    height: Theme.scaled(45)
                    compact: true
                    icon: Icons.material(0xE092)
                    onTapped: root.panel.tapBack()
                }
                TextInputField {
                    width: parent.width - Theme.scaled(50) - Theme.scaled(10)
                    hint: "Search"
                    icon: Icons.material(0xE567)
                    active: root.panel.fieldFocused && root.panel.visible
                    highlighted: root.panel.fieldFocused
                    onEdited: text => root.panel.scheduleLiveSearch(text)
                    onSubmitted: root.panel.submitField()
                    onTapped: root.panel.activateField()
                }
            }

            Item {
                width: parent.width
                height: parent.height - fieldRow.height - parent.spacing

                SearchEmptyView {
                    anchors.centerIn: parent
                    visible: root.panel.nothingFound
                }

                ListView {
                    id: results
                    // Clipped below the field, with room at the sides and the top for the
                    // highlighted row, which grows.
                    readonly property real growthRoom: Theme.scaled(29.63)
                    x: -growthRoom
                    width: (Window.window ? Window.window.width : parent.width) * 0.6 + 2 * growthRoom
                    height: parent.height
                    leftMargin: growthRoom
                    rightMargin: growthRoom
                    topMargin: Theme.scaled(5.926)
                    visible: !root.panel.empty
                    clip: true
                    model: root.panel.results
                    boundsBehavior: Flickable.StopAtBounds
                    reuseItems: true

                    delegate: ChannelRow {
                        required property int index
                        required channelName
                        required number
                        required logo
                        required favourite
                        required child
                        required current
                        width: ListView.view.width - 2 * results.growthRoom
                        listFocused: root.panel.listFocused
                        showNumber: false
                        onTapped: root.panel.tapResult(index)
                    }

                    // A row lands below the top margin, where the first row stands.
                    ListScroller {
                        id: scroller
                        view: results
                        rowHeight: Theme.scaled(64) + Theme.scaled(2)
                        leading: results.topMargin
                    }

                    Connections {
                        target: root.panel
                        function onScrollRequested(row, durationMs, alignment) { scroller.scrollToRow(row, durationMs, alignment) }
                    }
                }
            }
        }
    }
}
