import QtQuick
import Tarnovelle.Player
import Tarnovelle.Views

// The mute button and, while the control has the pointer or the keys' focus (or `levelShown`
// asks for it), a volume slider 0..100 beside it. The button mutes, and unmutes to the value
// the slider last set (or the default); `memory` keeps that value and may be given by the screen.
Item {
    id: root

    property real volume: 0
    property bool noInset: false
    property real iconSize: Theme.scaled(20)
    property bool keyFocused: false
    property bool hoverShown: true
    property bool levelShown: false
    property VolumeControlState memory: VolumeControlState {}
    readonly property bool focused: icon.focused || sliderHover.hovered

    signal volumeChosen(real value)

    implicitWidth: icon.implicitWidth + Theme.scaled(5) + Theme.scaled(100)
    implicitHeight: icon.implicitHeight

    PlayerIconButton {
        id: icon
        objectName: "volumeIcon"
        glyph: Icons.material(root.volume > 0 ? 0xE6C5 : 0xE6C4)
        iconSize: root.iconSize
        noInset: root.noInset
        keyFocused: root.keyFocused
        hoverShown: root.hoverShown
        onActivated: root.volumeChosen(root.memory.volumeAfterIconPress(root.volume))
    }

    PlayerSlider {
        id: slider
        objectName: "volumeSlider"
        x: icon.width + Theme.scaled(5)
        y: (root.noInset ? 0 : Theme.scaled(15)) + (Theme.scaled(40) - height) / 2
        width: Theme.scaled(100)
        from: 0
        to: 100
        stepSize: 0.5
        Binding on value {
            value: root.volume
            when: !slider.pressed
            restoreMode: Binding.RestoreNone
        }
        opacity: root.focused || root.levelShown || pressed ? 1 : 0
        enabled: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        onMoved: { root.memory.sliderMoved(value); root.volumeChosen(value) }
        HoverHandler { id: sliderHover }
    }
}
