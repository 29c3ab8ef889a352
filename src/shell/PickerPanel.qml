import QtQuick
import QtQuick.Window
import Tarnovelle.Views
import Tarnovelle.Shell

// The slide-in frame both pickers share: accent, dark and white layers 40 % of the window
// wide, the filter field on top of the white one and the rows below it.
FocusPanel {
    id: root

    required property PickerPanelState picker
    property Component rowDelegate: null

    shown: picker.open
    edgeToEdge: true
    centred: false
    anchors.fill: parent

    content: Item {
        width: root.width
        height: root.height
        readonly property real full: root.width * 0.4 * root.picker.openFraction

        Rectangle { width: full; height: parent.height; color: Theme.accentColour }
        Rectangle { x: full * 0.04; width: full * 0.96; height: parent.height; color: Theme.backgroundColour }
        Rectangle {
            x: full * 0.13
            width: full * 0.87
            height: parent.height
            color: "white"
            clip: true

            Column {
                anchors.fill: parent
                anchors.leftMargin: Theme.scaled(4)
                anchors.rightMargin: Theme.scaled(4)

                Row {
                    id: filterRow
                    width: parent.width
                    height: Theme.scaled(37.04)
                    padding: Theme.scaled(7.41)
                    spacing: Theme.scaled(4.444)
                    AppIcon {
                        glyph: Icons.material(0xE8B6)
                        size: Theme.scaled(17.78)
                        colour: Theme.backgroundColour
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TextInput {
                        id: input
                        width: filterRow.width - Theme.scaled(74.074)
                        height: Theme.scaled(22.22)
                        anchors.verticalCenter: parent.verticalCenter
                        verticalAlignment: TextInput.AlignVCenter
                        color: Theme.backgroundColour
                        font.pixelSize: 18
                        clip: true
                        // Typed into while the keys are on the field; a tap puts them there.
                        readonly property bool keyed: root.picker.filterFocused
                        onKeyedChanged: keyed ? forceActiveFocus() : (focus = false)
                        onActiveFocusChanged: if (activeFocus) root.picker.focusFilter()
                        onTextEdited: root.picker.filterField.textEdited(text)
                        Text {
                            visible: input.text.length === 0
                            text: "Search"
                            textFormat: Text.PlainText
                            color: Qt.rgba(0.05, 0.05, 0.05, 0.5)
                            font: input.font
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    FocusableBox {
                        objectName: "picker close button"
                        width: Theme.scaled(29.63)
                        height: Theme.scaled(22.22)
                        anchors.verticalCenter: parent.verticalCenter
                        onTapped: root.picker.closeTapped()
                        AppIcon {
                            anchors.centerIn: parent
                            glyph: Icons.material(0xE5CD)
                            size: Theme.scaled(17.78)
                            colour: Qt.rgba(0.05, 0.05, 0.05, 0.7)
                        }
                    }
                }

                Item {
                    width: parent.width
                    height: parent.height - filterRow.height
                    AppText {
                        visible: root.picker.nothingFound
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Nothing found"
                        size: 14
                        colour: Theme.backgroundColour
                    }
                    ListView {
                        anchors.fill: parent
                        visible: !root.picker.nothingFound
                        clip: true
                        spacing: Theme.scaled(2.96)
                        model: root.picker.rows
                        delegate: root.rowDelegate
                        currentIndex: root.picker.keyRow
                    }
                }
            }

            // The keys' frame around the filter field while it has them.
            Rectangle {
                readonly property bool focusLook: visible
                x: Theme.scaled(4)
                y: Theme.scaled(2.22)
                width: parent.width - Theme.scaled(8)
                height: Theme.scaled(32.59)
                radius: Theme.scaled(5)
                color: "transparent"
                border.width: Theme.scaled(2)
                border.color: Theme.accentColour
                visible: root.picker.filterFocused
            }
        }
    }
}
