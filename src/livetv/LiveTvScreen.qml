import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell
import Tarnovelle.LiveTv

// "/channel": the channel list of the chosen category at the left, the preview at the right,
// the programme details and the category and playlist pickers over both. Empty until a playlist and category are loaded; fades in.
Item {
    id: root

    required property LiveTvScreenState state

    Item {
        anchors.fill: parent
        visible: root.state.loaded
        opacity: root.state.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        ChannelListPanel {
            id: channelList
            width: parent.width / 2
            height: parent.height
            visible: !root.state.fullScreen
            panel: root.state.channelList
            topInset: bar.height
        }

        Item {
            id: preview
            x: root.state.fullScreen ? 0 : parent.width / 2
            width: root.state.fullScreen ? parent.width : parent.width / 2
            height: parent.height
            AppText {
                anchors.top: parent.top
                anchors.topMargin: Theme.spacingWide
                width: parent.width
                height: implicitHeight
                visible: !root.state.fullScreen && !root.state.preview.playerHost.hasStreamAddress
                text: root.state.categoryName
                size: 18
                bold: true
                alignment: Qt.AlignHCenter | Qt.AlignVCenter
            }
            ChannelPreviewPanel {
                anchors.fill: parent
                visible: root.state.preview.playerHost.hasStreamAddress || root.state.preview.showsProgramme
                panel: root.state.preview
            }
        }

        // The side menu comes down over the top of the columns while it has the focus or the
        // pointer is at the top; the screen beneath stays as it was (the preview plays on).
        Item {
            width: parent.width
            height: bar.height
            visible: !root.state.fullScreen
            HoverHandler {
                onHoveredChanged: root.state.setPointerAtMenuBar(hovered)
            }
            SideMenu {
                id: bar
                objectName: "liveSideMenu"
                menu: root.state.sideMenu
                visible: opacity > 0
                opacity: root.state.menuBarShown ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
        }

        ProgrammeDetailsPanel {
            anchors.fill: parent
            details: root.state.details
        }

        LiveSearchPanel {
            panel: root.state.search
        }

        CategoryPicker {
            objectName: "liveCategoryPicker"
            picker: root.state.categoryPicker
        }

        PlaylistPicker {
            objectName: "livePlaylistPicker"
            picker: root.state.playlistPicker
        }
    }

    Component.onCompleted: Qt.callLater(root.state.firstFrameDrawn) // qmllint disable type
}
