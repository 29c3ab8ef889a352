import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// One column of the settings screen: its rows, the lines under them, or a darkened box.
Item {
    id: root

    required property SettingsPanelState panel
    required property int column
    required property SettingsScreenState screen

    Rectangle {
        anchors.fill: parent
        visible: !root.panel.present
        color: Qt.rgba(0, 0, 0, 150 / 255)
    }

    ListView {
        id: list
        visible: root.panel.present
        anchors.fill: parent
        anchors.margins: Theme.spacingMedium
        clip: true
        spacing: Theme.scaled(2.96)
        model: root.panel.rows
        footer: Column {
            topPadding: Theme.spacingMedium
            leftPadding: Theme.spacingMedium
            spacing: Theme.scaled(2.96)
            Repeater {
                model: root.panel.infoLines
                delegate: AppText {
                    required property string modelData
                    text: modelData
                    size: 14
                    colour: "grey"
                }
            }
        }
        delegate: SettingsOptionRow {
            required property int index
            required property var model
            width: list.width
            title: model.title
            glyph: model.icon !== undefined ? Icons.material(model.icon) : null
            highlighted: index === root.panel.highlightedRow
            opened: index === root.panel.openedRow
            columnFocused: root.panel.focused
            onTapped: root.screen.tapRow(root.column, index)
        }
        Connections {
            target: root.panel
            function onScrollRequested(row, durationMs, alignment) { list.positionViewAtIndex(row, ListView.Contain) }
        }
    }

    PanelDivider {
        anchors.right: parent.right
        height: parent.height
    }
}
