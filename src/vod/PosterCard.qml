import QtQuick
import Qt5Compat.GraphicalEffects
import Tarnovelle.Views
import Tarnovelle.Vod

// One movie or series in a 2:3 card: the poster, the title when the poster is missing or titles
// are always wanted, the watch progress and the favourite heart. The card learns from the page's
// card focus stream whether it is the focused one, so a focus move repaints two cards only.
FocusableBox {
    id: root
    objectName: "poster"

    required property CardFocusStream focusStream
    required property double itemKey
    required property string name
    required property string icon
    required property real progress
    required property bool favourite
    property bool contentFocused: false
    property double selectedKey: 0
    property bool forceTitle: false

    property bool focused: false
    property bool imageFailed: false
    // The focus look only while the cards have the keys; the pointer only lightens the poster.
    readonly property bool highlighted: focused && contentFocused
    readonly property bool focusLook: highlighted
    readonly property bool showTitle: imageFailed || forceTitle || icon.length === 0

    Component.onCompleted: focused = itemKey === selectedKey
    onIconChanged: if (imageFailed) imageFailed = false

    Connections {
        target: root.focusStream
        function onCardFocused(key, moreCard, categoryId) { if ((key === root.itemKey) !== root.focused) root.focused = key === root.itemKey }
    }


    Item {
        id: frame
        width: root.width
        height: root.height
        scale: root.highlighted ? 1.1 : 1.0
        Behavior on scale { NumberAnimation { duration: 200 } }

        RectangularGlow {
            anchors.fill: face
            visible: opacity > 0
            opacity: root.highlighted ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            glowRadius: 8
            spread: 0.2
            cornerRadius: face.radius + glowRadius
            color: Theme.accentColour
        }

        Rectangle {
            id: face
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height * 2 / 3)
            height: width * 3 / 2
            radius: Theme.scaled(5)
            color: "#37474f"
            border.width: root.highlighted ? Theme.scaled(2) : 0
            border.color: Theme.accentColour
            Behavior on border.width { NumberAnimation { duration: 200 } }

            PosterImage {
                anchors.fill: parent
                anchors.margins: face.border.width
                url: root.icon
                loadingView: root.forceTitle || root.icon.length === 0 ? null : titleFallback
                onLoadFailed: Qt.callLater(() => root.imageFailed = true) // qmllint disable type
            }

            Component {
                id: titleFallback
                PosterTitleLabel { title: root.name; favourite: root.favourite }
            }

            PosterTitleLabel {
                visible: root.showTitle
                title: root.name
                favourite: root.favourite
            }

            WatchProgressBar {
                anchors.fill: parent
                fraction: root.progress
            }

            FavouriteMark {
                visible: root.favourite
            }

            Rectangle {
                anchors.fill: parent
                radius: face.radius
                visible: root.hovered && !root.highlighted
                color: Qt.rgba(1, 1, 1, 0.12)
            }
        }
    }
}
