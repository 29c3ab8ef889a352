import QtQuick
import Tarnovelle.Views
import QtQuick.Window

// The faint vertical line between the panels of the settings screens.
Item {
    implicitWidth: 1.35
    implicitHeight: Window.height

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 60.75
        anchors.bottomMargin: 60.75
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.5; color: Theme.dimWhite }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0) }
        }
    }
}
