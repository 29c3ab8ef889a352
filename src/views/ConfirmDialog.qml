import QtQuick
import Tarnovelle.Views

// The app-wide message box and question: title, message and one or two buttons.
FocusPanel {
    id: panel

    shown: ConfirmDialogController.shown
    centred: true

    content: Component {
        Column {
            readonly property real lineWidth: panel.width - 40

            AppText {
                visible: ConfirmDialogController.hasTitle
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.lineWidth)
                text: ConfirmDialogController.title
                size: 24
                bold: true
                maxLines: 1
                alignment: Qt.AlignCenter
            }
            Item {
                visible: ConfirmDialogController.hasTitle
                width: Theme.hairline
                height: Theme.scaled(10)
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.lineWidth)
                text: ConfirmDialogController.message
                size: 20
                maxLines: 1
                alignment: Qt.AlignCenter
            }
            Item {
                width: Theme.hairline
                height: Theme.scaled(30)
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter

                FocusTextButton {
                    visible: ConfirmDialogController.hasConfirm
                    label: ConfirmDialogController.confirmLabel
                    designWidth: 300
                    highlighted: ConfirmDialogController.selectedButton === 0
                    onTapped: ConfirmDialogController.tapConfirm()
                }
                Item {
                    visible: ConfirmDialogController.hasConfirm
                    width: Theme.scaled(10)
                    height: Theme.hairline
                }
                FocusTextButton {
                    visible: ConfirmDialogController.hasDismiss
                    label: ConfirmDialogController.dismissLabel
                    designWidth: 300
                    highlighted: ConfirmDialogController.selectedButton === (ConfirmDialogController.hasConfirm ? 1 : 0)
                    onTapped: ConfirmDialogController.tapDismiss()
                }
            }
        }
    }
}
