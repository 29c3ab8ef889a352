import QtQuick
import QtWebEngine
import Tarnovelle.Views
import Tarnovelle.Vod

// "/web": the linked page in the program's own web view, under a bar with the back button
// and the address.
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
        objectName: "webView"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // The page never takes the keys: Back and Escape always close the view.
        activeFocusOnPress: false
        url: root.state.url
    }
}
