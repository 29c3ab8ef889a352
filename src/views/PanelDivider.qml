import QtQuick
import Tarnovelle.Views
import QtQuick.Window

// The faint vertical line between the panels of the settings screens.
Item {
    implicitWidth: Theme.scaled(1)
    implicitHeight: Window.height

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: Theme.scaled(45)
        anchors.bottomMargin: Theme.scaled(45)
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.5; color: Theme.dimWhite }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0) }
        }
    }
}
