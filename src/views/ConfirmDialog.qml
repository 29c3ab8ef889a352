import QtQuick
import Tarnovelle.Views

// The app-wide message box and question: title, message and one or two buttons. Every word of
// the title and the message is drawn: they wrap, and the box grows with them up to the window;
// a title and message taller than that scroll together (Up and Down, or the wheel) above the
// buttons, which always show whole, at every text size and in the smallest window.
FocusPanel {
    id: panel

    shown: ConfirmDialogController.shown
    centred: true

    content: Component {
        Column {
            id: box

            readonly property real lineWidth: panel.width - 40
            // What the title and the message may take of the window once the gap and the
            // buttons have theirs.
            readonly property real textRoom: Math.max(0, panel.height - Theme.scaled(29.63) - buttonGap.height - buttons.height)

            Flickable {
                id: textView
                objectName: "confirmDialogTextView"
                anchors.horizontalCenter: parent.horizontalCenter
                width: texts.width
                height: Math.min(texts.height, box.textRoom)
                contentWidth: width
                contentHeight: texts.height
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: texts
                    width: Math.max(titleText.width, messageText.width)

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
                        // Bounded only so that a runaway text cannot lay out without end.
                        maxLines: 200
                        lineAlignment: Text.AlignHCenter
                        alignment: Qt.AlignCenter
                    }
                    Item {
                        id: titleGap
                        visible: ConfirmDialogController.hasTitle
                        width: Theme.hairline
                        height: visible ? Theme.scaled(10) : 0
                    }
                    AppText {
                        id: messageText
                        objectName: "confirmDialogMessage"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, box.lineWidth)
                        height: implicitHeight
                        text: ConfirmDialogController.message
                        size: 20
                        maxLines: 200
                        lineAlignment: Text.AlignHCenter
                        alignment: Qt.AlignCenter
                    }
                }

                Connections {
                    target: ConfirmDialogController
                    function onScrollRequested(lines) {
                        const step = messageText.pixelSize * 1.5 * lines;
                        textView.contentY = Math.max(0, Math.min(textView.contentHeight - textView.height,
                                                                 textView.contentY + step));
                    }
                    function onTitleChanged() { textView.contentY = 0 }
                    function onMessageChanged() { textView.contentY = 0 }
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

                // Two buttons share what a narrow window leaves them rather than reach past it.
                readonly property real buttonWidth: Math.min(Theme.scaled(300),
                    ConfirmDialogController.hasConfirm ? (box.lineWidth - Theme.scaled(10)) / 2 : box.lineWidth)

                FocusTextButton {
                    objectName: "confirmDialogConfirmButton"
                    visible: ConfirmDialogController.hasConfirm
                    label: ConfirmDialogController.confirmLabel
                    width: buttons.buttonWidth
                    highlighted: ConfirmDialogController.selectedButton === 0
                    onTapped: ConfirmDialogController.tapConfirm()
                }
                Item {
                    visible: ConfirmDialogController.hasConfirm
                    width: Theme.scaled(10)
                    height: Theme.hairline
                }
                FocusTextButton {
                    objectName: "confirmDialogDismissButton"
                    visible: ConfirmDialogController.hasDismiss
                    label: ConfirmDialogController.dismissLabel
                    width: buttons.buttonWidth
                    highlighted: ConfirmDialogController.selectedButton === (ConfirmDialogController.hasConfirm ? 1 : 0)
                    onTapped: ConfirmDialogController.tapDismiss()
                }
            }
        }
    }
}
