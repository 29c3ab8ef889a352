import QtQuick
import Tarnovelle.Views

// Every tappable area. Never takes keyboard focus: the page's key navigation decides what is
// selected. Without `tapAction` it reacts to nothing; with it a single tap is reported only
// once the double-tap interval has passed without a second tap. `hoverAction` (a function
// taking a bool) hears the pointer enter and leave.
Item {
    id: root

    property var tapAction: null
    property var doubleTapAction: null
    property var hoverAction: null

    implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
    implicitHeight: children.length > 0 ? children[0].implicitHeight : 0

    activeFocusOnTab: false

    TapHandler {
        enabled: root.tapAction !== null
        acceptedButtons: Qt.LeftButton
        onTapped: (point, button) => tapCount % 2 === 0 ? root.secondTap() : singleTapTimer.restart()
    }

    HoverHandler {
        id: hover
        enabled: root.tapAction !== null && root.hoverAction !== null
        onHoveredChanged: root.hoverAction && root.hoverAction(hovered)
    }

    Timer {
        id: singleTapTimer
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: root.tapAction && root.tapAction()
    }

    function secondTap() { singleTapTimer.stop(); if (root.doubleTapAction) root.doubleTapAction() }
}
