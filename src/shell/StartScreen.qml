import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// The animated intro of "/": seven colour stripes slide in, then the accent strip opens with
// the logo and the tagline.
Item {
    id: screen
    required property StartScreenState state
    readonly property real w: width

    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundColour
    }

    Repeater {
        model: [
            { colour: "#ff6e40" }, { colour: Theme.surfaceColour }, { colour: "#607d8b" },
            { colour: Theme.accentColour }, { colour: "#ffc107" }, { colour: "#ff5252" }, { colour: Theme.introBlue }
        ]
        delegate: Rectangle {
            required property int index
            required property var modelData
            x: 0
            height: screen.height
            color: modelData.colour
            width: screen.state.stepShown[index] ? screen.w - index * screen.w / 7 : 0
            Behavior on width { NumberAnimation { duration: 200 } }
        }
    }

    Rectangle {
        id: strip
        visible: screen.state.stepShown[7]
        color: Theme.accentColour
        height: parent.height
        property real inset: screen.state.stepShown[8] ? 0 : 3 * screen.w / 7
        x: inset
        width: screen.w - 2 * inset
        Behavior on inset { NumberAnimation { duration: 200 } }
        clip: true

        Row {
            anchors.centerIn: parent
            spacing: 0

            Image {
                width: Theme.scaled(222.22)
                height: Theme.scaled(148.15)
                fillMode: Image.PreserveAspectFit
                anchors.verticalCenter: parent.verticalCenter
                source: screen.state.logo
                visible: screen.state.stepShown[9]
                asynchronous: true
            }
            Item { width: Theme.scaled(14.815); height: 1 }
            Rectangle {
                width: Theme.hairline
                height: Theme.scaled(111.11)
                color: "white"
                opacity: 0.54
                anchors.verticalCenter: parent.verticalCenter
                visible: screen.state.stepShown[10]
            }
            Item {
                height: Theme.scaled(148.15)
                width: screen.state.stepShown[11] ? Theme.scaled(222.22) : 0
                Behavior on width { NumberAnimation { duration: 500 } }
                clip: true
                visible: screen.state.stepShown[10]
                anchors.verticalCenter: parent.verticalCenter

                Item {
                    width: Theme.scaled(222.22)
                    height: Theme.scaled(148.15)
                    x: screen.state.stepShown[11] ? Theme.scaled(14.815) : -Theme.scaled(296.294)
                    Behavior on x { NumberAnimation { duration: 500 } }
                    AppText {
                        anchors.fill: parent
                        text: screen.state.tagline
                        colour: "white"
                        size: 30
                        weight: Font.Black
                        maxLines: 4
                    }
                }
            }
        }
    }

    Component.onCompleted: Qt.callLater(screen.state.firstFrameDrawn) // qmllint disable type
}
