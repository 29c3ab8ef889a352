import QtQuick
import Tarnovelle.Views
import QtQuick.Window

// Darkens a panel that is not in use. Pointer input passes through to the panel beneath.
Rectangle {
    property bool shown: false

    width: parent ? parent.width : 0
    height: Window.height
    color: Qt.rgba(0, 0, 0, 150 / 255)
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Linear } }
}
