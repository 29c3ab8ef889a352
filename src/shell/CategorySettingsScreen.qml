import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// "/settings/categories": content-type tabs beside the category list of the chosen type.
Item {
    id: root

    required property CategorySettingsScreenState state

    Row {
        anchors.fill: parent
        visible: root.state.hasPlaylist

        Item {
            id: tabsPanel
            height: parent.height
            width: root.width * (root.state.focusArea !== CategorySettingsScreenState.List ? 2 : 1) / (root.state.listShown ? (root.state.focusArea !== CategorySettingsScreenState.List ? 3 : 2) : 2)
            Column {
                anchors.fill: parent
                anchors.margins: Theme.spacingWide
                // Below the back button.
                anchors.topMargin: Theme.scaled(60)
                spacing: Theme.spacingSmall
                Repeater {
                    model: root.state.tabs
                    delegate: FocusableBox {
                        required property string label
                        required property var icon
                        required property int index
                        readonly property bool cursor: index === root.state.tabCursor && root.state.focusArea !== CategorySettingsScreenState.BackButton
                        // White while the tabs have the keys; the tab whose list has them is marked.
                        readonly property bool focusLook: cursor && root.state.focusArea === CategorySettingsScreenState.Tabs
                        readonly property color ink: focusLook ? Theme.backgroundColour : cursor || index === 0 ? "white" : Theme.dimWhite
                        width: parent.width
                        height: Theme.controlHeight
                        onTapped: root.state.chooseTab(index)
                        Rectangle {
                            anchors.fill: parent
                            radius: Theme.scaled(10)
                            color: focusLook ? "white" : cursor || index === 0 ? Theme.selectedRowColour : "transparent"
                        }
                        Row {
                            x: Theme.scaled(10)
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: Theme.spacingMedium
                            AppIcon { glyph: icon; size: Theme.scaled(20); colour: ink }
                            AppText { text: label; size: 16; colour: ink; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                }
            }
            InactivePanelOverlay { shown: root.state.focusArea === CategorySettingsScreenState.List }
            PanelDivider { anchors.right: parent.right; height: parent.height }
        }

        Item {
            height: parent.height
            width: root.width - tabsPanel.width
            visible: root.state.listShown
            ListView {
                id: list
                anchors.fill: parent
                anchors.topMargin: Theme.spacingWide
                clip: true
                model: root.state.rows
                delegate: FocusableBox {
                    required property string title
                    required property bool category
                    required property bool checked
                    required property bool divider
                    required property int index
                    readonly property bool lit: root.state.focusArea === CategorySettingsScreenState.List && index === root.state.focusedRow
                    readonly property bool focusLook: lit
                    width: list.width
                    height: Theme.controlHeight + (divider ? Theme.scaled(5.926) : 0)
                    onTapped: root.state.activateRow(index)
                    Rectangle {
                        x: Theme.scaled(10)
                        width: parent.width - Theme.scaled(20)
                        height: Theme.controlHeight
                        radius: Theme.scaled(10)
                        color: lit ? "white" : "transparent"
                        AppText {
                            x: Theme.scaled(10)
                            width: parent.width - Theme.scaled(66.67)
                            anchors.verticalCenter: parent.verticalCenter
                            text: title
                            size: 16
                            colour: lit ? Theme.backgroundColour : Theme.dimWhite
                        }
                        CheckBoxView {
                            visible: category
                            ticked: checked
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            onTapped: root.state.activateRow(index)
                        }
                    }
                    Rectangle {
                        visible: divider
                        y: Theme.scaled(42.96)
                        x: Theme.scaled(20)
                        width: parent.width - Theme.scaled(40)
                        height: Theme.hairline
                        color: "grey"
                    }
                }
                Connections {
                    target: root.state
                    function onScrollRequested(row, durationMs, alignment) { list.positionViewAtIndex(row, ListView.Beginning) }
                }
            }
            InactivePanelOverlay { shown: root.state.focusArea !== CategorySettingsScreenState.List }
        }
    }

    FocusIconButton {
        objectName: "backButton"
        x: Theme.scaled(10)
        y: Theme.scaled(10)
        highlighted: root.state.focusArea === CategorySettingsScreenState.BackButton
        icon: Icons.material(0xE5C4)
        onTapped: root.state.tapBack()
    }

    Component.onCompleted: Qt.callLater(root.state.firstFrameDrawn) // qmllint disable type
}
