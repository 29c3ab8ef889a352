import QtQuick

// A Gaussian blur of `source` with a standard deviation of `sigma` pixels and `radius` taps on
// each side, edges clamped, for the popup layer. Two passes of one shader that takes sigma as a
// value, so a blur that changes every frame of a fade costs no new shader; each pass keeps its
// output until its input or sigma changes. With `reduction` above 1 the page is taken and
// blurred at that fraction of its size and drawn scaled up: nearly the same look for a small
// part of the work.
Item {
    id: root

    property Item source: null
    property real sigma: 0
    property int radius: 24
    property int reduction: 1
    // Whether the blur follows the page as it changes; without, the page is taken once, when
    // the blur is made, and nothing beneath costs a frame while the popup shows.
    property bool live: true

    readonly property int blurWidth: Math.ceil(width / reduction)
    readonly property int blurHeight: Math.ceil(height / reduction)
    // A QSize for the texture (a size value would be a QSizeF).
    readonly property var blurTextureSize: Qt.size(blurWidth, blurHeight)

    ShaderEffectSource {
        id: page
        width: root.blurWidth
        height: root.blurHeight
        visible: false
        sourceItem: root.source
        live: root.live
        textureSize: root.blurTextureSize
        smooth: true
    }

    ShaderEffect {
        id: across
        width: root.blurWidth
        height: root.blurHeight
        visible: false
        layer.enabled: true
        layer.smooth: true
        blending: false
        property Item source: page
        property vector2d texelStep: Qt.vector2d(1 / root.blurWidth, 0)
        property real sigma: root.sigma / root.reduction
        property real radius: root.radius
        fragmentShader: "qrc:/Tarnovelle/Shaders/gaussian_pass.frag.qsb"
    }

    ShaderEffect {
        width: root.blurWidth
        height: root.blurHeight
        scale: root.reduction
        transformOrigin: Item.TopLeft
        layer.enabled: true
        layer.smooth: true
        property Item source: across
        property vector2d texelStep: Qt.vector2d(0, 1 / root.blurHeight)
        property real sigma: across.sigma
        property real radius: root.radius
        fragmentShader: across.fragmentShader
    }
}
