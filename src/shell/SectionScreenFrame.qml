import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// The chrome every section screen (live TV, the guide, movies and series) draws the same way:
// the menu bar, the section's content under it, the panels over both (the search's among them),
// the category and playlist pickers on top. Empty until loaded; it fades in. The content is the
// frame's default property.
Item {
    id: frame

    // The screen's state (the views' own `state` names its own type).
    required property SectionScreenState section
    // The content, below the menu bar or, with barOverContent, under the whole page.
    default property alias content: body.data
    // The search panel, and any panel of the section's own over the content and the bar.
    property alias overlays: overlaySlot.data
    // Live TV's bar comes down over the top of its columns (while barShown) instead of
    // heading the page; the pointer at the top tells the screen through barHovered.
    property bool barOverContent: false
    property bool barShown: true
    property bool barVisible: true
    signal barHovered(bool hovered)
    // The bar's height, for content that starts below a bar lying over it.
    readonly property alias barHeight: bar.height

    opacity: frame.section.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Item {
        anchors.fill: parent
        visible: frame.section.loaded

        Item {
            id: body
            y: frame.barOverContent ? 0 : bar.height
            width: parent.width
            height: parent.height - y
        }

        Item {
            width: parent.width
            height: bar.height
            visible: frame.barVisible
            HoverHandler {
                enabled: frame.barOverContent
                onHoveredChanged: frame.barHovered(hovered)
            }
            // The pointer here brings the bar: a click here is the bar's, never the content's
            // beneath, also in the instant before the bar has begun to draw.
            MouseArea {
                anchors.fill: parent
                enabled: frame.barOverContent
            }
            SideMenu {
                id: bar
                objectName: "sectionSideMenu"
                menu: frame.section.sideMenu
                // Its entries take clicks from the moment it begins to come, not once it fades in.
                visible: frame.barShown || opacity > 0
                opacity: frame.barShown ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
        }
    }

    Item {
        id: overlaySlot
        anchors.fill: parent
    }

    CategoryPicker {
        picker: frame.section.categoryPicker
    }

    // The picker shows itself only while open: it decides its own visibility, or its shade
    // would take every click and keep blurring the page.
    PlaylistPicker {
        picker: frame.section.playlistPicker
    }

    Component.onCompleted: Qt.callLater(frame.section.firstFrameDrawn) // qmllint disable type
}
