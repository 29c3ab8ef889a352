import QtQuick
import Tarnovelle.Views
import Tarnovelle.LiveTv

// One channel of the guide: its name and logo at the left, its programmes of the day to the
// right on the grid's shared time axis.
Item {
    id: root

    required property GuideGridState grid
    required property int rowIndex
    readonly property real u: Theme.displayScale
    readonly property real stripLeft: 155 * u

    height: (68 + (rowState.last ? 10 : 5)) * u

    GuideChannelRowState {
        id: rowState
        grid: root.grid
        index: root.rowIndex
    }

    FocusableBox {
        id: channelCell
        width: 150 * root.u
        height: 67 * root.u
        onTapped: rowState.openLive()
        Rectangle {
            anchors.fill: parent
            radius: 7 * root.u
            color: rowState.focused && root.grid.rowsLit ? Qt.rgba(1, 1, 1, 180 / 255) : channelCell.hovered ? Theme.hoverColour : Theme.surfaceColour
            Column {
                anchors.fill: parent
                AppText {
                    width: parent.width
                    height: implicitHeight
                    text: rowState.channelName
                    size: 13
                    weight: Font.Light
                    alignment: Qt.AlignHCenter | Qt.AlignVCenter
                    colour: rowState.focused && root.grid.rowsLit ? Theme.backgroundColour : "white"
                }
                Item { width: 1; height: 3 * root.u }
                ChannelLogo {
                    width: parent.width
                    height: parent.height - y - 3 * root.u
                    verticalPadding: 0
                    url: rowState.channelLogo
                }
            }
        }
    }

    Item {
        x: root.stripLeft
        width: parent.width - x
        height: 67 * root.u
        clip: true

        LinkedScrollController {
            id: link
            group: root.grid.linkedGroup
        }

        DragHandler {
            target: null
            yAxis.enabled: false
            onActiveChanged: active ? link.beginDrag() : link.endDrag(centroid.velocity.x)
            onActiveTranslationChanged: if (active) link.dragTo(activeTranslation.x)
        }

        Item {
            x: -link.offset
            width: root.grid.dayWidth
            height: parent.height
            Repeater {
                model: rowState.programmes
                delegate: GuideProgrammeCell {
                    row: rowState
                    horizontalOffset: root.grid.horizontalOffset
                    rowsLit: root.grid.rowsLit
                }
            }
        }
    }
}
