import QtQuick
import Tarnovelle.Views

// The app-wide message box and question: title, message and one or two buttons. Every word of
// the title and the message is drawn: they wrap, and the box grows with them up to the window;
// a message taller than that scrolls (Up and Down, or the wheel) between the title and the
// buttons, which always show.
FocusPanel {
    id: panel

    shown: ConfirmDialogController.shown
    centred: true

    content: Component {
        Column {
            id: box

            readonly property real lineWidth: panel.width - 40
            // What the message may take of the window once the title, the gaps and the buttons
            // have theirs.
            readonly property real messageRoom: Math.max(Theme.scaled(40),
                panel.height - Theme.scaled(29.63) - titleText.height - titleGap.height - buttonGap.height - buttons.height)

            AppText {
                id: titleText
                objectName: "confirmDialogTitle"
                visible: ConfirmDialogController.hasTitle
                height: visible ? implicitHeight : 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, box.lineWidth)
                text: ConfirmDialogController.title
                size: 24
                bold: true
                maxLines: 8
                lineAlignment: Text.AlignHCenter
                alignment: Qt.AlignCenter
            }
            Item {
                id: titleGap
                visible: ConfirmDialogController.hasTitle
                width: Theme.hairline
                height: visible ? Theme.scaled(10) : 0
            }
            Flickable {
                id: messageView
                objectName: "confirmDialogMessageView"
                anchors.horizontalCenter: parent.horizontalCenter
                width: messageText.width
                height: Math.min(messageText.height, box.messageRoom)
                contentWidth: width
                contentHeight: messageText.height
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                AppText {
                    id: messageText
                    objectName: "confirmDialogMessage"
                    width: Math.min(implicitWidth, box.lineWidth)
                    height: implicitHeight
                    text: ConfirmDialogController.message
                    size: 20
                    // Bounded only so that a runaway text cannot lay out without end.
                    maxLines: 200
                    lineAlignment: Text.AlignHCenter
                    alignment: Qt.AlignCenter
                }

                Connections {
                    target: ConfirmDialogController
                    function onScrollRequested(lines) {
                        const step = messageText.pixelSize * 1.5 * lines;
                        messageView.contentY = Math.max(0, Math.min(messageView.contentHeight - messageView.height,
                                                                    messageView.contentY + step));
                    }
                    function onMessageChanged() { messageView.contentY = 0 }
                }
            }
            Item {
                id: buttonGap
                width: Theme.hairline
                height: Theme.scaled(30)
            }
            Row {
                id: buttons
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
