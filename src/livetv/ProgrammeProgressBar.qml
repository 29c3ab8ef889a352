import QtQuick
import Tarnovelle.Views

// How much of a running programme has passed; nothing before it starts or once it is over.
Rectangle {
    id: root

    property real progress: 0
    property real lineHeight: Theme.scaled(1.48)

    visible: progress > 0 && progress < 1
    implicitHeight: lineHeight
    height: lineHeight
    color: "black"

    Rectangle {
        width: parent.width * Math.max(0, Math.min(1, root.progress))
        height: parent.height
        color: Theme.progressGrey
    }
}
