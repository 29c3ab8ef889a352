import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Tarnovelle.Views
import Tarnovelle.Shell

// The application window: an empty box until start-up has finished, then the page stack of
// the navigator with the app-wide overlays drawn once above it.
Window {
    id: window
    required property RootAppState root

    width: 1280
    height: 720
    // The smallest window at which every screen has room for its menu bar and columns.
    minimumWidth: 1080
    minimumHeight: 560
    visible: true
    title: "Tarnovelle Player"
    color: Theme.backgroundColour

    Item {
        id: pageArea
        anchors.fill: parent
        visible: window.root.started

        StackView {
            id: stack
            objectName: "pageStack"
            anchors.fill: parent
            focus: true
        }
    }

    // Until the first page shows, a host of no page takes the keys: a message over the empty
    // window (the start that failed) takes them as every message does.
    Loader {
        anchors.fill: parent
        active: !window.root.started
        sourceComponent: KeyNavigationHost {
            objectName: "startupKeyHost"
            pageKeys: window.root.pageKeys
        }
    }

    AppOverlayLayer {
        anchors.fill: parent
        backdrop: pageArea
        page: stack.currentItem
    }

    MessageBarView {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Component {
        id: hostedPage
        // `page` is the host's own property (set by the stack view below): declaring it again
        // here would hide it from the host's state, which then never answers for the page.
        KeyNavigationHost {
            id: host
            pageKeys: window.root.pageKeys
            routeObserver: window.root.routeObserver
            // The screen is made once the host has taken the page's focus, so a text field
            // that opens for typing at once keeps it.
            Loader {
                id: screenLoader
                anchors.fill: parent
                function load() { if (host.page.screen) setSource(host.page.view, { state: host.page.screen }) }
                Component.onCompleted: Qt.callLater(load) // qmllint disable type
            }
            Component.onDestruction: window.root.navigator.releasePage(host.page)
        }
    }

    Component {
        id: emptyPage
        Item {
            required property Page page
            Component.onDestruction: window.root.navigator.releasePage(page)
        }
    }

    Connections {
        target: window.root.navigator
        function onChanged(page, operation) { window.showPage(page.known ? hostedPage : emptyPage, page, operation) }
    }

    // The StackView follows the navigator's page stack.
    function showPage(component, page, operation) {
        if (operation === Navigator.Pop) stack.pop()
        else if (operation === Navigator.ReplaceAll) stack.replace(null, component, { page: page })
        else if (operation === Navigator.Push || stack.depth === 0) stack.push(component, { page: page })
        else stack.replace(component, { page: page })
    }

    Component.onCompleted: window.root.navigator.attachView()
}
