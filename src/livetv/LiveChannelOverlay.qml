import QtQuick
import Tarnovelle.Views
import Tarnovelle.LiveTv

// The layer over the live preview's video: the control strip in the preview, the channel
// banner and the programme details in full screen. Pointer moves show the controls, leaving
// hides them; a double click switches full screen.
Item {
    id: root

    required property LiveChannelOverlayState overlay

    objectName: "liveChannelOverlay"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onDoubleClicked: root.overlay.doubleClicked()
    }

    HoverHandler {
        id: hover
        onHoveredChanged: hovered ? root.overlay.pointerEntered() : root.overlay.pointerLeft()
        onPointChanged: if (hovered) root.overlay.pointerMoved(point.position.x, point.position.y)
    }

    Loader {
        anchors.fill: parent
        active: root.overlay.bannerShown
        sourceComponent: ChannelBanner {
            banner: root.overlay.banner
        }
    }

    LiveControlStrip {
        anchors.bottom: parent.bottom
        width: parent.width
        visible: root.overlay.stripShown
        overlay: root.overlay
    }

    Loader {
        anchors.fill: parent
        active: root.overlay.detailsPanelShown
        sourceComponent: ProgrammeDetailsPanel {
            details: root.overlay.details
        }
    }
}
