import QtQuick
import Tarnovelle.Views

// The one text entry of the player, and the only view that takes the keyboard focus, while
// the viewer types. It handles Return itself (submit); arrows it does not use reach the page's
// key navigation. The owner hears the text 400 ms after the viewer paused typing (`edited`),
// unless it sets `reportsChanges` to false; `submitted` on Return, `tapped` on a tap.
Item {
    id: root

    property bool highlighted: false
    property string hint: ""
    property bool active: false
    property bool reportsChanges: true
    property string label: ""
    property int inputAction: Qt.EnterKeyDone
    property string initialText: ""
    property var icon: null
    property bool masked: false

    readonly property alias fieldState: fieldState
    readonly property alias text: fieldState.text
    readonly property alias hasFocus: input.activeFocus
    readonly property bool focusLook: highlighted || input.activeFocus

    signal edited(string text)
    signal submitted()
    signal tapped()

    implicitWidth: Theme.scaled(296.296)
    implicitHeight: column.implicitHeight

    TextInputFieldState {
        id: fieldState
        reportsChanges: root.reportsChanges
        onChanged: text => root.edited(text)
        onSubmitted: root.submitted()
        onTapped: root.tapped()
    }

    Column {
        id: column
        width: parent.width
        spacing: 0

        AppText {
            visible: root.label.length > 0
            width: parent.width
            text: root.label
            size: 19
            alignment: Qt.AlignLeft | Qt.AlignVCenter
            colour: root.highlighted ? "white" : Qt.rgba(1, 1, 1, 138 / 255)
        }
        Item { visible: root.label.length > 0; width: 1; height: Theme.scaled(4) }

        Rectangle {
            id: box
            width: parent.width
            height: Theme.scaled(45)
            radius: Theme.scaled(5)
            color: "transparent"
            border.width: Theme.scaled(1)
            border.color: input.activeFocus || root.highlighted ? "white" : Qt.rgba(1, 1, 1, 138 / 255)

            AppIcon {
                id: prefix
                visible: root.icon !== null
                x: Theme.scaled(10)
                anchors.verticalCenter: parent.verticalCenter
                glyph: root.icon
                size: Theme.scaled(20)
                colour: Qt.rgba(1, 1, 1, 179 / 255)
            }

            TextInput {
                id: input
                anchors.left: root.icon !== null ? prefix.right : parent.left
                anchors.leftMargin: root.icon !== null ? Theme.spacingMedium + Theme.spacingLarge : Theme.spacingLarge
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingLarge
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                selectByMouse: true
                clip: true
                echoMode: root.masked ? TextInput.Password : TextInput.Normal
                passwordCharacter: "\u2022"
                font.pointSize: Theme.pointSize(Theme.textTheme.titleMedium.pixelSize)
                font.letterSpacing: Theme.textTheme.titleMedium.letterSpacing
                EnterKey.type: root.inputAction
                onTextEdited: fieldState.edit(text)
                onAccepted: fieldState.submit()
                // The field takes its action key itself: passed on, the press would also reach
                // the page's key navigation, whose select would then act on what the submit
                // moved to.
                Keys.onReturnPressed: event => { fieldState.submit(); event.accepted = true }
                Keys.onEnterPressed: event => { fieldState.submit(); event.accepted = true }

                // The text input takes the press itself; this handler still sees the tap.
                TapHandler {
                    onTapped: fieldState.tap()
                }

                Text {
                    anchors.fill: parent
                    visible: input.text.length === 0
                    text: root.hint
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.5)
                    font: input.font
                    verticalAlignment: Text.AlignVCenter
                }
            }

            TapHandler {
                onTapped: { input.forceActiveFocus(); fieldState.tap() }
            }
        }
    }

    onActiveChanged: {
        if (active && !input.activeFocus) input.forceActiveFocus()
        if (!active && input.activeFocus) input.focus = false
        if (active) Qt.callLater(fieldState.beginTextEntry) // qmllint disable type
    }

    Component.onCompleted: Qt.callLater(root.firstFrame) // qmllint disable type

    function firstFrame() {
        if (highlighted) { input.forceActiveFocus(); fieldState.beginTextEntry() }
        if (initialText.length > 0) { fieldState.setInitialText(initialText); input.text = initialText; input.cursorPosition = initialText.length }
    }
}
