import QtQuick

// Brings a row of a list of equal rows to the list's top: eased over the given time, or at once.
NumberAnimation {
    id: root

    property Flickable view: null
    property real rowHeight: 1

    property: "contentY"
    target: view
    easing.type: Easing.Bezier
    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]

    function scrollToRow(row, duration) { stop(); to = view.originY + Math.max(0, Math.min(row * rowHeight, view.contentHeight - view.height)); if (duration > 0) { root.duration = duration; start() } else view.contentY = to }
}
