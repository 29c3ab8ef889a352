import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell
import Tarnovelle.LiveTv

// "/tv-guide": the menu bar over the guide grid, with the live search and the two pickers over them.
Item {
    id: root

    required property TvGuideScreenState state

    opacity: state.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

    Column {
        anchors.fill: parent
        visible: root.state.loaded && root.state.hasPlaylist

        SideMenu {
            id: bar
            menu: root.state.sideMenu
        }

        Loader {
            x: Theme.scaled(10)
            width: parent.width - Theme.scaled(20)
            height: parent.height - bar.height
            active: root.state.loaded && root.state.hasPlaylist
            sourceComponent: GuideGrid { grid: root.state.grid }
        }
    }

    LiveSearchPanel {
        panel: root.state.search
    }

    CategoryPicker {
        picker: root.state.categoryPicker
    }

    // The picker shows itself only while open: it decides its own visibility, or its shade
    // would take every click and keep blurring the page.
    PlaylistPicker {
        picker: root.state.playlistPicker
    }

    Component.onCompleted: Qt.callLater(root.state.firstFrameDrawn) // qmllint disable type
}
