import QtQuick

// Brings a row of a list of equal rows into view, as every list state asks through its one
// signal, scrollRequested(row, durationMs, alignment): eased over the time, or at once for 0 ms.
// The row's top lands `alignment` of `alignmentSpan` (the view's height) below the view's top,
// or `leading` below it (a top margin kept in sight), never past the list's ends.
NumberAnimation {
    id: root

    property Flickable view: null
    property real rowHeight: 1
    property real leading: 0
    property real alignmentSpan: view ? view.height : 0

    property: "contentY"
    target: view
    easing.type: Easing.Bezier
    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]

    function scrollToRow(row, durationMs, alignment) {
        stop()
        const offset = row * rowHeight - leading - alignment * alignmentSpan
        to = view.originY + Math.max(-leading, Math.min(offset, view.contentHeight - view.height))
        if (durationMs > 0) {
            duration = durationMs
            start()
        } else {
            view.contentY = to
        }
    }
}
