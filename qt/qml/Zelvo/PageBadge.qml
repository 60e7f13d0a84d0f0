import QtQuick

// Names the page now on screen (counted from 1, or "MOB") for 1.5 s after a change.
Rectangle {
    id: pageBadge

    readonly property alias pageNumberTimer: pageNumberTimer
    // The window's portrait test. In portrait the scene's bottom edge lies under the
    // button strip, which is drawn above the scene, so the badge keeps its margin from
    // the strip's column instead, as the warning banner and the popup layer do.
    property bool portrait: false

    function restart() {
        pageNumberTimer.restart()
    }

    anchors.bottom: parent.bottom
    anchors.left: parent.left
    anchors.margins: 10
    anchors.bottomMargin: portrait ? 10 + Style.buttonWidth : 10
    visible: pageNumberTimer.running
    width: Math.max(60, pageNumber.width + 10)
    height: 60
    radius: 8
    border.width: 3
    border.color: Style.secondaryColour
    color: Style.backgroundColour

    Text {
        id: pageNumber

        objectName: "pageNumber"
        anchors.centerIn: parent
        text: backend.MOB && backend.MOB_Show ? "MOB" : String(backend.currentPage + 1)
        textFormat: Text.PlainText
        color: Style.textColour
        font.pointSize: 30
    }

    Timer {
        id: pageNumberTimer

        interval: 1500
        running: false
        repeat: false
    }
}
