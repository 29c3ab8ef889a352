import QtQuick
import Tarnovelle.Views

// The popup layer of every overlay, picker and search panel: blurs and darkens what lies
// beneath it (`backdrop`) and fades `content` in over 100 ms. While hidden it is an empty box:
// the content is not created, nothing is drawn and no pointer input is taken.
Item {
    id: root

    property bool shown: false
    property bool edgeToEdge: false
    property bool centred: true
    // The item the panel blurs; the panel is expected to lie exactly over it.
    property Item backdrop: null
    // Blur the backdrop at a quarter of its size and draw it scaled up, instead of at full size.
    property bool stillBackdrop: false
    // Blur the page as it was when the panel opened, not as it goes on changing beneath it
    // (a playing picture): the panel's own changes then show at the next frame.
    property bool frozenBackdrop: false
    property Component content: null
    readonly property alias panelState: panelState
    readonly property alias contentItem: contentLoader.item

    visible: !panelState.empty
    clip: true

    FocusPanelState {
        id: panelState
        shown: root.shown
        window: root.Window.window
    }

    // The page beneath, blurred. The loading overlay's still backdrop is blurred at a quarter
    // of its size (13 taps there) and drawn scaled up: the same look for a small part of the
    // work, so a software renderer keeps its frames (and the interface thread) free while a long
    // task runs.
    Loader {
        anchors.fill: parent
        active: root.visible && root.backdrop !== null
        sourceComponent: BackdropBlur {
            source: root.backdrop
            sigma: panelState.blurSigma
            reduction: root.stillBackdrop ? 4 : 1
            live: !root.frozenBackdrop
            radius: root.stillBackdrop ? Theme.scaled(4.444) : Theme.scaled(17.78)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: panelState.shadeOpacity
    }

    // The darkened area keeps taps, wheels and hovering from the views beneath, only while
    // the panel shows.
    MouseArea {
        anchors.fill: parent
        enabled: !panelState.empty
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: contentBox
        anchors.fill: parent
        anchors.margins: root.edgeToEdge ? 0 : Theme.scaled(14.815)
        opacity: panelState.contentOpacity

        Loader {
            id: contentLoader
            active: root.visible
            sourceComponent: root.content
            anchors.centerIn: root.centred ? parent : undefined
        }
    }
}
