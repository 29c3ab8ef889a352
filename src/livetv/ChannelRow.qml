import QtQuick
import Tarnovelle.Views

// One row of a channel list: number, logo, name, the programme running now with its period and
// progress, favourite and child marks, and a menu button. White while its channel plays; the
// current row of a focused list shows enlarged.
TabChip {
    id: root

    property string channelName: ""
    property int number: 0
    property string logo: ""
    property bool favourite: false
    property bool child: false
    property bool hasProgramme: false
    property string period: ""
    property string programmeTitle: ""
    property real progress: 0
    property bool current: false
    property bool playing: false
    property bool listFocused: false
    property bool showNumber: true
    // Digits of the list's widest channel number.
    property int numberDigits: 4
    property bool hasMenu: false
    readonly property color ink: playing ? Theme.backgroundColour : "white"

    selected: current && listFocused
    signal menuTapped()

    growth: 0.07
    implicitHeight: Theme.scaled(64) + 2 * insetY

    Rectangle {
        anchors.fill: parent
        radius: Theme.scaled(5)
        color: root.playing ? "white" : Theme.backgroundColour

        Row {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingSmall
            anchors.rightMargin: Theme.spacingSmall
            spacing: Theme.spacingSmall

            ChannelNumberLabel {
                id: numberLabel
                anchors.verticalCenter: parent.verticalCenter
                visible: root.showNumber
                width: visible ? boxWidth : 0
                digits: root.numberDigits
                number: root.number
                selected: root.playing
            }
            ChannelLogo {
                id: logoBox
                anchors.verticalCenter: parent.verticalCenter
                url: root.logo
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - logoBox.width - numberLabel.width - 2 * parent.spacing
                spacing: Theme.scaled(2)

                ProgrammeTimeLabel {
                    width: parent.width
                    visible: root.hasProgramme
                    text: root.period
                    selected: root.playing
                }
                Row {
                    width: parent.width
                    spacing: Theme.spacingSmall
                    AppText {
                        id: nameLabel
                        anchors.verticalCenter: parent.verticalCenter
                        width: root.hasProgramme ? Math.min(implicitWidth, parent.width * 0.5) : parent.width - marks.width
                        height: implicitHeight
                        text: root.channelName
                        size: 14
                        weight: 700
                        colour: root.ink
                    }
                    ProgrammeTitleLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.hasProgramme
                        width: visible ? parent.width - nameLabel.width - marks.width - 2 * parent.spacing : 0
                        text: root.programmeTitle
                        selected: root.playing
                    }
                    Row {
                        id: marks
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Theme.scaled(2.96)
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.favourite
                            glyph: Icons.solid(0xF004)
                            size: Theme.scaled(10)
                            colour: Theme.accentColour
                        }
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.child
                            glyph: Icons.solid(0xF1AE)
                            size: Theme.scaled(10)
                            colour: Theme.markerGreen
                        }
                        FocusableBox {
                            objectName: "channel row menu"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.hasMenu
                            onTapped: root.menuTapped()
                            AppIcon {
                                glyph: Icons.solid(0xF013)
                                size: Theme.scaled(14)
                                colour: root.ink
                            }
                        }
                    }
                }
                ProgrammeProgressBar {
                    width: parent.width
                    progress: root.hasProgramme ? root.progress : 0
                    lineHeight: Theme.scaled(1.48)
                }
            }
        }
    }
}
