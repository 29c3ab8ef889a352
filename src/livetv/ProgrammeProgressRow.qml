import QtQuick
import Tarnovelle.Views
import Tarnovelle.LiveTv

// The banner's programme part: the channel's name and, while a programme is shown, its times
// and title (with a clock mark when it can be replayed), its description and how much of it
// has passed.
Column {
    id: root

    property string channelName: ""
    property bool shown: false
    property string line: ""
    property bool catchup: false
    property string description: ""
    property real progress: 0

    spacing: Theme.scaled(2.96)

    AppText {
        width: parent.width
        height: implicitHeight
        text: root.channelName
        size: 18
        bold: true
    }

    Row {
        objectName: "bannerProgrammeLine"
        width: parent.width
        visible: root.shown && root.line.length > 0
        spacing: Theme.spacingSmall
        AppIcon {
            id: catchupIcon
            anchors.verticalCenter: parent.verticalCenter
            visible: root.catchup
            glyph: Icons.regular(0xF017)
            size: Theme.scaled(13.33)
        }
        AppText {
            width: parent.width - (root.catchup ? catchupIcon.width + parent.spacing : 0)
            height: implicitHeight
            text: root.line
            size: 15
            bold: true
        }
    }

    AppText {
        width: parent.width
        height: visible ? implicitHeight : 0
        visible: root.shown && root.description.length > 0
        text: root.description
        size: 13
        maxLines: 5
        weight: Font.Light
        alignment: Qt.AlignLeft | Qt.AlignTop
    }

    ProgrammeProgressBar {
        width: parent.width
        visible: root.shown && root.description.length > 0 && progress > 0 && progress < 1
        progress: root.progress
        lineHeight: Theme.scaled(4)
    }
}
