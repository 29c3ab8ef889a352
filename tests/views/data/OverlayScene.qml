import QtQuick
import Tarnovelle.Views

// A stand-in page with bright tiles and text beneath the app-wide overlay layer.
Rectangle {
    width: 1280
    height: 720
    color: Theme.backgroundColour

    Item {
        id: page
        anchors.fill: parent

        Grid {
            anchors.centerIn: parent
            columns: 6
            spacing: 20
            Repeater {
                model: 18
                Rectangle {
                    required property int index
                    width: 160
                    height: 100
                    radius: 8
                    color: Qt.hsla(index / 18, 0.6, 0.5, 1)
                    AppText {
                        anchors.fill: parent
                        text: "Tile " + (parent.index + 1)
                        alignment: Qt.AlignCenter
                    }
                }
            }
        }
    }

    AppOverlayLayer {
        objectName: "layer"
        anchors.fill: parent
        backdrop: page
    }
}
