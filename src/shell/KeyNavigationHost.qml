import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// Wraps one page: owns its keyboard focus, whose keys KeyNavigationHostState reads and accepts
// (so Qt's own focus traversal never acts) and passes as navigation commands to the option
// menu, the confirm dialog or the page's receiver.
FocusScope {
    id: host

    property alias pageKeys: hostState.pageKeys
    property alias page: hostState.page
    property alias routeObserver: hostState.routeObserver
    readonly property alias hostState: hostState
    default property alias content: body.data

    KeyNavigationHostState {
        id: hostState
        keySource: focusNode
        onFocusRequested: focusNode.forceActiveFocus()
    }

    // A text field that stops taking the typing leaves the focus on this scope itself, where no
    // key is read: the page's keys take it back at once.
    Connections {
        target: host.Window.window
        function onActiveFocusItemChanged() {
            if (host.Window.activeFocusItem === host)
                focusNode.forceActiveFocus()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundColour
    }

    Item {
        id: focusNode
        anchors.fill: parent
        focus: true
        activeFocusOnTab: false

        Item {
            id: body
            anchors.fill: parent
            clip: true
        }
    }

    onActiveFocusChanged: hostState.setFocused(activeFocus)
    Component.onCompleted: Qt.callLater(hostState.pageShown) // qmllint disable type
}
