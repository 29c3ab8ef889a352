import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell
import Tarnovelle.LiveTv

// "/tv-guide": the menu bar over the guide grid, with the live search and the two pickers over them.
SectionScreenFrame {
    id: root

    required property TvGuideScreenState state
    section: root.state

    overlays: LiveSearchPanel {
        panel: root.state.search
    }

    Loader {
        x: Theme.scaled(10)
        width: parent.width - Theme.scaled(20)
        height: parent.height
        active: root.state.loaded
        sourceComponent: GuideGrid { grid: root.state.grid }
    }
}
