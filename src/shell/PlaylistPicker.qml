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
        height: 54
        scale: 1.05
        onTapped: root.picker.chooseRow(index)
        Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            radius: 13.5
            color: "white"
            border.color: index === root.picker.keyRow ? Theme.accentColour : Qt.rgba(0, 0, 0, 0.1)
            border.width: index === root.picker.keyRow ? 2.7 : 1
            AppText {
                x: 13.5
                width: parent.width - 27
                anchors.verticalCenter: parent.verticalCenter
                text: model.label
                size: 16
                colour: Theme.backgroundColour
            }
        }
    }
}
