import QtQuick
import QtQuick.Shapes
import Tarnovelle.Views

// An icon that morphs from "play" (progress 0) to "pause" (progress 1): each half of the
// triangle turns into one bar.
Item {
    id: root

    property real progress: 0
    property color colour: "white"

    implicitWidth: Theme.scaled(17.78)
    implicitHeight: Theme.scaled(17.78)

    // A point of the unit square between its play and pause places, in pixels.
    function px(play, pause) { return (play + (pause - play) * root.progress) * root.width }
    function py(play, pause) { return (play + (pause - play) * root.progress) * root.height }

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeWidth: -1
            fillColor: root.colour
            startX: root.px(0.2, 0.15); startY: root.py(0, 0)
            PathLine { x: root.px(0.6, 0.4); y: root.py(0.25, 0) }
            PathLine { x: root.px(0.6, 0.4); y: root.py(0.75, 1) }
            PathLine { x: root.px(0.2, 0.15); y: root.py(1, 1) }
        }
        ShapePath {
            strokeWidth: -1
            fillColor: root.colour
            startX: root.px(0.6, 0.6); startY: root.py(0.25, 0)
            PathLine { x: root.px(1, 0.85); y: root.py(0.5, 0) }
            PathLine { x: root.px(1, 0.85); y: root.py(0.5, 1) }
            PathLine { x: root.px(0.6, 0.6); y: root.py(0.75, 1) }
        }
    }
}
