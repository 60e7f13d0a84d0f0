import QtQuick
import Qt.labs.folderlistmodel
import Zelvo

// The tail of the current event log, following the file as the log writer adds to it:
// once a second while shown it picks the file (temp.log before any dated log, else the
// newest dated one), reads what was added since the last read and keeps the last
// maxLines lines. Keys 1 and 2 scroll it by a quarter of its height.
Item {
    id: eventLog

    // The folder listed; the program's home folder below it comes from the back end.
    property string folder: backend.eventLogFolder
    property string currentFile: ""
    // Characters of the file's decoded text already taken.
    property int fileOffset: 0
    property int maxLines: 1000
    property bool initialLoad: true
    // The lines shown, escaped: one log line a line, joined by LF.
    property string logText: ""
    property color textColour: Style.textColour
    readonly property alias logFolder: logFolder
    readonly property alias scrollArea: scrollArea

    readonly property real _maxY: Math.max(0, scrollArea.contentHeight - scrollArea.height)
    readonly property real _step: scrollArea.height * 0.25
    // Until a key or an append sets the position, the view keeps to the end.
    property bool _positioned: false
    readonly property string _folderUrl: folder.endsWith("/") ? folder : folder + "/"

    function resetLog() {
        fileOffset = 0
        initialLoad = true
        logText = ""
        _setY(0)
    }

    function appendLog(text) {
        if (text.length === 0)
            return
        let added = text.split("\u0000").join("").split("\r\n").join("\n")
        added = added.split("&").join("&amp;").split("<").join("&lt;").split(">").join("&gt;")
        const atEnd = scrollArea.contentY >= _maxY - 5
        let lines = (logText + added).split("\n")
        if (lines.length > maxLines)
            lines = lines.slice(lines.length - maxLines)
        logText = lines.join("\n")
        if (initialLoad || atEnd)
            Qt.callLater(_toEnd)
        initialLoad = false
    }

    // The file to show: temp.log wins, else the greatest date among the dated logs.
    function chooseFile() {
        let best = ""
        let bestKey = ""
        for (let i = 0; i < logFolder.count; ++i) {
            const name = logFolder.get(i, "fileName")
            if (name === "temp.log")
                return name
            const match = /^event_log_(\d{4})_(\d{2})_(\d{2})\.log$/.exec(name)
            if (!match)
                continue
            const key = match[1] + match[2] + match[3]
            if (key > bestKey) {
                bestKey = key
                best = name
            }
        }
        return best
    }

    function tick() {
        const name = chooseFile()
        if (name === "") {
            logText = "No valid log files found"
            return
        }
        const url = _folderUrl + name
        if (url !== currentFile) {
            currentFile = url
            resetLog()
        }
        _read(url)
    }

    function scrollUp() {
        _setY(Math.max(0, scrollArea.contentY - _step))
    }

    function scrollDown() {
        _setY(Math.min(_maxY, scrollArea.contentY + _step))
    }

    function _setY(y) {
        _positioned = true
        scrollArea.contentY = y
    }

    function _toEnd() {
        _setY(_maxY)
    }

    function _read(url) {
        const request = new XMLHttpRequest()
        request.onreadystatechange = function () {
            if (request.readyState !== XMLHttpRequest.DONE)
                return
            // A reply to a file that is no longer shown changes nothing.
            if (url !== currentFile)
                return
            const status = request.status
            if (status !== 200 && status !== 206 && status !== 0) {
                logText = "Failed to read file"
                return
            }
            let text = request.responseText || ""
            if (status !== 206 && fileOffset > 0) {
                // A whole file: what was taken before is dropped, unless the file shrank.
                if (text.length >= fileOffset)
                    text = text.substring(fileOffset)
                else
                    resetLog()
            }
            if (text.length > 0) {
                fileOffset += text.length
                appendLog(text)
            }
        }
        request.open("GET", url)
        if (fileOffset > 0)
            request.setRequestHeader("Range", "bytes=" + fileOffset + "-")
        request.send()
    }

    clip: true

    on_MaxYChanged: {
        if (!_positioned)
            scrollArea.contentY = _maxY
    }

    FolderListModel {
        id: logFolder

        folder: eventLog._folderUrl
        nameFilters: ["event_log_*_*_*.log", "temp.log"]
        showDirs: false
        showDotAndDotDot: false
    }

    Timer {
        id: pollTimer

        objectName: "pollTimer"
        interval: 1000
        repeat: true
        running: eventLog.visible
        onTriggered: eventLog.tick()
    }

    Flickable {
        id: scrollArea

        objectName: "scrollArea"
        anchors.fill: parent
        clip: true
        interactive: false
        contentWidth: width
        contentHeight: logView.paintedHeight

        Text {
            id: logView

            objectName: "logView"
            width: scrollArea.width
            // The escapes resolve in the markup; each log line stays a line of its own.
            text: eventLog.logText.split("\n").join("<br>")
            textFormat: Text.StyledText
            color: eventLog.textColour
            font.pixelSize: 16
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
        }
    }

    Connections {
        target: backend

        function onButtonPress(button) {
            if (!eventLog.visible)
                return
            if (button === 1)
                eventLog.scrollUp()
            else if (button === 2)
                eventLog.scrollDown()
        }
    }
}
