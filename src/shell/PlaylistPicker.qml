import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// The slide-in list of every loaded playlist with a filter.
PickerPanel {
    id: root

    rowDelegate: FocusableBox {
        required property var model
        required property int index
        width: ListView.view ? ListView.view.width : 0
        height: Theme.controlHeight
        scale: 1.05
        readonly property bool focusLook: index === root.picker.keyRow
        onTapped: root.picker.chooseRow(index)
        Rectangle {
            anchors.fill: parent
            anchors.margins: Theme.scaled(2.96)
            radius: Theme.scaled(10)
            color: "white"
            border.color: index === root.picker.keyRow ? Theme.accentColour : Qt.rgba(0, 0, 0, 0.1)
            border.width: index === root.picker.keyRow ? Theme.scaled(2) : Theme.hairline
            AppText {
                x: Theme.scaled(10)
                width: parent.width - Theme.scaled(20)
                anchors.verticalCenter: parent.verticalCenter
                text: model.label
                size: 16
                colour: Theme.backgroundColour
            }
        }
    }
}
