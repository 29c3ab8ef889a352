import QtQuick
import Tarnovelle.Views

// Every tappable area. Never takes keyboard focus: the page's key navigation decides what is
// selected. A single tap is reported (`tapped`) only once the double-tap interval has passed
// without a second tap; a second tap reports `doubleTapped` instead. `hovered` follows the
// pointer. A box with `tappable: false` reacts to nothing (neither taps nor hover).
Item {
    id: root

    property bool tappable: true
    readonly property alias hovered: hover.hovered

    signal tapped()
    signal doubleTapped()

    implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
    implicitHeight: children.length > 0 ? children[0].implicitHeight : 0

    activeFocusOnTab: false

    TapHandler {
        enabled: root.tappable
        acceptedButtons: Qt.LeftButton
        onTapped: (point, button) => tapCount % 2 === 0 ? root.secondTap() : singleTapTimer.restart()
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
