import QtQuick
import Tarnovelle.Views

// A programme's description: light, at most four lines, cut with an ellipsis.
AppText {
    property int textAlignment: Qt.AlignLeft

    visible: text.length > 0
    height: visible ? implicitHeight : 0
    size: 12
    weight: Font.Light
    maxLines: 4
    alignment: textAlignment | Qt.AlignTop
}
