import QtQuick
import Tarnovelle.Views

// The large picture behind a details page: scaled to the width and held at the right edge, at
// half opacity, under two gradients of the background colour (from the left and from the bottom).
Item {
    id: root

    property string url: ""
    readonly property bool hasPicture: url.length > 0

    opacity: hasPicture ? 1 : 0.4
    Behavior on opacity { NumberAnimation { duration: 300 } }

    NetworkImageView {
        anchors.fill: parent
        url: root.url
        fixedWidth: root.width
        fixedHeight: root.height
        fillMode: root.hasPicture ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        alignment: Qt.AlignRight | Qt.AlignVCenter
        opacity: root.hasPicture ? 0.5 : 0
        Behavior on opacity { NumberAnimation { duration: 500 } }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(12 / 255, 14 / 255, 14 / 255, 230 / 255) }
            GradientStop { position: 0.5; color: Qt.rgba(12 / 255, 14 / 255, 14 / 255, 100 / 255) }
            GradientStop { position: 1.0; color: Qt.rgba(12 / 255, 14 / 255, 14 / 255, 20 / 255) }
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(12 / 255, 14 / 255, 14 / 255, 20 / 255) }
            GradientStop { position: 0.5; color: Qt.rgba(12 / 255, 14 / 255, 14 / 255, 100 / 255) }
            GradientStop { position: 1.0; color: Qt.rgba(12 / 255, 14 / 255, 14 / 255, 230 / 255) }
        }
    }
}
