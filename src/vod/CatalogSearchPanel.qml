import QtQuick
import Tarnovelle.Views
import Tarnovelle.Vod

// The search over every loaded playlist's movies or series: the query field, the results by
// name at the left and the preview of the highlighted one at the right.
FocusPanel {
    id: root

    required property CatalogSearchPanelState panel

    shown: panel.active
    anchors.fill: parent

    content: Item {
        width: root.width
        height: root.height

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0.047, 0.055, 0.055, 0.96)
        }

        Column {
            anchors.fill: parent
            anchors.margins: Theme.spacingWide
            spacing: Theme.spacingMedium

            Row {
                id: queryRow
                width: parent.width
                spacing: Theme.spacingMedium
                FocusIconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.scaled(45)
                    height: Theme.scaled(45)
                    icon: Icons.material(0xE5C4)
                    onTapped: root.panel.tapBack()
                }
                TextInputField {
                    width: parent.width - Theme.scaled(45) - Theme.scaled(10)
                    hint: "Search"
                    icon: Icons.material(0xE8B6)
                    active: root.panel.queryFocused && root.panel.active
                    highlighted: root.panel.queryFocused
                    onEdited: text => root.panel.queryTextChanged(text)
                    onSubmitted: root.panel.submitQuery()
                    onTapped: root.panel.activateQueryField()
                }
            }

            Row {
                width: parent.width
                height: parent.height - queryRow.height - Theme.scaled(10)
                visible: !root.panel.nothingFound

                ListView {
                    id: results
                    width: parent.width / 2
                    height: parent.height
                    clip: true
                    model: root.panel.results
                    spacing: Theme.scaled(2)
                    boundsBehavior: Flickable.StopAtBounds
                    delegate: TabChip {
                        required property int index
                        required property string name
                        objectName: "search result"
                        width: results.width
                        height: Theme.scaled(34.815)
                        growth: 0.07
                        selected: root.panel.highlightPosition === index && root.panel.selectedPosition >= 0
                        onTapped: root.panel.tapResult(index)
                        AppText {
                            anchors.fill: parent
                            anchors.leftMargin: Theme.spacingMedium
                            text: name
                            size: 14
                            colour: "white"
                        }
                    }
                    Connections {
                        target: root.panel
                        function onScrollRequested(row, durationMs, alignment) { results.positionViewAtIndex(row, alignment > 0 ? ListView.Center : ListView.Beginning) }
                    }
                }

                SearchPreviewPanel {
                    width: parent.width / 2
                    height: parent.height
                    visible: root.panel.previewShown
                    preview: root.panel.preview
                }
            }

            Item {
                width: parent.width
                height: parent.height - queryRow.height - Theme.scaled(10)
                visible: root.panel.nothingFound

                SearchEmptyView {
                    anchors.centerIn: parent
                }
            }
        }
    }
}
