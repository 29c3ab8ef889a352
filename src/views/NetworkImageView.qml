import QtQuick
import Tarnovelle.Views

// A picture from an outside address through the memory (pixmap) and disk caches. Only
// absolute http and https addresses are fetched; anything else shows the error view at once.
// `fixedWidth` and `fixedHeight` are the box's size when given (NaN for none); the picture is
// decoded at 1.2 x the height (100 pixels wide without one).
Item {
    id: root

    property string url: ""
    property Component errorImage: null
    property Component loadingView: null
    property real fixedWidth: NaN
    property real fixedHeight: NaN
    property int alignment: Qt.AlignCenter
    property int fillMode: Image.PreserveAspectFit

    readonly property bool fetchable: NetworkImages.isFetchable(url)
    readonly property int decodeWidth: NetworkImages.decodeWidth(fixedHeight)
    readonly property int status: fetchable ? picture.status : Image.Error
    readonly property bool failed: status === Image.Error

    implicitWidth: !isNaN(fixedWidth) ? fixedWidth : picture.status === Image.Ready ? picture.implicitWidth : 0
    implicitHeight: !isNaN(fixedHeight) ? fixedHeight : picture.status === Image.Ready ? picture.implicitHeight : 0

    // The picture could not be shown (it failed after the view was made).
    signal loadFailed()

    onFailedChanged: if (failed) loadFailed()

    Image {
        id: picture
        anchors.fill: parent
        source: root.fetchable ? root.url : ""
        asynchronous: true
        cache: true
        smooth: false
        sourceSize.width: root.decodeWidth
        fillMode: root.fillMode
        horizontalAlignment: (root.alignment & Qt.AlignLeft) ? Image.AlignLeft : (root.alignment & Qt.AlignRight) ? Image.AlignRight : Image.AlignHCenter
        verticalAlignment: (root.alignment & Qt.AlignTop) ? Image.AlignTop : (root.alignment & Qt.AlignBottom) ? Image.AlignBottom : Image.AlignVCenter
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1] } }
    }

    Loader {
        anchors.fill: parent
        active: root.loadingView !== null && (opacity > 0 || root.status === Image.Loading)
        sourceComponent: root.loadingView
        opacity: root.status === Image.Loading ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
    }

    Loader {
        anchors.fill: parent
        active: root.failed && root.errorImage !== null
        sourceComponent: root.errorImage
    }
}
