import QtQuick
import Tarnovelle.Views

// The app-wide option menu: title, optional second text and one chip per entry.
FocusPanel {
    id: panel

    shown: OptionMenuController.shown
    centred: true
    // A move shows at the next frame, as a list's does: a playing picture beneath is not
    // blurred again at every frame, and the chosen entry's frame does not trail its fill.
    frozenBackdrop: true

    content: Component {
        Flickable {
            width: column.width
            height: Math.min(column.height, panel.height - Theme.scaled(29.63))
            contentWidth: column.width
            contentHeight: column.height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column

                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, panel.width - Theme.scaled(29.63))
                    text: OptionMenuController.title
                    size: 27
                    bold: true
                    maxLines: 1
                    alignment: Qt.AlignCenter
                }
                Item {
                    visible: OptionMenuController.hasSubtitle
                    width: Theme.hairline
                    height: Theme.scaled(10)
                }
                AppText {
                    visible: OptionMenuController.hasSubtitle
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, panel.width - Theme.scaled(29.63))
                    text: OptionMenuController.subtitle
                    size: 22
                    maxLines: 5
                    alignment: Qt.AlignCenter
                }
                Item {
                    visible: OptionMenuController.hasSubtitle
                    width: Theme.hairline
                    height: Theme.scaled(10)
                }
                Repeater {
                    model: OptionMenuController.labels

                    TabChip {
                        id: chip
                        objectName: "menu option " + modelData
                        required property int index
                        required property string modelData
                        readonly property bool isSelected: index === OptionMenuController.selectedIndex

                        anchors.horizontalCenter: parent.horizontalCenter
                        selected: isSelected
                        animated: false
                        growth: 0.001
                        divider: false
                        onTapped: OptionMenuController.tapEntry(chip.index)

                        Item {
                            anchors.fill: parent
                            implicitWidth: panel.width / 2 + Theme.scaled(2.96)
                            implicitHeight: entryLabel.implicitHeight + Theme.scaled(4.444) + Theme.scaled(2.96)

                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: Theme.scaled(1.48)
                                radius: Theme.scaled(2.96)
                                color: chip.isSelected ? "white" : Theme.backgroundColour

                                // Not anchored to the box's height: a text box a hair lower
                                // than its line would drop the line altogether.
                                AppText {
                                    id: entryLabel
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.leftMargin: Theme.scaled(2.96)
                                    anchors.rightMargin: Theme.scaled(2.96)
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.modelData
                                    size: 24
                                    maxLines: 1
                                    alignment: Qt.AlignCenter
                                    colour: chip.isSelected ? Theme.backgroundColour : "white"
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
