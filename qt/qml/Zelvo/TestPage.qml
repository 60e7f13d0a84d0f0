import QtQuick
import QtQuick.Layouts

// Service page for the keypad and the microcontroller link: one indicator a key beside
// the keys, the serial traffic (sent in red, received in green) and the last offset
// line. Never turned with the scene.
Rectangle {
    id: testPage

    // Gap between the key cells, the same as the button strip's so that each indicator
    // lies level with its key.
    property real gapHeight: 25
    readonly property alias offsetText: zelvoOffset.text
    // The area between the traffic and the indicators, where the event log is shown.
    readonly property alias eventLogArea: eventLogArea

    function toggle(button) {
        if (button >= 0 && button <= 4)
            _indicators[button].toggle = !_indicators[button].toggle
    }

    function refresh(text, offset) {
        picDebug.updateLines(text)
        zelvoOffset.text = offset
    }

    property var _indicators: []

    anchors.fill: parent
    color: "black"
    visible: false

    Text {
        id: zelvoOffset

        objectName: "zelvoOffset"
        anchors.top: parent.top
        anchors.right: parent.right
        width: 100
        height: 10
        // The line is the microcontroller's: shown as it came, never as markup.
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignTop
        color: "white"
        font.pixelSize: 12
    }

    ColumnLayout {
        id: testLayout

        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 50
        spacing: 0

        Item { Layout.fillWidth: true; Layout.preferredHeight: 20 }
        Indicator { index: 0 }
        Item { Layout.fillWidth: true; Layout.preferredHeight: testPage.gapHeight }
        Indicator { index: 1 }
        Item { Layout.fillWidth: true; Layout.preferredHeight: testPage.gapHeight }
        Indicator { index: 2 }
        Item { Layout.fillWidth: true; Layout.preferredHeight: testPage.gapHeight }
        Indicator { index: 3 }
        Item { Layout.fillWidth: true; Layout.preferredHeight: testPage.gapHeight }
        Indicator { index: 4 }
        Item { Layout.fillWidth: true; Layout.preferredHeight: 10 }
    }

    Item {
        id: picMessages

        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 80

        Text {
            id: picDebug

            objectName: "picDebug"

            function escaped(line) {
                return line.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                    .replace(/"/g, "&quot;").replace(/'/g, "&#39;")
            }

            // Each line in the colour of the nearest tagged line above it; untagged lines
            // are indented. The lines come from the link and are escaped: they are text.
            function updateLines(raw) {
                let lines = raw.split("\n")
                if (lines.length > 100)
                    lines = lines.slice(lines.length - 100)
                let markup = ""
                let green = false
                for (const line of lines) {
                    const shown = escaped(line)
                    if (line.startsWith("[TX]")) {
                        markup += "<font color='red'>" + shown + "</font><br>"
                        green = false
                    } else if (line.startsWith("[RX]")) {
                        markup += "<font color='green'>" + shown + "</font><br>"
                        green = true
                    } else {
                        markup += "<font color='" + (green ? "green" : "red")
                                + "'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + shown + "</font><br>"
                    }
                }
                text = markup
            }

            anchors.fill: parent
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignBottom
            color: "white"
            font.pixelSize: 8
        }
    }

    EventLog {
        id: eventLogArea

        objectName: "eventLogArea"
        anchors.left: picMessages.right
        anchors.right: testLayout.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // The page is black whatever the theme.
        textColour: "white"
    }

    component Indicator: Item {
        id: indicatorCell

        required property int index

        Layout.fillWidth: true
        Layout.fillHeight: true

        Rectangle {
            id: indicator

            objectName: "test" + (indicatorCell.index + 1)

            property bool toggle: false

            anchors.centerIn: parent
            height: Math.min(parent.height, parent.width)
            width: height
            radius: height
            color: toggle ? "red" : "transparent"
            border.width: 3
            border.color: toggle ? "red" : "white"

            Component.onCompleted: testPage._indicators[indicatorCell.index] = indicator
        }
    }
}
