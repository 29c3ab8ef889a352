import QtQuick
import Tarnovelle.Views

// One glyph of an icon font (`Icons.material(0xE092)` and the like) in a square `size` box.
Item {
    id: root

    property var glyph: null
    property real size: 24
    property color colour: "white"

    implicitWidth: size
    implicitHeight: size

    Text {
        anchors.centerIn: parent
        text: root.glyph ? root.glyph.text : ""
        textFormat: Text.PlainText
        color: root.colour
        font.family: root.glyph ? root.glyph.family : ""
        font.weight: root.glyph ? root.glyph.weight : Font.Normal
        font.pointSize: Theme.pointSize(Math.max(root.size, 0.1))
        transform: Scale {
            origin.x: width / 2
            xScale: root.glyph && root.glyph.mirrored && Qt.application.layoutDirection === Qt.RightToLeft ? -1 : 1
        }
    }
}
