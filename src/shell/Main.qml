import QtQuick
import QtQuick.Window

Window {
    width: 1280
    height: 720
    visible: true
    title: "Tarnovelle Player"
    color: "#0c0e0e"
}
