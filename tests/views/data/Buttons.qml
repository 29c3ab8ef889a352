import QtQuick
import Tarnovelle.Views

// Buttons and chips, each with its inactive and active looks.
Item {
    Row {
        x: 30; y: 10
        FocusIconButton { objectName: "iconButton"; icon: Icons.material(0xE092); compact: false }
        FocusIconButton { objectName: "iconButtonActive"; icon: Icons.material(0xE092); highlighted: true; label: "" }
        FocusIconButton { icon: Icons.material(0xE25C); label: "Favorite" }
        FocusIconButton { icon: Icons.material(0xE25B); label: "Favorite"; highlighted: true }
        FocusIconButton { icon: Icons.brands(0xF167); label: "Trailer"; highlighted: true }
    }
    Column {
        x: 560; y: 20; spacing: 14
        FocusTextButton { objectName: "textButton"; label: "Cancel"; designWidth: 300 }
        FocusTextButton { objectName: "textButtonActive"; label: "Confirm"; designWidth: 300; highlighted: true }
        FocusTextButton { label: "Play"; designWidth: 150; icon: Icons.solid(0xF04B); highlighted: true }
        FocusTextButton { label: "Close"; designWidth: 150 }
    }
    Row {
        x: 30; y: 330; spacing: 10
        TabChip { width: 220; height: 70; AppText { anchors.fill: parent; text: "Plain chip"; size: 16; alignment: Qt.AlignCenter } }
        TabChip { width: 220; height: 70; hovered: true; growth: 0.07; divider: true; AppText { anchors.fill: parent; text: "Hovered chip"; size: 16; alignment: Qt.AlignCenter } }
        TabChip { objectName: "chipSelected"; width: 220; height: 70; selected: true; growth: 0.07; AppText { anchors.fill: parent; text: "Selected chip"; size: 16; alignment: Qt.AlignCenter } }
    }
    Row {
        x: 30; y: 440; spacing: 20
        CheckBoxView { objectName: "checkTicked"; width: 56.7; height: 56.7; ticked: true }
        CheckBoxView { width: 56.7; height: 56.7; ticked: false }
        PickerButton { label: "All movies"; width: 260 }
        PickerButton { label: "Highlighted"; width: 260; highlighted: true }
    }
    SortChooser {
        objectName: "sortChooser"
        x: 30; y: 540
        ownColumn: -1; focusColumn: -1; focusRow: 2
        currentSort: "Title"; descending: true
        options: sortOptions
    }
    SortChooser { objectName: "emptyChooser"; x: 30; y: 680 }
}
