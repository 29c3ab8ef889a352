import QtQuick
import Tarnovelle.Views
import Tarnovelle.LiveTv

// The header above the guide rows: the day button and the hour ruler on the shared time axis.
Item {
    id: root

    required property GuideGridState grid
    required property real stripLeft
    readonly property real u: Theme.displayScale

    height: 21 * u

    Item {
        x: root.stripLeft
        width: parent.width - x
        height: 17 * root.u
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
            // Each label starts at the start of its hour, where the now marker's time covers it.
            x: -link.offset
            width: root.grid.dayWidth
            height: parent.height
            Repeater {
                model: root.grid.hourLabels
                delegate: AppText {
                    required property string modelData
                    required property int index
                    x: index * 300 * root.u + Theme.scaled(2.96)
                    width: 300 * root.u - Theme.scaled(5.926)
                    height: parent.height
                    text: index === root.grid.highlightedHour ? "" : modelData
                    size: 14
                    alignment: Qt.AlignLeft | Qt.AlignVCenter
                }
            }
        }
    }

    // The day button, drawn over the start of the ruler: reached by up from the first row.
    FocusableBox {
        id: dayButton
        objectName: "guideDayButton"
        readonly property bool focusLook: root.grid.dayButtonLit
        width: 150 * root.u
        height: 17 * root.u
        onTapped: root.grid.tapDayButton()
        Rectangle {
            anchors.fill: parent
            radius: 10 * root.u
            color: dayButton.hovered ? Theme.hoverColour : Theme.backgroundColour
            border.width: Theme.hairline
            border.color: root.grid.dayButtonLit ? Theme.accentColour : "transparent"
            AppText {
                anchors.fill: parent
                text: root.grid.dayLabel
                size: 14
                alignment: Qt.AlignCenter
            }
        }
    }
}
