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
                    height: 50
                    padding: 10
                    spacing: 6
                    AppIcon {
                        glyph: Icons.material(0xE8B6)
                        size: 24
                        colour: Theme.backgroundColour
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TextInput {
                        id: input
                        width: filterRow.width - 100
                        height: 30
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
                        width: 40
                        height: 30
                        anchors.verticalCenter: parent.verticalCenter
                        onTapped: root.picker.closeTapped()
                        AppIcon {
                            anchors.centerIn: parent
                            glyph: Icons.material(0xE5CD)
                            size: 24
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
                        spacing: 4
                        model: root.picker.rows
                        delegate: root.rowDelegate
                        currentIndex: root.picker.keyRow
                    }
                }
            }

            // The keys' frame around the filter field while it has them.
            Rectangle {
                readonly property bool focusLook: visible
                x: 5.4
                y: 3
                width: parent.width - 10.8
                height: 44
                radius: 6.75
                color: "transparent"
                border.width: 2.7
                border.color: Theme.accentColour
                visible: root.picker.filterFocused
            }
        }
    }
}
