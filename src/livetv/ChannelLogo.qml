import QtQuick
import Tarnovelle.Views

// A channel's logo in a box of `size` x 1.35 wide, the fallback picture when it has none or
// it fails to load.
Item {
    id: root

    property string url: ""
    property real size: 90
    property real verticalPadding: 4
    readonly property real horizontalPadding: 5
    readonly property real boxHeight: 50

    implicitWidth: size * Theme.displayScale
    implicitHeight: (boxHeight + 2 * verticalPadding) * Theme.displayScale

    NetworkImageView {
        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding * Theme.displayScale
        anchors.rightMargin: root.horizontalPadding * Theme.displayScale
        anchors.topMargin: root.verticalPadding * Theme.displayScale
        anchors.bottomMargin: root.verticalPadding * Theme.displayScale
        fixedHeight: height
        url: root.url
        errorImage: Component {
            Image {
                source: "qrc:/Tarnovelle/Shell/assets/images/nologo.png"
                fillMode: Image.PreserveAspectFit
            }
        }
    }
}
