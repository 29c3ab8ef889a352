import QtQuick
import Tarnovelle.Views

// A five-point rating on five read-only stars in amber; unfilled parts amber at 40 %.
Row {
    id: root

    property real rating: 0
    property real starSize: Theme.scaled(15)

    spacing: 0
    Repeater {
        model: 5
        delegate: AppIcon {
            required property int index
            glyph: Icons.material(root.rating >= index + 1 ? 0xE838 : root.rating > index ? 0xE839 : 0xE83A)
            size: root.starSize
            colour: root.rating > index ? "#ffc107" : Qt.rgba(1, 0.757, 0.027, 0.4)
        }
    }
}
