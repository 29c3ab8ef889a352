import QtQuick
import Tarnovelle.Shell

// The slide-in list of the screen's categories with a filter.
PickerPanel {
    id: root

    rowDelegate: CategoryRow {
        required property var model
        required property int index
        width: ListView.view ? ListView.view.width : 0
        name: model.label
        counter: model.counter
        favourites: model.favourites
        selected: index === root.picker.keyRow
        current: model.current
        onTapped: root.picker.chooseRow(index)
    }
}
