import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// The transient message bar: slides up from the bottom edge, swiped away downwards. A text
// longer than the window is wide wraps, and the bar grows to hold it.
Item {
    id: bar
    height: Math.max(Theme.scaled(47.41), barText.implicitHeight + Theme.scaled(17.78))
    clip: true

    Rectangle {
        id: panel
        width: parent.width
        height: parent.height
        color: Theme.surfaceColour
        y: MessageBar.shown ? 0 : bar.height
        Behavior on y { NumberAnimation { duration: 200 } }

        AppText {
            id: barText
            objectName: "messageBarText"
            anchors.fill: parent
            anchors.leftMargin: Theme.scaled(17.78)
            anchors.rightMargin: Theme.scaled(17.78)
            text: MessageBar.text
            size: 14
            maxLines: 4
        }

        // A downward swipe dismisses the bar.
        DragHandler {
            target: null
            xAxis.enabled: false
            onActiveChanged: if (!active && centroid.velocity.y >= 0) MessageBar.dismiss()
        }
    }
}
