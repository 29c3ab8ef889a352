import QtQuick
import Tarnovelle.Views

// Four dots: the first shrinks away, the middle two slide left one place, a new one grows in
// at the right, every 800 ms without a seam. SpinnerWindow::paintDots draws the same dots.
Item {
    id: root

    property color colour: Theme.accentColour
    property real size: Theme.scaled(130)
    property real t
    // A spinner that stands still under a copy of itself turning elsewhere (SpinnerWindow).
    property bool running: true

    readonly property real dot: 0.17 * size
    readonly property real step: (size - 4 * dot) / 3 + dot

    implicitWidth: size
    implicitHeight: size

    // Stepped 25 times a second from the wall clock rather than on every frame: each frame
    // redraws the whole window, which a software renderer pays for on every core while the
    // spinner stands over long work (a first sync turns for seconds).
    Timer {
        interval: 40
        repeat: true
        triggeredOnStart: true
        running: root.visible && root.running
        onTriggered: root.t = (Date.now() % 800) / 800
    }

    function ramp(from, to) { return Math.max(0, Math.min(1, (t - from) / (to - from))) }

    SpinnerDot { colour: root.colour; width: root.dot; height: root.dot; y: (root.size - root.dot) / 2; x: 0; scale: 1 - root.ramp(0, 0.4) }
    SpinnerDot { colour: root.colour; width: root.dot; height: root.dot; y: (root.size - root.dot) / 2; x: root.step * (1 - root.ramp(0.22, 0.82)) }
    SpinnerDot { colour: root.colour; width: root.dot; height: root.dot; y: (root.size - root.dot) / 2; x: root.step * (2 - root.ramp(0.22, 0.82)) }
    SpinnerDot { colour: root.colour; width: root.dot; height: root.dot; y: (root.size - root.dot) / 2; x: 3 * root.step; scale: root.ramp(0.3, 0.7) }
    SpinnerDot { colour: root.colour; width: root.dot; height: root.dot; y: (root.size - root.dot) / 2; x: root.step * (3 - root.ramp(0.22, 0.82)) }
}
