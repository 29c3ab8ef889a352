import QtQuick
import Tarnovelle.Views

// The running programme's title: one line, light, right-aligned in the rest of its row.
AppText {
    property bool selected: false

    height: implicitHeight
    size: 13
    weight: Font.Light
    alignment: Qt.AlignRight | Qt.AlignVCenter
    colour: selected ? Theme.backgroundColour : "white"
}
