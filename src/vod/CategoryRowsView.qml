import QtQuick
import Tarnovelle.Views
import Tarnovelle.Vod

// The All view: one row per category, each a short line of cards closed by the More card when
// the category holds more. Only the rows in view are built.
ListView {
    id: root

    required property CatalogBrowseScreenState state

    readonly property real slotWidth: width / Math.max(state.columnCount, 1)
    readonly property real rowHeight: Theme.scaled(34.815) + slotWidth * 1.5 + 2 * Theme.scaled(7.41)

    clip: true
    model: state.categoryRows
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: rowHeight

    Component.onCompleted: state.setListAttached(true)
    Component.onDestruction: state.setListAttached(false)

    ListScroller {
        id: scroller
        view: root
        rowHeight: root.rowHeight
    }
    Connections {
        target: root.state
        function onScrollRequested(row, durationMs, alignment) { scroller.scrollToRow(row, durationMs, alignment) }
    }

    delegate: Item {
        id: row
        required property int index
        required property string name
        required property double categoryId
        required property bool more
        required property QtObject cards
        width: root.width
        height: root.rowHeight

        FocusableBox {
            x: Theme.scaled(7.41)
            y: Theme.scaled(7.41)
            width: title.implicitWidth
            height: Theme.scaled(20)
            onTapped: root.state.tapRowCategory(row.index)
            AppText {
                id: title
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                size: 15
                weight: Font.Bold
            }
        }

        ListView {
            y: Theme.scaled(34.815)
            width: parent.width
            height: root.slotWidth * 1.5 + 2 * Theme.scaled(7.41)
            orientation: ListView.Horizontal
            interactive: false
            model: row.cards
            delegate: Item {
                required property int index
                required property double itemKey
                required property string name
                required property string icon
                required property real progress
                required property bool favourite
                width: root.slotWidth
                height: root.slotWidth * 1.5 + 2 * Theme.scaled(7.41)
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
                    onTapped: root.state.tapRowItem(row.index, parent.index)
                }
            }
            footer: Item {
                width: row.more ? root.slotWidth : 0
                height: root.slotWidth * 1.5 + 2 * Theme.scaled(7.41)
                MoreCard {
                    visible: row.more
                    anchors.fill: parent
                    anchors.margins: Theme.scaled(7.41)
                    focusStream: root.state.cardFocus
                    categoryId: row.categoryId
                    contentFocused: root.state.contentFocused
                    onTapped: root.state.tapRowCategory(row.index)
                }
            }
        }
    }
}
