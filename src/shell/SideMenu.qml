import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// The menu bar across the top of a section or settings page: logo, section entries, buttons.
Item {
    id: root

    required property SideMenuState menu

    implicitHeight: Theme.scaled(60)
    width: parent ? parent.width : 0

    // A backdrop of its own: where the bar comes down over a page, the page's text never shows
    // through its labels.
    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundColour
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: Theme.scaled(20)
        spacing: Theme.spacingMedium

        Image {
            width: Theme.scaled(80); height: Theme.scaled(40)
            source: root.menu.logo
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }

        Repeater {
            model: root.menu.entries
            delegate: SideMenuItem {
                required property var model
                required property int index
                label: model.text
                glyph: model.icon !== undefined ? Icons.material(model.icon) : null
                selected: model.selected
                keyed: root.menu.cursor === index
                pill: true
                onTapped: root.menu.onSideMenuEntry(model.entryIndex)
            }
        }

        SideMenuItem {
            visible: root.menu.showCategories
            label: "Categories"
            glyph: Icons.solid(0xF7A4)
            iconOnly: true
            keyed: root.menu.cursor === root.menu.entryCount
            onTapped: root.menu.tapCategories()
        }
        SideMenuItem {
            label: "Settings"
            glyph: Icons.material(0xE57F)
            iconOnly: true
            selected: root.menu.settingsSelected
            keyed: root.menu.cursor === root.menu.entryCount + (root.menu.showCategories ? 1 : 0)
            onTapped: root.menu.tapSettings()
        }
        SideMenuItem {
            visible: root.menu.showPlaylists
            label: "Playlists"
            glyph: Icons.material(0xF161)
            iconOnly: true
            keyed: root.menu.cursor === root.menu.entryCount + (root.menu.showCategories ? 2 : 1)
            onTapped: root.menu.tapPlaylists()
        }
    }
}
