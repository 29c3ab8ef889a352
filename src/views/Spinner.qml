import QtQuick
import Tarnovelle.Views

// Four dots: the first shrinks away, the middle two slide left one place, a new one grows in
// at the right, every 800 ms without a seam.
Item {
    id: root

    property color colour: Theme.accentColour
    property real size: 175.5
    property real t

    readonly property real dot: 0.17 * size
    readonly property real step: (size - 4 * dot) / 3 + dot

    implicitWidth: size
    implicitHeight: size

    NumberAnimation on t {
        from: 0
        to: 1
        duration: 800
        loops: Animation.Infinite
        running: root.visible
    }

    function ramp(from, to) { return Math.max(0, Math.min(1, (t - from) / (to - from))) }

    SpinnerDot { colour: root.colour; width: root.dot; height: root.dot; y: (root.size - root.dot) / 2; x: 0; scale: 1 - root.ramp(0, 0.4) }
    SpinnerDot { colour: root.colour; width: root.dot; height: root.dot; y: (root.size - root.dot) / 2; x: root.step * (1 - root.ramp(0.22, 0.82)) }
    SpinnerDot { colour: root.colour; width: root.dot; height: root.dot; y: (root.size - root.dot) / 2; x: root.step * (2 - root.ramp(0.22, 0.82)) }
    SpinnerDot { colour: root.colour; width: root.dot; height: root.dot; y: (root.size - root.dot) / 2; x: 3 * root.step; scale: root.ramp(0.3, 0.7) }
    SpinnerDot { colour: root.colour; width: root.dot; height: root.dot; y: (root.size - root.dot) / 2; x: root.step * (3 - root.ramp(0.22, 0.82)) }
}
