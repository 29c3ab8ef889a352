import QtQuick
import Tarnovelle.Views

// One sort option of a `SortChooser`. Selecting it reports its label 50 ms after the tap. The key
// focus draws it white; the current sort is marked by its arrow and a grey fill, the pointer by
// a fainter one.
FocusableBox {
    id: root

    property int focusColumn: 0
    property int focusRow: 0
    property int row: 0
    property int ownColumn: 0
    property bool selected: false
    property bool descending: false
    property string label: ""
    property var icon: null

    readonly property bool keyboardFocused: focusColumn === ownColumn && focusRow === row
    readonly property bool focusLook: keyboardFocused
    readonly property color foreground: keyboardFocused ? "black" : "white"

    // Tapped, a moment later (the chip shows the tap first): its label.
    signal chosen(string label)

    onTapped: selectDelay.restart()
    implicitWidth: content.implicitWidth + 2 * 12
    implicitHeight: Theme.scaled(50)

    Timer {
        id: selectDelay
        interval: 50
        onTriggered: root.chosen(root.label)
    }

    Rectangle {
        anchors.fill: parent
        color: root.keyboardFocused ? "white" : root.selected ? Qt.rgba(1, 1, 1, 61 / 255) : root.hovered ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0)
        Behavior on color { ColorAnimation { duration: 100 } }

        Row {
            id: content
            anchors.left: parent.left
            anchors.leftMargin: Theme.scaled(8.89)
            anchors.verticalCenter: parent.verticalCenter

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.icon !== null
                glyph: root.icon
                size: Theme.scaled(18)
                colour: root.foreground
            }
            Item { width: Theme.scaled(5); height: 1 }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                size: 12
                weight: Font.Bold
                alignment: Qt.AlignLeft | Qt.AlignVCenter
                colour: root.foreground
            }
            Item { visible: root.selected; width: Theme.scaled(5); height: 1 }
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.selected
                glyph: Icons.material(root.descending ? 0xE79F : 0xE796)
                size: Theme.scaled(18)
                colour: root.foreground
            }
        }
    }
}
