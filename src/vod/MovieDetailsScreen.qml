import QtQuick
import Tarnovelle.Views
import Tarnovelle.Vod

// "/movie/info": the movie over its backdrop, its facts and people, and Play, Trailer, Favorite.
Item {
    id: root

    required property MovieDetailsScreenState state

    Component.onCompleted: Qt.callLater(() => root.state.firstFrameDrawn()) // qmllint disable type

    Item {
        anchors.fill: parent
        visible: root.state.loaded
        opacity: root.state.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        DetailsBackdrop {
            anchors.fill: parent
            url: root.state.backdrop
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: body.height + Theme.scaled(60)
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: body
                x: Theme.scaled(40)
                y: Theme.scaled(70)
                width: root.width * 4 / 5 - Theme.scaled(40)
                spacing: Theme.scaled(8)

                AppText {
                    width: parent.width
                    visible: root.state.genres.length > 0
                    text: root.state.genres
                    size: 13
                    weight: Font.Bold
                    colour: Theme.dimWhite
                }
                AppText {
                    width: parent.width
                    text: root.state.title
                    size: 30
                    weight: Font.Black
                }
                Row {
                    visible: root.state.releaseDate.length > 0
                    spacing: 0
                    AppText { text: root.state.releaseDate; size: 14; weight: Font.Bold }
                    AppText { visible: root.state.runtime.length > 0; text: "  •  "; size: 14 }
                    AppText { visible: root.state.runtime.length > 0; text: "DURATION: "; size: 14; weight: Font.Bold }
                    AppText { visible: root.state.runtime.length > 0; text: root.state.runtime; size: 14 }
                }
                Column {
                    width: parent.width
                    spacing: Theme.scaled(8)
                    opacity: root.state.hasDetails ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                    AppText {
                        width: parent.width
                        height: Math.max(implicitHeight, Theme.scaled(14.815))
                        text: root.state.overview
                        size: 15
                        weight: Font.Light
                        maxLines: 7
                        alignment: Qt.AlignLeft | Qt.AlignTop
                    }
                    Row {
                        visible: root.state.rating > 0
                        spacing: Theme.scaled(8)
                        AppText { anchors.verticalCenter: parent.verticalCenter; text: root.state.ratingText; size: 13; weight: Font.ExtraBold }
                        StarBar { anchors.verticalCenter: parent.verticalCenter; rating: root.state.rating }
                    }
                }
                DetailsPeople {
                    visible: root.state.hasDetails
                    cast: root.state.cast
                    actors: root.state.actors
                    directors: root.state.directors
                }
                Row {
                    spacing: Theme.spacingMedium
                    PlayButton {
                        focused: root.state.focusRow === 0 && root.state.focusColumn === 0
                        watchedFraction: root.state.watchedFraction
                        onTapped: root.state.tapPlay()
                    }
                    FocusIconButton {
                        visible: root.state.hasTrailer
                        width: Theme.scaled(120)
                        highlighted: root.state.focusRow === 0 && root.state.focusColumn === root.state.trailerColumn
                        icon: Icons.brands(0xF167)
                        label: "Trailer"
                        onTapped: root.state.tapTrailer()
                    }
                    FocusIconButton {
                        width: Theme.scaled(120)
                        highlighted: root.state.focusRow === 0 && root.state.focusColumn === root.state.favouriteColumn
                        icon: root.state.favourite ? Icons.solid(0xF004) : Icons.regular(0xF004)
                        label: "Favorite"
                        onTapped: root.state.tapFavourite()
                    }
                }
            }
        }

        FocusIconButton {
            objectName: "detailsBackButton"
            x: Theme.scaled(10)
            y: Theme.scaled(10)
            highlighted: root.state.focusRow === -1
            icon: Icons.material(0xE5C4)
            onTapped: root.state.tapBack()
        }
    }
}
