import QtQuick
import Tarnovelle.Views
import QtQuick.Shapes

// The accent label in a poster's top right corner; it grows with the viewer's text size.
Item {
    id: root

    property string text: ""
    property bool wide: false
    readonly property real badgeHeight: Theme.scaled(20) * Theme.textSizeFactor

    implicitWidth: badge.width + (wide ? Theme.scaled(20) : Theme.scaled(15))
    implicitHeight: badge.height + Theme.scaled(5)

    Item {
        id: badge
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: Theme.spacingSmall
        anchors.rightMargin: root.wide ? Theme.spacingWide : Theme.spacingLarge
        width: label.implicitWidth + 2 * Theme.scaled(2.96)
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
                PathLine { x: s.width - Theme.scaled(5.185); y: 0 }
                PathArc { x: s.width; y: Theme.scaled(5.185); radiusX: Theme.scaled(5.185); radiusY: Theme.scaled(5.185) }
                PathLine { x: s.width; y: s.height - Theme.scaled(7) }
                PathArc { x: s.width - Theme.scaled(7); y: s.height; radiusX: Theme.scaled(7); radiusY: Theme.scaled(7) }
                PathLine { x: 0; y: s.height }
                PathLine { x: 0; y: 0 }
            }
        }
        BadgeShape { x: Theme.scaled(1.48); fill: Qt.rgba(0, 0, 0, 0.5) }
        BadgeShape { fill: Theme.accentColour }

        AppText {
            id: label
            x: Theme.scaled(2.96)
            y: Theme.scaled(1.48)
            height: parent.height - Theme.scaled(2.96)
            text: root.text
            size: 12
            weight: Font.Bold
            colour: "white"
            alignment: Qt.AlignLeft | Qt.AlignVCenter
        }
    }
}
