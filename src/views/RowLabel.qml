import QtQuick
import Tarnovelle.Views

// The bold label of the live TV rows; always drawn at size 14.
AppText {
    property bool dark: false

    size: 14
    weight: Font.Bold
    maxLines: 1
    colour: dark ? Theme.backgroundColour : "white"
}
