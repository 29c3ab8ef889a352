import QtQuick
import Tarnovelle.Views
import Tarnovelle.Vod

// The cards of one category, `columnCount` to a row; only the rows in view are built.
GridView {
    id: root

    required property CatalogBrowseScreenState state

    readonly property real slotWidth: width / Math.max(state.columnCount, 1)

    clip: true
    model: state.gridItems
    cellWidth: slotWidth
    cellHeight: slotWidth * 1.5 + 2 * Theme.scaled(7.41)
    topMargin: Theme.scaled(10.37)
    bottomMargin: Theme.scaled(10.37)
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: cellHeight

    Component.onCompleted: state.setListAttached(true)
    Component.onDestruction: state.setListAttached(false)

    ListScroller {
        id: scroller
        view: root
        rowHeight: root.cellHeight
    }
    Connections {
        target: root.state
        function onScrollRequested(row, durationMs, alignment) { scroller.scrollToRow(row, durationMs, alignment) }
    }

    delegate: Item {
        required property int index
        required property double itemKey
        required property string name
        required property string icon
        required property real progress
        required property bool favourite
        width: root.cellWidth
        height: root.cellHeight

        PosterCard {
            anchors.fill: parent
            anchors.margins: Theme.scaled(7.41)
            focusStream: root.state.cardFocus
            itemKey: parent.itemKey
            name: parent.name
            icon: parent.icon
            progress: parent.progress
            favourite: parent.favourite
            contentFocused: root.state.contentFocused
            selectedKey: root.state.selectedItemKey
            forceTitle: root.state.forceVodTitle
            onTapped: root.state.tapGridItem(parent.index)
        }
    }
}
