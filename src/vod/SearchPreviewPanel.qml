import QtQuick
import Tarnovelle.Views
import Tarnovelle.Vod

// The highlighted result: its title and poster at once, its overview, rating, date, genres and
// category once the lookups answered.
Item {
    id: root

    required property SearchPreviewState preview

    Column {
        visible: root.preview.hasItem
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingWide
        spacing: Theme.scaled(7.41)

        AppText {
            width: parent.width
            text: root.preview.title
            size: 20
            weight: Font.Black
            maxLines: 3
        }

        Row {
            width: parent.width
            spacing: Theme.scaled(14.815)

            PosterImage {
                id: poster
                width: Math.min(parent.width / 4, Theme.scaled(150))
                height: width * 1.5
                url: root.preview.poster
            }

            Column {
                width: parent.width - poster.width - Theme.scaled(14.815)
                spacing: Theme.spacingMedium
                opacity: root.preview.metadataKnown ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 300 } }

                AppText {
                    width: parent.width
                    visible: text.length > 0
                    text: root.preview.overview
                    size: 15
                    colour: Qt.rgba(1, 1, 1, 0.6)
                    maxLines: 15
                }
                Row {
                    visible: root.preview.rating > 0
                    spacing: Theme.scaled(7.41)
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.preview.ratingText
                        size: 13
                        weight: Font.ExtraBold
                    }
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        Repeater {
                            model: 5
                            AppIcon {
                                required property int index
                                glyph: Icons.material(root.preview.rating >= index + 1 ? 0xE838 : root.preview.rating > index ? 0xE839 : 0xE83A)
                                size: Theme.scaled(15)
                                colour: root.preview.rating > index ? "#ffc107" : Qt.rgba(1, 0.757, 0.027, 0.4)
                            }
                        }
                    }
                }
                AppText {
                    width: parent.width
                    objectName: "search preview info"
                    visible: text.length > 0
                    text: root.preview.infoLine
                    size: 13
                    weight: Font.Black
                }
                Row {
                    visible: root.preview.categoryName.length > 0
                    AppText { text: "Category: "; size: 13; weight: Font.Black }
                    AppText { text: root.preview.categoryName; size: 13 }
                }
            }
        }
    }
}
