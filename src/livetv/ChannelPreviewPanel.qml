import QtQuick
import Tarnovelle.Views
import Tarnovelle.Player
import Tarnovelle.LiveTv

// The live TV screen's right-hand column: the selected channel playing, and below it the
// programme shown with its description and the channel's programmes of the day. In full
// screen the picture alone takes the whole area.
Item {
    id: root

    required property ChannelPreviewPanelState panel

    // The same while the menu bar has the keys: the bar comes over the columns, which stay as they were.
    readonly property real panelWidth: panel.fullScreen ? width : Math.min(width, 0.45 * Window.width)

    Column {
        id: column
        x: root.width - width - (root.panel.fullScreen ? 0 : Theme.scaled(5))
        y: root.panel.fullScreen ? 0 : Theme.scaled(5)
        width: root.panel.fullScreen ? root.width : root.panelWidth - Theme.scaled(12)
        height: root.height - y
        spacing: Theme.spacingSmall

        PlayerHostView {
            id: player
            objectName: "previewPlayer"
            width: parent.width
            height: root.panel.fullScreen ? root.height : Math.min(width * 9 / 16, parent.height)
            host: root.panel.playerHost
            overlay: Component {
                LiveChannelOverlay {
                    overlay: root.panel.overlay
                }
            }

            // The player's failure view over the black picture: the retry, and what happened.
            Rectangle {
                objectName: "previewFailure"
                anchors.fill: parent
                visible: root.panel.errorShown
                color: "black"

                PlayerIconButton {
                    id: previewRetry
                    objectName: "previewRetry"
                    anchors.centerIn: parent
                    noInset: true
                    glyph: Icons.material(0xE531)
                    onActivated: root.panel.retry()
                }
                AppText {
                    objectName: "previewFailureText"
                    anchors.top: previewRetry.bottom
                    anchors.topMargin: Theme.spacingMedium
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "The stream could not be played."
                    size: 16
                }
            }
        }

        ProgrammeTitleLine {
            width: parent.width
            visible: !root.panel.fullScreen && root.panel.showsProgramme
            text: root.panel.titleLine
        }

        Item {
            width: parent.width
            height: Math.min(description.height, Theme.scaled(36))
            visible: !root.panel.fullScreen && root.panel.showsProgramme && description.text.length > 0
            clip: true
            ProgrammeDescription {
                id: description
                width: parent.width
                text: root.panel.description
            }
        }

        ListView {
            id: programmes
            objectName: "previewProgrammes"
            width: parent.width
            height: Math.max(0, column.height - y)
            visible: !root.panel.fullScreen && root.panel.showsProgramme
            clip: true
            spacing: Theme.scaled(2)
            model: root.panel.programmes
            currentIndex: root.panel.currentIndex
            highlightFollowsCurrentItem: false
            delegate: PreviewProgrammeRow {
                required property int index
                required property var model
                width: ListView.view.width
                startText: model.startText
                title: model.title
                catchup: model.catchup
                selected: model.selected
                onTapped: root.panel.chooseProgramme(index)
            }
            // Scroll so the current programme sits at the top, in the time the key's repeat allows.
            NumberAnimation {
                id: scroll
                target: programmes
                property: "contentY"
                duration: root.panel.scrollDurationMs
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
            }
            function scrollToCurrent() {
                if (count === 0 || currentIndex < 0)
                    return
                const start = contentY
                positionViewAtIndex(currentIndex, ListView.Beginning)
                const end = contentY
                contentY = start
                scroll.stop()
                scroll.from = start
                scroll.to = end
                scroll.start()
            }
            Connections {
                target: root.panel
                function onCurrentIndexChanged() { Qt.callLater(programmes.scrollToCurrent) } // qmllint disable type
            }
            // A list that opens, is shown again or gets a new day starts at its top: it moves to
            // the current programme (the one on air) as well. So does one whose height changes
            // (the caption and the description above it come with it and are laid out after it):
            // its place near the day's end was reckoned for a height it no longer has.
            Component.onCompleted: Qt.callLater(programmes.scrollToCurrent) // qmllint disable type
            onCountChanged: Qt.callLater(programmes.scrollToCurrent) // qmllint disable type
            onVisibleChanged: if (visible) Qt.callLater(programmes.scrollToCurrent) // qmllint disable type
            onHeightChanged: Qt.callLater(programmes.scrollToCurrent) // qmllint disable type
        }
    }
}
