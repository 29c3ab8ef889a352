import QtQuick
import Tarnovelle.Views
import Qt5Compat.GraphicalEffects

// A movie or series poster: `posterUnit` x 1.35 high, scaled to that height, round corners.
Item {
    id: root

    property string url: ""
    property Component loadingView: null
    signal loadFailed()

    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    NetworkImageView {
        id: image
        anchors.fill: parent
        url: root.url
        loadingView: root.loadingView
        onLoadFailed: root.loadFailed()
        fixedHeight: AppTheme.posterUnit * 1.35
        fillMode: Image.PreserveAspectFit
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: image.width
                height: image.height
                radius: Theme.scaled(5)
                antialiasing: true
            }
        }
    }
}
