import QtQuick
import QtQuick.Controls.Basic
import Tarnovelle.Views

// "Episodes" beside the drop-down chooser of the seasons with their episode counts.
Row {
    id: root

    // Roles "label" (the chooser's text) and "value".
    property LabelRowsModel entries: null
    property int currentIndex: 0
    property bool focused: false
    readonly property bool focusLook: focused

    // The viewer picked a season from the drop-down: its row in `entries`.
    signal seasonChosen(int index)

    height: Theme.controlHeight
    spacing: Theme.spacingMedium

    AppText {
        width: (root.width - root.spacing) * 5 / 7
        height: parent.height
        text: "Episodes"
        size: 18
        bold: true
    }

    ComboBox {
        id: chooser
        objectName: "seasonChooser"
        width: (root.width - root.spacing) * 2 / 7
        height: Theme.controlHeight
        model: root.entries
        textRole: "label"
        currentIndex: root.currentIndex
        focusPolicy: Qt.NoFocus
        onActivated: index => root.seasonChosen(index)

        background: Rectangle {
            radius: Theme.scaled(8)
            color: root.focused ? "white" : "transparent"
            border.width: Theme.scaled(2)
            border.color: Theme.tileColour
        }
        leftPadding: 0
        contentItem: Item {
            AppText {
                x: Theme.scaled(10)
                width: parent.width - Theme.scaled(10)
                height: parent.height
                text: chooser.displayText
                size: 13
                colour: root.focused ? Theme.backgroundColour : "white"
            }
        }
        indicator: AppIcon {
            x: chooser.width - width - Theme.scaled(8)
            anchors.verticalCenter: parent.verticalCenter
            glyph: Icons.material(0xE5C5)
            size: Theme.scaled(20)
            colour: root.focused ? Theme.backgroundColour : "white"
        }
        delegate: ItemDelegate {
            required property string label
            required property int index
            width: chooser.width
            highlighted: chooser.highlightedIndex === index
            contentItem: AppText { text: label; size: 13; colour: "white" }
            background: Rectangle { color: highlighted ? Theme.tileColour : Theme.surfaceColour }
        }
        popup.background: Rectangle { color: Theme.surfaceColour; radius: Theme.scaled(5) }
    }
}
