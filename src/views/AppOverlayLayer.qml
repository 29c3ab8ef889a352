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

    // The popup layers' blur builds its shaders with its first frame, which on a software
    // renderer holds the interface thread for a good while (the first sign-in's overlay waited
    // almost a second for it before its first request went out). So once the page has shown
    // for a moment, a blur of a few pixels, too faint to see, is drawn for a while beforehand.
    Timer {
        interval: 2000
        running: layer.backdrop !== null && layer.backdrop.visible
        onTriggered: blurWarmUp.start()
    }
    Timer {
        id: blurWarmUp
        interval: 3000
    }
    Loader {
        id: blurWarmUpView
        readonly property Item page: layer.backdrop
        active: blurWarmUp.running && page !== null
        width: 4
        height: 4
        opacity: 0.01
        sourceComponent: BackdropBlur {
            anchors.fill: parent
            source: blurWarmUpView.page
            sigma: 10
            reduction: 4
            radius: 6
        }
    }

    Component.onCompleted: AppOverlays.bindHooks()
}
