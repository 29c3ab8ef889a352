import QtQuick
import Tarnovelle.Views

// A framed row of sort options; entries are objects with "text" and an optional "icon".
// The owner's focus grid has the chooser in column `ownColumn`, its chips in rows 1, 2, ...
Item {
    id: root

    property int focusColumn: 0
    property int focusRow: 0
    property int ownColumn: 0
    property string currentSort: ""
    property bool descending: false
    property var selectAction: null
    property var items: []

    visible: items.length > 0
    implicitWidth: items.length > 0 ? chips.implicitWidth + 2 * 2.7 : 0
    implicitHeight: items.length > 0 ? 67.5 + 2 * 9.45 : 0

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 9.45
        anchors.bottomMargin: 9.45
        visible: root.items.length > 0
        radius: 6.75
        color: "transparent"
        border.width: 2.7
        border.color: "white"
        clip: true

        Row {
            id: chips
            x: 2.7
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: root.items
                SortChooserChip {
                    required property var modelData
                    required property int index
                    height: 67.5 - 2 * 2.7
                    focusColumn: root.focusColumn
                    focusRow: root.focusRow
                    ownColumn: root.ownColumn
                    row: index + 1
                    selected: modelData.text === root.currentSort
                    descending: selected ? root.descending : false
                    label: modelData.text
                    icon: modelData.icon !== undefined ? modelData.icon : null
                    selectAction: root.selectAction
                }
            }
        }
    }
}
