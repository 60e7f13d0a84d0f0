import QtQuick

// The alarm: "ALARM", the channel's title and live value, and which key silences and
// which ignores it. The value cell takes the channel's values through the window's
// channel map, like a page cell.
Rectangle {
    id: dialogAlarm

    property string title: ""
    property int channel: -1
    property bool portrait: (backend.orientation & 0b0101) !== 0
    // The window's channel -> items map.
    property var cellMap: ({})
    property font menuFont

    readonly property real _sceneHeight: parent ? parent.height : 0
    readonly property real _m: width / 20

    visible: false
    anchors.fill: parent
    anchors.topMargin: _sceneHeight / 10
    anchors.bottomMargin: _sceneHeight / 10
    anchors.leftMargin: portrait ? _sceneHeight / 20 : _sceneHeight / 10
    anchors.rightMargin: portrait ? _sceneHeight / 20 : _sceneHeight / 10
    border.width: 4
    border.color: Style.secondaryColour
    radius: 5
    color: Style.backgroundColour

    // A new alarm: its title replaces the heading, also after a title update of the
    // channel has written the heading directly.
    function announce(alarmTitle, alarmChannel) {
        title = alarmTitle
        alarmData.heading = alarmTitle
        channel = alarmChannel
    }

    onVisibleChanged: {
        if (!visible)
            channel = -1
    }

    // Moves the value cell to the list of the new channel. Until that channel's first
    // value it looks stale: the text it holds belongs to the channel it watched before.
    onChannelChanged: {
        const previous = alarmData.channels[0]
        const items = cellMap[previous]
        if (items) {
            const at = items.indexOf(alarmData)
            if (at >= 0)
                items.splice(at, 1)
        }
        if (!cellMap[channel])
            cellMap[channel] = []
        cellMap[channel].push(alarmData)
        alarmData.channels = [channel]
        alarmData.timedout = true
    }

    component DialogText: Text {
        color: Style.textColour
        font.family: dialogAlarm.menuFont.family
        font.weight: dialogAlarm.menuFont.weight
        font.styleName: dialogAlarm.menuFont.styleName
        font.pointSize: 1000
        fontSizeMode: Text.Fit
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }

    component KeyBox: Rectangle {
        property alias icon: iconText.text
        property alias word: wordText.text
        property real wordPadding: 0

        border.width: 2
        border.color: Style.secondaryColour
        radius: 5
        color: Style.backgroundColour

        DialogText {
            id: iconText

            objectName: "icon"
            x: 5
            y: 5
            width: parent.height
            height: parent.height - 10
        }

        DialogText {
            id: wordText

            objectName: "word"
            x: parent.height + 10
            width: parent.width - x - 5
            height: parent.height
            wrapMode: Text.NoWrap
            leftPadding: parent.wordPadding
            rightPadding: parent.wordPadding
        }
    }

    DialogText {
        id: alarmTitle

        objectName: "alarmTitle"
        x: 0
        y: 0
        width: dialogAlarm.width
        height: dialogAlarm.height / 5
        text: "ALARM"
        wrapMode: Text.NoWrap
    }

    CellText {
        id: alarmData

        objectName: "alarmData"
        x: 5
        y: dialogAlarm.height / 5 + 10
        width: dialogAlarm.width - 10
        height: 2 * dialogAlarm.height / 5
        heading: ""
        headingAlignment: Text.AlignHCenter
        textRatio: 4
    }

    KeyBox {
        id: silenceBox

        objectName: "silenceBox"
        x: dialogAlarm._m
        y: alarmData.y + alarmData.height + dialogAlarm._m
        width: dialogAlarm.portrait ? dialogAlarm.width - 2 * dialogAlarm._m
                                    : dialogAlarm.width / 2 - 1.5 * dialogAlarm._m
        height: dialogAlarm.portrait ? dialogAlarm.height / 5 - 1.5 * dialogAlarm._m
                                     : 2 * dialogAlarm.height / 5 - 2 * dialogAlarm._m
        icon: "\ue015"
        word: "SILENCE"
    }

    KeyBox {
        id: ignoreBox

        objectName: "ignoreBox"
        x: dialogAlarm.portrait ? dialogAlarm._m : dialogAlarm.width / 2 + dialogAlarm._m / 2
        y: dialogAlarm.portrait ? silenceBox.y + silenceBox.height + dialogAlarm._m / 2 : silenceBox.y
        width: silenceBox.width
        height: silenceBox.height
        icon: "\ue012"
        word: "IGNORE"
        // "IGNORE" in twelve fourteenths of its box, the share six of the seven letters
        // of "SILENCE" take, so that both words come out at about the same size.
        wordPadding: (width - height - 15) / 14
    }
}
