import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// "/settings": the menu bar over three columns.
Item {
    id: root

    required property SettingsScreenState state

    opacity: state.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

    Column {
        anchors.fill: parent
        SideMenu {
            id: bar
            menu: root.state.sideMenu
        }
        Row {
            width: parent.width
            height: parent.height - bar.height
            Repeater {
                model: [root.state.sectionsColumn, root.state.entriesColumn, root.state.actionsColumn]
                delegate: SettingsPanel {
                    required property var modelData
                    required property int index
                    width: root.width / 3
                    height: parent.height
                    panel: modelData
                    column: index
                    screen: root.state
                }
            }
        }
    }

    Component.onCompleted: Qt.callLater(root.state.firstFrameDrawn) // qmllint disable type
}
