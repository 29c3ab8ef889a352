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

    implicitWidth: size * 1.35
    implicitHeight: (boxHeight + 2 * verticalPadding) * 1.35

    NetworkImageView {
        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding * 1.35
        anchors.rightMargin: root.horizontalPadding * 1.35
        anchors.topMargin: root.verticalPadding * 1.35
        anchors.bottomMargin: root.verticalPadding * 1.35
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
