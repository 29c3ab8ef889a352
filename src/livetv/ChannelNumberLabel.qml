import QtQuick
import Tarnovelle.Views

// A channel's number, right-aligned in a box of fixed width: the width of the list's widest
// number, never narrower than the box of four digits, so every row's name starts at one place.
AppText {
    id: root

    property int number: 0
    property bool selected: false
    // Digits of the widest number the box must show whole.
    property int digits: 4
    readonly property real boxWidth: digits <= 4 ? Theme.scaled(40)
                                                 : Math.max(Theme.scaled(40), Math.ceil(widest.advanceWidth) + Theme.scaled(2))

    width: boxWidth
    height: implicitHeight
    text: String(number)
    size: 13
    alignment: Qt.AlignRight | Qt.AlignVCenter
    colour: selected ? Theme.backgroundColour : "white"

    TextMetrics {
        id: widest
        font: root.font
        text: "0".repeat(Math.min(Math.max(root.digits, 4), 12))
    }
}
