import QtQuick
import Tarnovelle.Views

// Every tappable area. Never takes keyboard focus: the page's key navigation decides what is
// selected. A single tap is reported (`tapped`) only once the double-tap interval has passed
// without a second tap; a second tap reports `doubleTapped` instead. `hovered` follows the
// pointer. A box with `tappable: false` reacts to nothing (neither taps nor hover). A box with
// `waitsForDoubleTap: false` reports every click as a tap at once: where each click steps once
// (an arrow), a quick second click is a second step, not a double tap that reports no tap.
// The press is taken by an area beneath the box's content, not by a pointer handler: a press
// that an item above took (a popup over the list, a button inside the box) reaches no area
// beneath it, whereas pointer handlers beneath would still see it and tap.
Item {
    id: root

    property bool tappable: true
    property bool waitsForDoubleTap: true
    readonly property alias hovered: hover.hovered

    signal tapped()
    signal doubleTapped()

    // The first child is the box's own press area; the content follows it.
    implicitWidth: children.length > 1 ? children[1].implicitWidth : 0
    implicitHeight: children.length > 1 ? children[1].implicitHeight : 0

    activeFocusOnTab: false

    MouseArea {
        anchors.fill: parent
        enabled: root.tappable
        acceptedButtons: Qt.LeftButton
        onClicked: !root.waitsForDoubleTap ? root.tapped() : singleTapTimer.running ? root.secondTap() : singleTapTimer.restart()
    }

    HoverHandler {
        id: hover
        enabled: root.tappable
    }

    Timer {
        id: singleTapTimer
        interval: Qt.styleHints.mouseDoubleClickInterval // qmllint disable type
        onTriggered: root.tapped()
    }

    function secondTap() { singleTapTimer.stop(); root.doubleTapped() }
}
