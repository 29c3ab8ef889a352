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

    Component.onCompleted: AppOverlays.bindHooks()
}
