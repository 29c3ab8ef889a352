import QtQuick
import Tarnovelle.Views
import Tarnovelle.Vod

// "/series/info": the series (or the episode last chosen) over its backdrop, its buttons, the
// season chooser and the episodes of the chosen season.
Item {
    id: root

    required property SeriesDetailsScreenState state

    // What the page's scroll last aimed at (see the scroller's aimedPlace).
    enum Aim { None, Top, Seasons, Episode }

    Component.onCompleted: Qt.callLater(() => root.state.firstFrameDrawn()) // qmllint disable type

    Item {
        anchors.fill: parent
        visible: root.state.bodyShown

        DetailsBackdrop {
            anchors.fill: parent
            url: root.state.backdrop
        }

        // The content scrolls below the back button's strip, so the button never covers it.
        Flickable {
            id: scroller
            objectName: "seriesScroller"
            anchors.fill: parent
            anchors.topMargin: backButton.y + backButton.height
            contentHeight: body.y + body.height + Theme.scaled(40)
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            NumberAnimation {
                id: scroll
                target: scroller
                property: "contentY"
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
            // Where the season row stands whole just below the strip's edge; a place that would cut
            // the row there (the end of a short list among them) moves up to it.
            readonly property real seasonsTop: body.y + seasons.y - Theme.spacingMedium
            function clearOfSeasons(y) { return y > seasonsTop && y < body.y + episodes.y ? seasonsTop : y }
            function scrollTo(y, durationMs) {
                const target = clearOfSeasons(Math.max(0, Math.min(y, contentHeight - height)))
                scroll.stop()
                if (durationMs <= 0) { contentY = target; return }
                scroll.from = contentY
                scroll.to = target
                scroll.duration = durationMs
                scroll.start()
            }
            // The place the last scroll of the keys aimed at, found again from the layout: the
            // header above the seasons folds its credits away as the focus leaves the buttons (and
            // grows when the metadata comes), which moves what the scroll aimed at, and the scroll
            // follows it. A drag of the pointer ends the aim.
            property int aim: SeriesDetailsScreen.Aim.None
            property int aimedEpisode: 0
            property real aimedAlignment: 0
            function aimedPlace() {
                if (aim === SeriesDetailsScreen.Aim.Seasons)
                    return seasonsTop
                if (aim !== SeriesDetailsScreen.Aim.Episode)
                    return 0
                const row = rows.itemAt(aimedEpisode)
                return row ? body.y + episodes.y + row.y - height * aimedAlignment : contentY
            }
            function aimAt(place, durationMs) {
                aim = place
                scrollTo(aimedPlace(), durationMs)
            }
            onMovementStarted: aim = SeriesDetailsScreen.Aim.None
            Connections {
                target: seasons
                function onYChanged() { if (scroller.aim !== SeriesDetailsScreen.Aim.None) scroller.scrollTo(scroller.aimedPlace(), scroll.running ? 200 : 0) }
            }

            Column {
                id: body
                x: Theme.scaled(40)
                y: Theme.scaled(70) - scroller.anchors.topMargin
                width: root.width * 4 / 5 - Theme.scaled(40)
                spacing: Theme.spacingMedium

                SeriesDetailsHeader {
                    width: parent.width
                    state: root.state
                }

                Row {
                    visible: root.state.hasEpisodes
                    spacing: Theme.spacingMedium
                    PlayButton {
                        focused: root.state.focusRow === SeriesDetailsScreenState.Buttons && root.state.focusColumn === 0
                        watchedFraction: root.state.watchedFraction
                        episodeLabel: root.state.episodeLabel
                        onTapped: root.state.tapPlay()
                    }
                    FocusIconButton {
                        visible: root.state.hasTrailer
                        width: Theme.scaled(120)
                        highlighted: root.state.focusRow === SeriesDetailsScreenState.Buttons && root.state.focusColumn === 2
                        icon: Icons.brands(0xF167)
                        label: "Trailer"
                        onTapped: root.state.tapTrailer()
                    }
                    FocusIconButton {
                        width: Theme.scaled(120)
                        highlighted: root.state.focusRow === SeriesDetailsScreenState.Buttons && root.state.focusColumn === root.state.favouriteColumn
                        icon: root.state.favourite ? Icons.solid(0xF004) : Icons.regular(0xF004)
                        label: "Favorite"
                        onTapped: root.state.tapFavourite()
                    }
                }

                SeasonSection {
                    id: seasons
                    visible: root.state.hasEpisodes
                    width: parent.width
                    entries: root.state.seasons
                    currentIndex: root.state.seasonIndex
                    focused: root.state.focusRow === SeriesDetailsScreenState.Seasons
                    onSeasonChosen: index => root.state.tapSeason(index)
                }

                Column {
                    id: episodes
                    visible: root.state.hasEpisodes
                    width: parent.width
                    Repeater {
                        id: rows
                        model: root.state.episodeList
                        delegate: EpisodeRow {
                            required property int index
                            width: episodes.width
                            onTapped: root.state.episodeList.tapEpisode(index)
                        }
                    }
                }
            }

            Connections {
                target: root.state.episodeList
                function onScrollRequested(index, durationMs, alignment) {
                    if (!rows.itemAt(index)) return
                    scroller.aimedEpisode = index
                    scroller.aimedAlignment = alignment
                    scroller.aimAt(SeriesDetailsScreen.Aim.Episode, durationMs)
                }
            }
            Connections {
                target: root.state
                function onFocusRowChanged() {
                    if (root.state.focusRow === SeriesDetailsScreenState.Seasons)
                        scroller.aimAt(SeriesDetailsScreen.Aim.Seasons, 200)
                    else if (root.state.focusRow !== SeriesDetailsScreenState.Episodes)
                        scroller.aimAt(SeriesDetailsScreen.Aim.Top, 200)
                }
            }
        }
    }

    FocusIconButton {
        id: backButton
        objectName: "detailsBackButton"
        x: Theme.scaled(10)
        y: Theme.scaled(10)
        highlighted: root.state.focusRow === SeriesDetailsScreenState.Back
        icon: Icons.material(0xE5C4)
        onTapped: root.state.tapBack()
    }
}
