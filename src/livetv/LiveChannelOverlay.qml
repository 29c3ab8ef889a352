import QtQuick
import Tarnovelle.LiveTv

// The layer over the live preview's video: the control strip in the preview, the channel
// banner and the programme details in full screen. Pointer moves and presses show the controls,
// leaving hides them; a double click switches full screen.
Item {
    id: root

    required property LiveChannelOverlayState overlay

    objectName: "liveChannelOverlay"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: root.overlay.pointerPressed()
        onDoubleClicked: root.overlay.doubleClicked()
    }

    HoverHandler {
        id: hover
        onHoveredChanged: hovered ? root.overlay.pointerEntered() : root.overlay.pointerLeft()
        onPointChanged: if (hovered) root.overlay.pointerMoved(point.scenePosition.x, point.scenePosition.y)
    }

    ChannelBanner {
        anchors.fill: parent
        visible: root.overlay.bannerShown
        banner: root.overlay.banner
    }

    LiveControlStrip {
        anchors.bottom: parent.bottom
        width: parent.width
        visible: root.overlay.stripShown
        overlay: root.overlay
    }

    // Shows only while the details are open in full screen.
    ProgrammeDetailsPanel {
        anchors.fill: parent
        details: root.overlay.details
    }
}
