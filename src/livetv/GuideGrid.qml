import QtQuick
import Tarnovelle.Views
import Tarnovelle.LiveTv

// The body of the TV guide: the header, one row per channel on a shared time axis, the
// scrollbar strip and, today, the now marker over them.
Item {
    id: root

    required property GuideGridState grid
    readonly property real u: Theme.displayScale
    readonly property real stripLeft: 155 * u
    readonly property real rowPitch: 73 * u

    // Decoded once on the image reader's thread while the guide opens, so the rows' logo
    // placeholders find it in the picture cache instead of loading the image formats and
    // decoding it on the interface thread as the first rows are made.
    Image {
        visible: false
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        source: "qrc:/Tarnovelle/Shell/assets/images/nologo.png"
    }

    Binding {
        target: root.grid.linkedGroup
        property: "maxOffset"
        value: root.grid.dayWidth - (root.width - root.stripLeft)
    }

    Item {
        id: body
        anchors.fill: parent
        opacity: root.grid.epgReady ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.25, 0.1, 0.25, 1, 1, 1] } }

        GuideDayPicker {
            id: header
            width: parent.width
            visible: root.grid.channelCount > 0
            grid: root.grid
            stripLeft: root.stripLeft
        }

        ListView {
            id: rows
            y: header.height
            width: parent.width
            height: parent.height - header.height - ruler.height
            clip: true
            model: root.grid.channelModel
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: root.rowPitch * 2
            delegate: GuideChannelRow {
                required property int index
                width: rows.width
                grid: root.grid
                rowIndex: index
            }

            ListScroller {
                id: rowScroll
                view: rows
                rowHeight: root.rowPitch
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
                root.grid.setRowsInView(first, last < first ? Math.min(count - 1, first + Math.ceil(height / root.rowPitch)) : last)
            }
            onContentYChanged: tellRowsInView()
            onOriginYChanged: tellRowsInView()
            onHeightChanged: tellRowsInView()
            onCountChanged: tellRowsInView()
            Component.onCompleted: tellRowsInView()
        }

        GuideTimeRuler {
            id: ruler
            anchors.bottom: parent.bottom
            x: root.stripLeft
            width: parent.width - x
            grid: root.grid
            viewportWidth: width
        }

        Loader {
            x: root.stripLeft
            width: parent.width - x
            height: parent.height - ruler.height
            active: root.grid.today && root.grid.channelCount > 0
            sourceComponent: GuideNowMarker { grid: root.grid }
        }

        WheelHandler {
            orientation: Qt.Horizontal
            onWheel: (event) => root.grid.linkedGroup.scrollBy(-(event.angleDelta.x || event.angleDelta.y) / 2)
            acceptedModifiers: Qt.NoModifier
        }
    }

    AppText {
        anchors.fill: parent
        visible: root.grid.channelCount === 0
        text: "No channel available in selected category"
        size: 14
        alignment: Qt.AlignCenter
    }

    // Over the whole grid, shown while the details are open.
    ProgrammeDetailsPanel {
        anchors.fill: parent
        visible: root.grid.channelCount > 0 && details.visible
        details: root.grid.details
    }

    Connections {
        target: root.grid
        function onScrollRequested(row, durationMs, alignment) { rowScroll.scrollToRow(row, durationMs, alignment) }
        // Other channels start at the top, as a new list does, though the rows are kept.
        function onChannelsChanged() { rowScroll.stop(); rows.positionViewAtBeginning() }
    }

    Component.onCompleted: Qt.callLater(root.grid.viewReady) // qmllint disable type
}
