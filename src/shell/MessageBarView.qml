import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// The transient message bar: slides up from the bottom edge, swiped away downwards.
Item {
    id: bar
    height: 64
    clip: true

    Rectangle {
        id: panel
        width: parent.width
        height: parent.height
        color: Theme.surfaceColour
        y: MessageBar.shown ? 0 : bar.height
        Behavior on y { NumberAnimation { duration: 200 } }

        AppText {
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            text: MessageBar.text
            size: 14
        }

        // A downward swipe dismisses the bar.
        DragHandler {
            target: null
            xAxis.enabled: false
            onActiveChanged: if (!active && centroid.velocity.y >= 0) MessageBar.dismiss()
        }
    }
}
