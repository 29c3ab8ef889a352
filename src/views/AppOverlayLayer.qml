import QtQuick
import Tarnovelle.Views

// The app-wide overlays, drawn once above the page stack (`backdrop`), so every call reaches
// the page on screen. Creating the layer binds the catalogue's showLoading and showMessage.
Item {
    id: layer

    property Item backdrop: null

    ConfirmDialog {
        anchors.fill: parent
        backdrop: layer.backdrop
    }
    LoadingOverlay {
        anchors.fill: parent
        backdrop: layer.backdrop
    }
    OptionMenuOverlay {
        anchors.fill: parent
        backdrop: layer.backdrop
    }

    // The page on show: what the overlays would blur.
    property Item page: null

    // A software renderer builds the shaders of each kind of drawing the first time it draws
    // one, into the window or into a texture (as the blur takes the page, and as the loading
    // overlay's spinner takes the picture beneath it), which holds the render thread, and with
    // it the interface thread, for a good while: the first sign-in's overlay waited almost a
    // second for its blur before its first request went out, and later a further 100-300 ms
    // for the sign-in page taken into the blur, its shade, spinner and text. So a while after
    // each page shows, what the loading overlay draws is drawn for a few seconds beforehand, a
    // few pixels large and too faint to see: the blur of the page (its textures 3 by 5 pixels,
    // since the renderer builds apart for sides that are powers of two, and the overlay's never
    // are), and the shade, the spinner's dots and the text, into the window and into a texture.
    Timer {
        interval: 2000
        running: layer.backdrop !== null && layer.backdrop.visible
        onTriggered: blurWarmUp.restart()
    }
    Timer {
        id: pageWarmUpDelay
        interval: 1000
        onTriggered: blurWarmUp.restart()
    }
    onPageChanged: pageWarmUpDelay.restart()
    Timer {
        id: blurWarmUp
        interval: 3000
    }
    Component {
        id: overlayDrawing
        Item {
            Rectangle {
                anchors.fill: parent
                color: "black"
                opacity: 0.5
            }
            Spinner {
                anchors.centerIn: parent
                running: false
                t: 0.5
            }
            AppText {
                anchors.centerIn: parent
                text: "Loading..."
                size: 26
                weight: 300
            }
        }
    }
    Loader {
        id: blurWarmUpView
        readonly property Item page: layer.backdrop
        active: blurWarmUp.running && page !== null
        width: Theme.scaled(8.89)
        height: Theme.scaled(14.815)
        opacity: 0.01
        clip: true
        sourceComponent: Item {
            BackdropBlur {
                anchors.fill: parent
                source: blurWarmUpView.page
                sigma: 10
                reduction: 4
                radius: Theme.scaled(4.444)
            }
            Loader {
                anchors.fill: parent
                sourceComponent: overlayDrawing
            }
            Loader {
                anchors.fill: parent
                sourceComponent: overlayDrawing
                layer.enabled: true
            }
        }
    }

    Component.onCompleted: AppOverlays.bindHooks()
}
