import QtQuick
import Tarnovelle.Views
import Tarnovelle.Shell

// Both sign-in screens: "/login" (a new playlist) and "/settings/login" (new credentials for
// one). The state decides everything; this draws the back button, the logo and the form.
Item {
    id: screen
    required property LoginFormState state

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + Theme.scaled(59.26))
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        Column {
            id: column
            visible: screen.state.formShown
            anchors.centerIn: parent
            width: form.width
            spacing: 0

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                height: Theme.scaled(30)
                fillMode: Image.PreserveAspectFit
                source: screen.state.logo
                asynchronous: true
            }
            Item { visible: screen.state.showWelcome; width: 1; height: Theme.scaled(10) }
            AppText {
                visible: screen.state.showWelcome
                width: parent.width
                text: "Welcome in Tarnovelle player"
                size: 30
                bold: true
                alignment: Qt.AlignHCenter | Qt.AlignVCenter
            }
            Item { width: 1; height: Theme.scaled(20) }

            Column {
                id: form
                width: Math.max(screen.width * 0.6, Theme.scaled(700))
                spacing: Theme.spacingLarge

                TextInputField {
                    objectName: "usernameField"
                    width: parent.width
                    label: "Username"
                    hint: "Username"
                    highlighted: screen.state.selectedRow === LoginFormState.Username
                    active: screen.state.selectedRow === LoginFormState.Username && screen.state.textEntryActive
                    inputAction: Qt.EnterKeyNext
                    initialText: screen.state.initialUsername
                    onTapped: screen.state.selectRow(LoginFormState.Username)
                    onEdited: text => screen.state.credentialsChanged(text, undefined)
                    onSubmitted: screen.state.fieldSubmitted(LoginFormState.Username)
                }
                TextInputField {
                    objectName: "passwordField"
                    width: parent.width
                    label: "Password"
                    hint: "Password"
                    masked: true
                    highlighted: screen.state.selectedRow === LoginFormState.Password
                    active: screen.state.selectedRow === LoginFormState.Password && screen.state.textEntryActive
                    inputAction: Qt.EnterKeyDone
                    initialText: screen.state.initialPassword
                    onTapped: screen.state.selectRow(LoginFormState.Password)
                    onEdited: text => screen.state.credentialsChanged(undefined, text)
                    onSubmitted: screen.state.fieldSubmitted(LoginFormState.Password)
                }
                FocusTextButton {
                    objectName: "signInButton"
                    width: parent.width
                    label: screen.state.buttonLabel
                    highlighted: screen.state.selectedRow === LoginFormState.Button
                    onTapped: screen.state.buttonTapped()
                }
            }
        }
    }

    FocusIconButton {
        objectName: "loginBackButton"
        visible: screen.state.showBackButton
        x: Theme.scaled(10)
        y: Theme.scaled(10)
        width: Theme.scaled(55)
        height: Theme.scaled(80)
        icon: Icons.material(0xE092)
        highlighted: screen.state.selectedRow === LoginFormState.BackButton
        onTapped: screen.state.closePage()
    }

    Component.onCompleted: Qt.callLater(screen.state.firstFrameDrawn) // qmllint disable type
}
