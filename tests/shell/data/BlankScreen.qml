import QtQuick

// A screen view with nothing to show, for tests of the page stack itself.
Item {
    property QtObject state
}
