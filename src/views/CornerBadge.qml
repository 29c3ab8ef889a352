import QtQuick
import Tarnovelle.Views
import QtQuick.Shapes

// The accent label in a poster's top right corner; it grows with the viewer's text size.
Item {
    id: root

    property string text: ""
    property bool wide: false
    readonly property real badgeHeight: 27 * Theme.textSizeFactor

    implicitWidth: badge.width + (wide ? 27 : 20.25)
    implicitHeight: badge.height + 6.75

    Item {
        id: badge
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 6.75
        anchors.rightMargin: root.wide ? 27 : 20.25
        width: label.implicitWidth + 2 * 4
        height: root.badgeHeight

        // Corner radii 0 top-left, 7 top-right, 9.45 bottom-right, 0 bottom-left.
        component BadgeShape: Shape {
            id: s
            property color fill
            anchors.fill: parent
            ShapePath {
                fillColor: s.fill
                strokeWidth: -1
                startX: 0; startY: 0
                PathLine { x: s.width - 7; y: 0 }
                PathArc { x: s.width; y: 7; radiusX: 7; radiusY: 7 }
                PathLine { x: s.width; y: s.height - 9.45 }
                PathArc { x: s.width - 9.45; y: s.height; radiusX: 9.45; radiusY: 9.45 }
                PathLine { x: 0; y: s.height }
                PathLine { x: 0; y: 0 }
            }
        }
        BadgeShape { x: 2; fill: Qt.rgba(0, 0, 0, 0.5) }
        BadgeShape { fill: Theme.accentColour }

        AppText {
            id: label
            x: 4
            y: 2
            height: parent.height - 4
            text: root.text
            size: 12
            weight: Font.Bold
            colour: "white"
            alignment: Qt.AlignLeft | Qt.AlignVCenter
        }
    }
}
