import QtQuick
import Tarnovelle.Views

// One line of a programme cell: plain white text at a guide size, cut with an ellipsis. A bare
// text (not an AppText box) since a row makes many of them. The point size is Theme.pointSize's
// product written out, so that the binding is compiled rather than a function call.
Text {
    property real size: 14

    textFormat: Text.PlainText
    color: "white"
    elide: Text.ElideRight
    maximumLineCount: 1
    font.pointSize: size * Theme.displayScale * Theme.textSizeFactor * AppTheme.pointsPerPixel
}
