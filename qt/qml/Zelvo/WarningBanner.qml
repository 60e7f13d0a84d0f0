import QtQuick

// Flashes "Warning: " and the back end's warning title for 2 s when the warning comes
// up, and again every minute while it lasts.
Rectangle {
    id: systemWarning

    property string warningLabel: backend.warningTitle
    property font menuFont
    // The window's portrait test. In portrait the scene's bottom edge lies under the
    // button strip, which is drawn above the scene and shows in every menu, so the
    // banner sits one strip's width higher there to stay in sight.
    property bool portrait: false

    // A flash in progress is not extended.
    function flash() {
        visible = true
        flashOff.start()
    }

    visible: false
    anchors.bottom: parent.bottom
    anchors.bottomMargin: portrait ? Style.buttonWidth : 0
    anchors.left: parent.left
    width: 400
    height: 40
    color: "yellow"
    border.width: 4
    border.color: Style.contrastColour

    Text {
        objectName: "warningText"
        anchors.fill: parent
        text: "Warning: " + systemWarning.warningLabel
        textFormat: Text.PlainText
        color: "black"
        font.family: systemWarning.menuFont.family
        font.weight: systemWarning.menuFont.weight
        font.styleName: systemWarning.menuFont.styleName
        font.pointSize: 1000
        fontSizeMode: Text.Fit
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
    }

    Timer {
        id: flashTimer

        objectName: "flashTimer"
        interval: 60000
        repeat: true
        running: backend.warning
        onTriggered: systemWarning.flash()
    }

    Timer {
        id: flashOff

        objectName: "flashOff"
        interval: 2000
        repeat: false
        onTriggered: systemWarning.visible = false
    }
}
