import QtQuick
import Tarnovelle.Views

// A programme's title on one bold line, left-aligned.
AppText {
    height: implicitHeight
    size: 14
    bold: true
    alignment: Qt.AlignLeft | Qt.AlignVCenter
}
