import QtQuick
import Tarnovelle.Views
import Tarnovelle.LiveTv

// Everything known about one programme, over its screen: title, picture, times, season,
// release date, description, names, categories and age limit, each line only when known, and
// the play or replay button beside "Close". The owner handles the keys.
Rectangle {
    id: root

    required property ProgrammeDetailsState details

    visible: details.visible
    color: Qt.rgba(0, 0, 0, 230 / 255)

    // The panel takes every click on it: only its buttons act, nothing beneath it does.
    FocusableBox {
        anchors.fill: parent
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.scaled(100)
        spacing: Theme.spacingSmall

        AppText {
            width: parent.width
            height: implicitHeight
            text: root.details.title
            size: 20
            weight: 700
            alignment: Qt.AlignHCenter | Qt.AlignVCenter
        }
        NetworkImageView {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.details.icon.length > 0
            width: Theme.scaled(120)
            height: visible ? Theme.scaled(120) : 0
            fixedWidth: Theme.scaled(120)
            fixedHeight: Theme.scaled(120)
            url: root.details.icon
        }
        AppText {
            width: parent.width
            height: implicitHeight
            text: root.details.times
            size: 14
            alignment: Qt.AlignHCenter | Qt.AlignVCenter
        }
        Item { width: 1; height: Theme.scaled(5) }
        AppText {
            width: parent.width
            visible: text.length > 0
            height: visible ? implicitHeight : 0
            text: root.details.seasonLine
            size: 13
            alignment: Qt.AlignHCenter | Qt.AlignVCenter
        }
        AppText {
            width: parent.width
            visible: text.length > 0
            height: visible ? implicitHeight : 0
            text: root.details.releaseLine
            size: 13
            alignment: Qt.AlignHCenter | Qt.AlignVCenter
        }
        Item { width: 1; height: Theme.scaled(5) }
        AppText {
            width: parent.width
            visible: text.length > 0
            height: visible ? implicitHeight : 0
            text: root.details.description
            size: 13
            maxLines: 10
            weight: Font.Light
            alignment: Qt.AlignHCenter | Qt.AlignTop
        }
        Item { width: 1; height: Theme.scaled(5) }
        Repeater {
            model: [root.details.directorsLine, root.details.actorsLine, root.details.producersLine, root.details.writersLine]
            delegate: AppText {
                required property string modelData
                width: column.width
                visible: modelData.length > 0
                height: visible ? implicitHeight : 0
                text: modelData
                size: 12
                alignment: Qt.AlignHCenter | Qt.AlignVCenter
            }
        }
        Item { width: 1; height: Theme.scaled(5) }
        AppText {
            width: parent.width
            visible: text.length > 0
            height: visible ? implicitHeight : 0
            text: root.details.categoriesLine
            size: 12
            alignment: Qt.AlignHCenter | Qt.AlignVCenter
        }
        AppText {
            width: parent.width
            visible: text.length > 0
            height: visible ? implicitHeight : 0
            text: root.details.ageLine
            size: 12
            alignment: Qt.AlignHCenter | Qt.AlignVCenter
        }
        Item { width: 1; height: Theme.scaled(10) }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingWide
            FocusTextButton {
                objectName: "programme details play"
                visible: root.details.playButtonShown
                designWidth: 150 / Theme.displayScale
                label: root.details.playLabel
                icon: Icons.material(0xE4CB)
                highlighted: root.details.focusedButton === ProgrammeDetailsState.Play
                onTapped: root.details.tapPlay()
            }
            FocusTextButton {
                objectName: "programme details close"
                designWidth: 150 / Theme.displayScale
                label: "Close"
                highlighted: root.details.focusedButton === ProgrammeDetailsState.Close
                onTapped: root.details.tapClose()
            }
        }
    }
}
