import QtQuick
import Tarnovelle.Views

// One line of a programme cell: plain white text at a guide size, cut with an ellipsis. A bare
// text (not an AppText box) since a row makes many of them.
Text {
    property real size: 14

    textFormat: Text.PlainText
    color: "white"
    elide: Text.ElideRight
    maximumLineCount: 1
    font.pointSize: Theme.pointSize(size * Theme.displayScale * Theme.textSizeFactor)
}
