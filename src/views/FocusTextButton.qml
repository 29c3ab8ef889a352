import QtQuick
import Tarnovelle.Views

// Outlined text button, filled with the accent colour while active. `designWidth` is in design
// units (x 1.35); without it the button takes the width its place gives it.
FocusableBox {
    id: root

    property string label: ""
    property bool highlighted: false
    property real designWidth: NaN
    property var icon: null
    readonly property bool active: highlighted
    readonly property bool focusLook: highlighted

    implicitWidth: isNaN(designWidth) ? content.implicitWidth + 2 * Theme.scaled(2) : designWidth * Theme.displayScale
    implicitHeight: Theme.scaled(45)

    Rectangle {
        anchors.fill: parent
        radius: Theme.scaled(5)
        border.width: Theme.scaled(2)
        border.color: "white"
        color: root.active ? Theme.accentColour : root.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"

        Row {
            id: content
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.scaled(2)
            height: parent.height - 2 * Theme.scaled(2)

            // Round left corners, square right ones: the right rounding is clipped away.
            Item {
                id: iconBox
                visible: root.icon !== null
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? Theme.scaled(40) : 0
                height: Theme.controlHeight
                clip: true
                Rectangle {
                    width: parent.width + radius
                    height: parent.height
                    radius: Theme.scaled(4)
                    color: Qt.rgba(1, 1, 1, 26 / 255)
                }
                AppIcon {
                    anchors.centerIn: parent
                    glyph: root.icon
                    size: Theme.scaled(20)
                }
            }

            AppText {
                width: parent.width - iconBox.width
                height: parent.height
                text: root.label
                size: 18
                alignment: Qt.AlignCenter
                colour: root.active ? "white" : Qt.rgba(1, 1, 1, 138 / 255)
            }
        }
    }
}
