import QtQuick
import Tarnovelle.Views

// A channel's number, right-aligned in a box of fixed width.
AppText {
    property int number: 0
    property bool selected: false

    width: Theme.scaled(40)
    height: implicitHeight
    text: String(number)
    size: 13
    alignment: Qt.AlignRight | Qt.AlignVCenter
    colour: selected ? Theme.backgroundColour : "white"
}
