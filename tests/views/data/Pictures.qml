import QtQuick
import Tarnovelle.Views

// Network pictures, posters with their marks, progress bars and the spinner.
Item {
    id: root
    property string base: ""
    property int errors: 0

    Row {
        x: 20; y: 20; spacing: 20
        NetworkImageView {
            objectName: "picture"
            url: root.base + "/poster.png"
            fixedWidth: 200; fixedHeight: 162
        }
        NetworkImageView {
            objectName: "broken"
            url: "file:///etc/hostname"
            fixedWidth: 160; fixedHeight: 162
            onLoadFailed: root.errors++
            errorImage: Component { Rectangle { color: "#45484a"; AppText { anchors.centerIn: parent; text: "no logo"; size: 14 } } }
        }
        NetworkImageView {
            objectName: "loading"
            url: root.base + "/stall.png"
            fixedWidth: 160; fixedHeight: 162
            loadingView: Component { Rectangle { color: "#30353c"; AppText { anchors.centerIn: parent; text: "loading"; size: 14 } } }
        }
        Item {
            objectName: "poster"
            width: 180; height: 270
            PosterImage { anchors.fill: parent; url: root.base + "/poster.png" }
            FavouriteMark {}
            CornerBadge { anchors.right: parent.right; text: "NEW"; wide: false }
            WatchProgressBar { anchors.fill: parent; fraction: 0.5 }
        }
        Item {
            width: 180; height: 270
            Rectangle { anchors.fill: parent; color: Theme.surfaceColour; radius: 6.75 }
            WatchProgressBar { objectName: "progressFull"; anchors.fill: parent; fraction: 1.0 }
            CornerBadge { anchors.right: parent.right; text: "4K"; wide: true }
        }
        Item {
            width: 180; height: 270
            Rectangle { anchors.fill: parent; color: Theme.surfaceColour; radius: 6.75 }
            WatchProgressBar { objectName: "progressNone"; anchors.fill: parent; fraction: 0 }
        }
    }
    Spinner { objectName: "spinner"; x: 40; y: 380; colour: Theme.accentColour; size: 175.5 }
    Spinner { x: 300; y: 420; colour: "white"; size: 80 }
}
