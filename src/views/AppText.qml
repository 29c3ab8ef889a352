import QtQuick
import Tarnovelle.Views

// Every text of every screen. The box places the text by `alignment`; the text itself is
// drawn at `size` x 1.35 x the viewer's text size, always as plain text.
Item {
    id: root

    required property string text
    property color colour: "white"
    property real size: 14
    property int maxLines: 1
    property bool bold: false
    property int alignment: Qt.AlignLeft | Qt.AlignVCenter
    // How the lines of a wrapped text lie within the box's width.
    property int lineAlignment: Text.AlignLeft
    property int weight: Font.Normal

    readonly property real pixelSize: size * Theme.displayScale * Theme.textSizeFactor
    readonly property alias truncated: label.truncated
    readonly property alias font: label.font

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        width: Math.min(implicitWidth, root.width)
        height: Math.min(implicitHeight, root.height)
        x: (root.alignment & Qt.AlignRight) ? root.width - width : (root.alignment & Qt.AlignHCenter) ? (root.width - width) / 2 : 0
        y: (root.alignment & Qt.AlignBottom) ? root.height - height : (root.alignment & Qt.AlignTop) ? 0 : (root.height - height) / 2
        text: root.text
        textFormat: Text.PlainText
        color: root.colour
        font.pointSize: Theme.pointSize(root.pixelSize)
        font.weight: root.bold ? Font.Bold : root.weight
        horizontalAlignment: root.lineAlignment
        wrapMode: Text.Wrap
        maximumLineCount: Math.max(1, root.maxLines)
        elide: Text.ElideRight
    }
}
