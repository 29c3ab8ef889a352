import QtQuick
import Tarnovelle.Views

// "CAST", "ACTORS" and "DIRECTORS" over their names, each pair only when it has names.
Row {
    id: root

    property string cast: ""
    property string actors: ""
    property string directors: ""

    spacing: Theme.spacingWide
    Repeater {
        model: [{ heading: "CAST", names: root.cast }, { heading: "ACTORS", names: root.actors },
                { heading: "DIRECTORS", names: root.directors }]
        delegate: Column {
            required property var modelData
            visible: modelData.names.length > 0
            width: visible ? Math.min(Math.max(heading.implicitWidth, names.implicitWidth), Theme.scaled(222.22)) : 0
            spacing: Theme.scaled(2)
            AppText { id: heading; width: parent.width; text: modelData.heading; size: 13; weight: Font.Bold }
            AppText { id: names; width: parent.width; text: modelData.names; size: 13; colour: Theme.dimWhite }
        }
    }
}
