import QtQuick
import Tarnovelle.Views

// Text fields as the sign-in form and the search panels use them.
Item {
    Column {
        x: 60; y: 40; spacing: 24; width: 600
        TextInputField { objectName: "username"; width: parent.width; label: "Username"; hint: "Username"; highlighted: true; initialText: "viewer" }
        TextInputField { objectName: "password"; width: parent.width; label: "Password"; hint: "Password"; masked: true; initialText: "secret" }
        TextInputField { objectName: "search"; width: parent.width; hint: "Search"; icon: Icons.material(0xE567) }
    }
}
