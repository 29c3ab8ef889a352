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
                id: spinner
                anchors.horizontalCenter: parent.horizontalCenter
                colour: Theme.accentColour
                size: Theme.scaled(130)
                running: !spinnerWindow.covering
                opacity: spinnerWindow.grabbing ? 0 : 1
            }
            // Once the overlay stands fully shown, the spinner turns in a small window of its
            // own, so its frames redraw its square rather than the whole blurred page.
            SpinnerWindow {
                id: spinnerWindow
                spinner: spinner
                wanted: panel.shown && panel.panelState.progress === 1
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, panel.width - Theme.scaled(29.63))
                text: LoadingOverlayController.loadingText
                size: 26
                weight: 300
                maxLines: 3
                lineAlignment: Text.AlignHCenter
                alignment: Qt.AlignCenter
            }
        }
    }
}
