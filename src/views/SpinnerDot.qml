import QtQuick
import Tarnovelle.Views

Rectangle {
    property color colour: "white"

    radius: Math.min(width, height) / 2
    color: colour
}
