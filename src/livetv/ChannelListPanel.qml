import QtQuick
import Tarnovelle.Views
import Tarnovelle.LiveTv

// The live TV screen's channel list: a virtualised list over the panel's rows. The keys move
// the panel's current row; this view follows with an eased scroll or a jump.
Item {
    id: root

    required property ChannelListPanelState panel
    // Room at the top for the menu bar, which comes down over the list: the first row starts
    // below it, also while the bar shows.
    property real topInset: 0

    AppText {
        anchors.centerIn: parent
        visible: root.panel.empty
        text: "No channel available in selected category"
        size: 14
    }

    ListView {
        id: list
        anchors.fill: parent
        visible: !root.panel.empty
        // Not clipped: the enlarged current row may reach past the column's sides.
        model: root.panel.model
        boundsBehavior: Flickable.StopAtBounds
        topMargin: root.topInset
        cacheBuffer: 0
        reuseItems: true

        delegate: ChannelRow {
            objectName: "channel row"
            required property int index
            required channelName
            required number
            required logo
            required favourite
            required child
            required hasProgramme
            required period
            required programmeTitle
            required progress
            required current
            required playing
            width: ListView.view.width
            listFocused: root.panel.listFocused
            showNumber: root.panel.showNumbers
            numberDigits: root.panel.numberDigits
            onTapped: root.panel.tapRow(index)
            hasMenu: true
            onMenuTapped: root.panel.menuRow(index)
        }

        // Every row has the same height, so a row's place is its index times that height; rows
        // land below the top inset and align within the height under it.
        ListScroller {
            id: scroller
            view: list
            rowHeight: Theme.scaled(64) + Theme.scaled(2)
            leading: list.topMargin
            alignmentSpan: list.height - list.topMargin
        }

        Connections {
            target: root.panel
            function onScrollRequested(row, durationMs, alignment) { scroller.scrollToRow(row, durationMs, alignment) }
        }

        // Which rows show: the channels there get their programmes first.
        function tellRowsInView() {
            if (count === 0)
                return
            // By the rows' own places where they are made already. The list keeps its position in
            // whole pixels and a row's height need not be one, so the top row may begin a fraction of
            // a pixel below the view's top: it is looked for a pixel lower. Rows not made yet lie
            // where the list's own estimate puts them, its content's height over its rows (the list
            // places far rows by a whole-pixel average, which far down the list is many rows away
            // from the design's row height).
            const estimated = Math.max(0, Math.min(count - 1, Math.floor((contentY - originY) / (contentHeight / count))))
            const at = indexAt(width / 2, contentY + 1)
            const first = at >= 0 ? at : estimated
            const last = indexAt(width / 2, contentY + Math.max(height, 1) - 1)
            root.panel.setRowsInView(first, last < first ? Math.min(count - 1, first + Math.ceil(height / scroller.rowHeight)) : last)
        }
        onContentYChanged: tellRowsInView()
        onOriginYChanged: tellRowsInView()
        onHeightChanged: tellRowsInView()
        onCountChanged: tellRowsInView()

        Component.onCompleted: {
            root.panel.setViewAttached(true)
            scroller.scrollToRow(root.panel.currentIndex, 0, 0)
            tellRowsInView()
        }
        Component.onDestruction: root.panel.setViewAttached(false)
    }
}
