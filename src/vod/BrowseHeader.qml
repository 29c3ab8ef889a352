import QtQuick
import Tarnovelle.Views
import Tarnovelle.Vod

// The row above the posters: the category button at the left, the sort options at the right.
Item {
    id: root

    required property CatalogBrowseScreenState state

    implicitHeight: Theme.scaled(64)

    FocusableBox {
        id: categoryButton
        readonly property bool highlighted: root.state.focusArea === CatalogBrowseScreenState.Header && root.state.focusColumn === 0
        readonly property bool focusLook: highlighted
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: buttonContent.implicitWidth + Theme.scaled(20)
        height: Theme.controlHeight
        onTapped: root.state.tapCategoryButton()

        Rectangle {
            anchors.fill: parent
            radius: Theme.scaled(5)
            color: categoryButton.highlighted ? "white" : categoryButton.hovered ? Qt.rgba(1, 1, 1, 0.15) : "transparent"
            Behavior on color { ColorAnimation { duration: 100 } }
            Row {
                id: buttonContent
                anchors.centerIn: parent
                spacing: Theme.scaled(2.96)
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.state.categoryName
                    size: 18
                    weight: Font.Bold
                    colour: categoryButton.highlighted ? "black" : Qt.rgba(1, 1, 1, 0.7)
                }
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: Icons.material(0xE098)
                    size: Theme.scaled(20)
                    colour: categoryButton.highlighted ? "black" : Qt.rgba(1, 1, 1, 0.7)
                }
            }
        }
    }

    // The chooser counts its options as rows of its own column: the header row is that column
    // here and the page's columns 1 to 4 are its rows.
    SortChooser {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        focusColumn: root.state.focusRow
        focusRow: root.state.focusColumn
        ownColumn: -1
        currentSort: root.state.sortName
        descending: root.state.descending
        onOptionChosen: label => root.state.tapSortOption(label)
        options: root.state.sortOptions
    }
}
