import QtQuick

// The clickable, hoverable body every player button shares: a round (or pill) background of
// white at alpha 0x3D while focused or selected. `focused` follows the pointer.
Item {
    id: root

    property bool selected: false
    property bool focused: false
    property real radius: height / 2
    default property alias content: body.data
    readonly property alias body: body

    signal activated()

    Rectangle {
        id: body
        width: root.width
        height: root.height
        radius: root.radius
        color: root.focused || root.selected ? Qt.rgba(1, 1, 1, 0x3D / 255) : "transparent"
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: root.focused = containsMouse
        onClicked: root.activated()
    }
}
