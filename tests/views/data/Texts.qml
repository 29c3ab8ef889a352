import QtQuick
import Tarnovelle.Views

// AppText, RowLabel, PanelDivider and InactivePanelOverlay in their states.
Item {
    Column {
        x: 40; y: 30
        spacing: 12
        AppText { objectName: "plain"; text: "AppText size 14"; size: 14 }
        AppText { text: "AppText size 30 bold"; size: 30; bold: true }
        AppText { text: "AppText weight 200"; size: 20; weight: 200 }
        AppText { text: "Accent coloured"; size: 20; colour: Theme.accentColour }
        AppText { objectName: "rich"; text: "<b>not bold</b> <font color='red'>not red</font>"; size: 16 }
        AppText { width: 300; text: "A long title that does not fit into its three hundred wide box"; size: 16 }
        AppText { width: 300; text: "First line\nsecond line"; size: 16 }
        AppText { width: 300; height: 60; text: "Three lines allowed in this box, and the text runs on and on until it is cut off"; size: 12; maxLines: 3 }
        Rectangle {
            width: 300; height: 40; color: "white"
            RowLabel { anchors.fill: parent; text: "20:00 Dark row label"; dark: true; alignment: Qt.AlignCenter }
        }
        RowLabel { width: 300; height: 40; text: "20:00 Light row label"; alignment: Qt.AlignLeft | Qt.AlignVCenter }
    }

    PanelDivider { x: 640; height: parent.height }

    Item {
        objectName: "panel"
        x: 700; y: 40; width: 500; height: 300
        Rectangle { anchors.fill: parent; color: Theme.surfaceColour }
        AppText { anchors.centerIn: parent; text: "Panel under an overlay"; size: 20 }
        InactivePanelOverlay { objectName: "overlay"; shown: true; height: parent.height }
    }
}
