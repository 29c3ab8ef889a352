import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell
import Tarnovelle.Vod

// "/movie" and "/series": the menu bar, the header and the posters of one category (or one row
// per category for All), the search panel and the two pickers.
SectionScreenFrame {
    id: root

    required property CatalogBrowseScreenState state
    section: root.state

    overlays: CatalogSearchPanel {
        panel: root.state.search
    }

    Item {
        id: content
        x: Theme.scaled(2)
        width: parent.width - Theme.scaled(4)
        height: parent.height

        BrowseHeader {
            id: header
            x: Theme.scaled(18)
            width: parent.width - Theme.scaled(36)
            state: root.state
        }

        AppText {
            id: empty
            visible: root.state.itemCount === 0
            anchors.top: header.bottom
            anchors.topMargin: Theme.scaled(33.33)
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No movie found."
            size: 14
        }

        Loader {
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            x: Theme.scaled(10.59)
            width: parent.width - 2 * Theme.scaled(10.59)
            active: root.state.hasCategory
            sourceComponent: root.state.allView ? rowsView : gridView
        }

        InactivePanelOverlay {
            anchors.top: parent.top
            shown: root.state.focusArea === CatalogBrowseScreenState.SideMenu
        }
    }

    Component {
        id: gridView
        PosterGrid { state: root.state }
    }
    Component {
        id: rowsView
        CategoryRowsView { state: root.state }
    }

    // The columns are measured before the first load (the frame asks for it after this frame).
    Component.onCompleted: root.state.setPageWidth(width)
}
