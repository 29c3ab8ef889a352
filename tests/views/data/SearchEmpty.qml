import QtQuick
import Tarnovelle.Views

Item {
    SearchEmptyView { objectName: "empty"; anchors.centerIn: parent; width: parent.width; height: parent.height - 70 }
}
