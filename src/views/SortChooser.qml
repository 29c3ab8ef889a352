import QtQuick
import Tarnovelle.Views

// A framed row of sort options, a list model with the roles "label" and "icon" (or null).
// The owner's focus grid has the chooser in column `ownColumn`, its chips in rows 1, 2, ...
Item {
    id: root

    property int focusColumn: 0
    property int focusRow: 0
    property int ownColumn: 0
    property string currentSort: ""
    property bool descending: false
    property LabelRowsModel options: null
    readonly property bool shown: options !== null && options.count > 0

    // A chip was tapped: its label.
    signal optionChosen(string label)

    visible: shown
    implicitWidth: shown ? chips.implicitWidth + 2 * Theme.scaled(2) : 0
    implicitHeight: shown ? Theme.scaled(50) + 2 * Theme.scaled(7) : 0

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: Theme.scaled(7)
        anchors.bottomMargin: Theme.scaled(7)
        visible: root.shown
        radius: Theme.scaled(5)
        color: "transparent"
        border.width: Theme.scaled(2)
        border.color: "white"
        clip: true

        Row {
            id: chips
            x: Theme.scaled(2)
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: root.options
                SortChooserChip {
                    required property var model
                    required property int index
                    height: Theme.scaled(50) - 2 * Theme.scaled(2)
                    focusColumn: root.focusColumn
                    focusRow: root.focusRow
                    ownColumn: root.ownColumn
                    row: index + 1
                    selected: model.label === root.currentSort
                    descending: selected ? root.descending : false
                    label: model.label
                    icon: model.icon
                    onChosen: label => root.optionChosen(label)
                }
            }
        }
    }
}
