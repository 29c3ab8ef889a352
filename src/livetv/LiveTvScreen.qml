import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell
import Tarnovelle.LiveTv

// "/channel": the channel list of the chosen category at the left, the preview at the right,
// the programme details and the category and playlist pickers over both. The menu bar comes
// down over the top of the columns while it has the focus or the pointer is at the top; the
// screen beneath stays as it was (the preview plays on). Empty until a playlist and category
// are loaded; fades in.
SectionScreenFrame {
    id: root

    required property LiveTvScreenState state
    section: root.state

    barOverContent: true
    barShown: root.state.menuBarShown
    barVisible: !root.state.fullScreen
    onBarHovered: hovered => root.state.setPointerAtMenuBar(hovered)

    overlays: [
        ProgrammeDetailsPanel {
            anchors.fill: parent
            details: root.state.details
        },
        LiveSearchPanel {
            panel: root.state.search
        }
    ]

    ChannelListPanel {
        id: channelList
        width: parent.width / 2
        height: parent.height
        visible: !root.state.fullScreen
        panel: root.state.channelList
        topInset: root.barHeight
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
}
