import QtQuick
import Tarnovelle.Views
import Tarnovelle.Player
import Tarnovelle.LiveTv

// Over a full-screen channel: the back arrow in the top left corner, and the panel that slides
// in from the bottom with the channel's logo and name, one programme of the day with arrows to
// its neighbours, the volume and the buttons.
Item {
    id: root

    required property ChannelBannerState banner

    objectName: "channelBanner"
    clip: true

    FocusIconButton {
        objectName: "bannerBackButton"
        icon: Icons.material(0xE092)
        highlighted: false
        opacity: root.banner.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        onTapped: root.banner.tapBackArrow()
    }

    Rectangle {
        id: panel
        objectName: "bannerPanel"
        width: root.width * 0.86
        height: content.implicitHeight + 2 * Theme.scaled(10)
        anchors.horizontalCenter: parent.horizontalCenter
        // Slide 0 puts the panel one height below its place at the bottom edge.
        y: root.height - height * root.banner.slide
        visible: root.banner.slide > 0
        radius: Theme.scaled(10)
        color: Qt.rgba(Theme.backgroundColour.r, Theme.backgroundColour.g, Theme.backgroundColour.b, 0.94)

        Column {
            id: content
            x: Theme.scaled(15)
            y: Theme.scaled(10)
            width: parent.width - 2 * Theme.scaled(15)
            spacing: Theme.spacingSmall

            Row {
                width: parent.width
                spacing: Theme.spacingMedium

                ChannelLogo {
                    id: logo
                    anchors.verticalCenter: parent.verticalCenter
                    url: root.banner.channelLogo
                    size: 162
                }
                FocusableBox {
                    objectName: "bannerPreviousArrow"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.scaled(29.63)
                    height: Theme.controlHeight
                    opacity: root.banner.previousArrowShown ? 1 : 0
                    enabled: root.banner.previousArrowShown
                    // Each click steps once, as each press of the arrow key does.
                    waitsForDoubleTap: false
                    onTapped: root.banner.stepProgramme(-1)
                    AppIcon {
                        anchors.centerIn: parent
                        glyph: Icons.solid(0xF104)
                        size: Theme.scaled(23.7)
                    }
                }
                ProgrammeProgressRow {
                    objectName: "bannerProgramme"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - logo.width - 2 * Theme.scaled(29.63) - 3 * Theme.scaled(10)
                    channelName: root.banner.channelName
                    shown: root.banner.programmeLineShown
                    line: root.banner.programmeLine
                    catchup: root.banner.catchupMark
                    description: root.banner.description
                    progress: root.banner.progress
                }
                FocusableBox {
                    objectName: "bannerNextArrow"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.scaled(29.63)
                    height: Theme.controlHeight
                    opacity: root.banner.nextArrowShown ? 1 : 0
                    enabled: root.banner.nextArrowShown
                    // Each click steps once, as each press of the arrow key does.
                    waitsForDoubleTap: false
                    onTapped: root.banner.stepProgramme(1)
                    AppIcon {
                        anchors.centerIn: parent
                        glyph: Icons.solid(0xF105)
                        size: Theme.scaled(23.7)
                    }
                }
            }

            Row {
                spacing: Theme.spacingSmall

                VolumeControl {
                    volume: root.banner.volume
                    noInset: true
                    iconSize: 20
                    onVolumeChosen: value => root.banner.chooseVolume(value)
                }
                PlayerIconButton {
                    objectName: "bannerOptionsButton"
                    glyph: Icons.material(0xE57F)
                    iconSize: 20
                    noInset: true
                    onActivated: root.banner.tapOptions()
                }
                PlayerIconButton {
                    objectName: "bannerWindowButton"
                    visible: !root.banner.windowFullScreen
                    glyph: Icons.regular(0xF2D0)
                    iconSize: 20
                    noInset: true
                    onActivated: root.banner.tapWindowButton()
                }
                PlayerIconButton {
                    objectName: "bannerFullScreenButton"
                    glyph: Icons.material(root.banner.fullScreen && root.banner.windowFullScreen ? 0xE2CC : 0xE2CB)
                    iconSize: 20
                    noInset: true
                    onActivated: root.banner.tapFullScreenButton()
                }
            }
        }
    }
}
