import QtQuick

// The clickable, hoverable body every player button shares: a round (or pill) background of
// white at alpha 0x3D while focused or selected. The keys' focus shows as `keyFocused`; the
// pointer's hover shows the same look only while `hoverShown` (the keys are elsewhere), so
// one button at a time looks focused.
Item {
    id: root

    property bool selected: false
    property bool keyFocused: false
    property bool hoverShown: true
    readonly property bool hovered: area.containsMouse
    readonly property bool focused: keyFocused || (hovered && hoverShown)
    readonly property bool focusLook: focused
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
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
    }
}
