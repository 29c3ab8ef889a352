import QtQuick
import Tarnovelle.Views
import Tarnovelle.Vod

// The text block of the series page: genres, the title (the chosen episode's or the series'),
// the series and episode line, the rating and overview, and the people while the focus is above
// the episodes.
Column {
    id: root

    required property SeriesDetailsScreenState state

    spacing: Theme.scaled(8)

    AppText {
        width: parent.width
        visible: root.state.genres.length > 0
        text: root.state.genres
        size: 13
        bold: true
        colour: Theme.dimWhite
    }
    AppText {
        width: parent.width
        text: root.state.title
        size: 30
        weight: Font.Black
    }
    AppText {
        width: parent.width
        text: root.state.infoLine
        size: 14
        weight: Font.Bold
    }
    Column {
        width: parent.width
        spacing: Theme.scaled(8)
        opacity: root.state.bodyShown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        Row {
            visible: root.state.rating > 0
            spacing: Theme.scaled(8)
            AppText { anchors.verticalCenter: parent.verticalCenter; text: root.state.ratingText; size: 13; weight: Font.ExtraBold }
            StarBar { anchors.verticalCenter: parent.verticalCenter; rating: root.state.rating }
        }
        AppText {
            width: parent.width
            height: Math.max(implicitHeight, Theme.scaled(65))
            text: root.state.overview
            size: 15
            weight: Font.Light
            maxLines: 4
            alignment: Qt.AlignLeft | Qt.AlignTop
        }
    }
    DetailsPeople {
        height: root.state.creditsShown ? Theme.scaled(34) : 0
        opacity: root.state.creditsShown ? 1 : 0
        clip: true
        Behavior on height { NumberAnimation { duration: 200 } }
        Behavior on opacity { NumberAnimation { duration: 200 } }
        cast: root.state.cast
        actors: root.state.actors
        directors: root.state.directors
    }
}
