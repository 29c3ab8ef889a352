import QtQuick
import QtWebEngine
import Tarnovelle.Views
import Tarnovelle.Vod

// "/web": the linked page in the program's own web view, under a bar with the back button
// and the page's current address.
Item {
    id: root

    required property WebViewScreenState state

    Item {
        id: bar
        width: parent.width
        height: Theme.scaled(55)

        FocusIconButton {
            x: Theme.scaled(10)
            y: Theme.scaled(10) - Theme.scaled(20)
            highlighted: true
            icon: Icons.material(0xE5C4)
            onTapped: root.state.tapBack()
        }

        AppText {
            x: Theme.scaled(65)
            width: parent.width - x - Theme.scaled(20)
            height: parent.height
            text: root.state.address
            size: 13
            colour: Theme.dimWhite
        }
    }

    WebEngineView {
        id: webView
        objectName: "webView"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        url: root.state.url
        // A link with a scheme of its own is refused here, never handed to a desktop program.
        settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes

        onNavigationRequested: request => {
            if (!root.state.allowsNavigation(request.url, request.isMainFrame))
                request.reject()
        }
        // A new window opens nothing: an address the view may show opens in the view itself.
        onNewWindowRequested: request => {
            if (root.state.allowsNavigation(request.requestedUrl, true))
                webView.url = request.requestedUrl
        }
        onUrlChanged: root.state.showAddress(webView.url)
        // The page has the keys once it is loaded (and whenever it is clicked), while the view is
        // on top.
        onLoadingChanged: if (!webView.loading) root.state.pageLoaded()
        Component.onCompleted: root.state.keepBackKeyFrom(webView)

        Connections {
            target: root.state
            function onPageFocusRequested() { webView.forceActiveFocus() }
        }
    }
}
