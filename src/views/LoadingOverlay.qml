import QtQuick
import Tarnovelle.Views

// The app-wide loading indicator: a spinner and the progress text.
FocusPanel {
    id: panel

    shown: LoadingOverlayController.loadingVisible
    centred: true
    // It stays up over long work on the interface thread; the page beneath does not change.
    stillBackdrop: true

    content: Component {
        Column {
            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                colour: Theme.accentColour
                size: 175.5
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, panel.width - 40)
                text: LoadingOverlayController.loadingText
                size: 26
                weight: 300
                maxLines: 1
                alignment: Qt.AlignCenter
            }
        }
    }
}
