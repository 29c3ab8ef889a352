import QtQuick
import Qt5Compat.GraphicalEffects
import Tarnovelle.Views

// The popup layer of every overlay, picker and search panel: blurs and darkens what lies
// beneath it (`backdrop`) and fades `content` in over 100 ms. While hidden it is an empty box:
// the content is not created, nothing is drawn and no pointer input is taken.
Item {
    id: root

    property bool shown: false
    property bool edgeToEdge: false
    property bool centred: true
    // The item the panel blurs; the panel is expected to lie exactly over it.
    property Item backdrop: null
    // Blur the backdrop at a reduced size and keep the result while it does not change, instead
    // of a full-size blur every frame.
    property bool stillBackdrop: false
    property Component content: null
    readonly property alias panelState: panelState
    readonly property alias contentItem: contentLoader.item

    visible: !panelState.empty
    clip: true

    FocusPanelState {
        id: panelState
        shown: root.shown
    }

    Loader {
        anchors.fill: parent
        active: root.visible && root.backdrop !== null
        sourceComponent: root.stillBackdrop ? stillBlur : liveBlur
    }

    Component {
        id: liveBlur
        GaussianBlur {
            source: ShaderEffectSource {
                sourceItem: root.backdrop
                live: true
            }
            radius: 24
            samples: 49
            deviation: panelState.blurSigma
        }
    }

    // The page at a quarter of its size, blurred at that size, kept until the page changes and
    // drawn scaled up: the same look for a small part of the work, so a software renderer keeps
    // its frames (and the interface thread) free while a long task runs. (A frozen source is
    // not used: the blur's source proxy draws nothing from a ShaderEffectSource that is not live.)
    Component {
        id: stillBlur
        Item {
            GaussianBlur {
                width: Math.ceil(parent.width / 4)
                height: Math.ceil(parent.height / 4)
                scale: 4
                transformOrigin: Item.TopLeft
                source: ShaderEffectSource {
                    sourceItem: root.backdrop
                    textureSize: Qt.size(Math.ceil(root.width / 4), Math.ceil(root.height / 4))
                }
                radius: 6
                samples: 13
                deviation: panelState.blurSigma / 4
                cached: true
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: panelState.shadeOpacity
    }

    // The darkened area keeps taps, wheels and hovering from the views beneath.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: contentBox
        anchors.fill: parent
        anchors.margins: root.edgeToEdge ? 0 : 20
        opacity: panelState.contentOpacity

        Loader {
            id: contentLoader
            active: root.visible
            sourceComponent: root.content
            anchors.centerIn: root.centred ? parent : undefined
        }
    }
}
