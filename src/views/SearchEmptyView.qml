import QtQuick
import Tarnovelle.Views
import QtQuick.Window

// What a search panel shows when its search found nothing. Fixed sizes: the viewer's text
// size does not change it.
Item {
    implicitWidth: Window.width
    implicitHeight: Math.max(0, Window.height - Theme.scaled(51.85))

    Column {
        anchors.centerIn: parent
        spacing: 0

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: Icons.material(0xEF37)
            size: Theme.scaled(111.11)
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            Item { width: Theme.scaled(3.7); height: 1 }
            Text {
                text: "Nothing found!"
                textFormat: Text.PlainText
                color: "white"
                font.pointSize: Theme.pointSize(25)
                font.weight: Font.Bold
            }
        }
        Item { width: 1; height: Theme.scaled(7.41) }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Please search something different"
            textFormat: Text.PlainText
            color: "white"
            font.pointSize: Theme.pointSize(15)
            font.weight: Font.Bold
        }
    }
}
