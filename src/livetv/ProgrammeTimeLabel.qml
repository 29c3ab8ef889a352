import QtQuick
import Tarnovelle.Views

// A programme's period ("21:00 - 22:30"): one line, small, left-aligned.
AppText {
    property bool selected: false

    height: implicitHeight
    size: 10
    alignment: Qt.AlignLeft | Qt.AlignVCenter
    colour: selected ? Theme.backgroundColour : "white"
}
