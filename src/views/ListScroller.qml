import QtQuick

// Brings a row of a list of equal rows into view, as every list state asks through its one
// signal, scrollRequested(row, durationMs, alignment): eased over the time, or at once for 0 ms.
// The row's top lands `alignment` of `alignmentSpan` (the view's height) below the view's top,
// or `leading` below it (a top margin kept in sight), never past the list's ends.
//
// A list view places rows it has not made by a whole-pixel average of its rows' height, so far
// down a long list of fractional rows a row is hundreds of rows away from its index times the
// design height: there the row's place is the one the list itself gives it (positioned at it,
// then put back, when it is not made yet). A grid's rows are exact.
NumberAnimation {
    id: root

    property Flickable view: null
    property real rowHeight: 1
    property real leading: 0
    property real alignmentSpan: view ? view.height : 0

    readonly property ListView list: view as ListView
    property int landingRow: -1
    property real landingAlignment: 0

    property: "contentY"
    target: view
    easing.type: Easing.Bezier
    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]

    // An eased scroll far through the list passes rows the list places by its estimate again,
    // so at its end the row is set to its own place once more.
    onFinished: if (landingRow >= 0) view.contentY = targetFor(landingRow, landingAlignment, true)

    // The row's top in the content; a list not kept there is put back where it was.
    function rowTop(row, kept) {
        if (!list || row < 0 || row >= list.count)
            return view.originY + row * rowHeight
        const made = list.itemAtIndex(row)
        if (made)
            return made.y
        const from = list.contentY
        list.positionViewAtIndex(row, ListView.Beginning)
        const item = list.itemAtIndex(row)
        const top = item ? item.y : view.originY + row * rowHeight
        if (!kept)
            list.contentY = from
        return top
    }

    function targetFor(row, alignment, kept) {
        const offset = rowTop(row, kept) - view.originY - leading - alignment * alignmentSpan
        return view.originY + Math.max(-leading, Math.min(offset, view.contentHeight - view.height))
    }

    function scrollToRow(row, durationMs, alignment) {
        stop()
        landingRow = list ? row : -1
        landingAlignment = alignment
        to = targetFor(row, alignment, durationMs <= 0)
        if (durationMs > 0) {
            duration = durationMs
            start()
        } else {
            view.contentY = to
        }
    }
}
