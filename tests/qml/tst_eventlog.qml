import QtQuick
import QtTest
import Zelvo

// The event-log viewer over a log folder of the test's own: which file it shows, how it
// follows a growing file, what it keeps, and how the keys scroll it. Ticks are called
// directly instead of waiting out the one-second poll.
TestCase {
    id: testCase

    name: "EventLog"
    when: windowShown
    visible: true

    width: 800
    height: 480

    Component {
        id: logComponent

        EventLog {
            width: 600
            height: 400
            folder: harness.logFolderUrl()
        }
    }

    function lines(from, to) {
        let text = ""
        for (let i = from; i <= to; ++i)
            text += "line " + i + "\n"
        return text
    }

    // A viewer over the files given as {name: text}, its listing and first read done.
    function viewerOf(files, listed) {
        harness.clearLogs()
        const names = Object.keys(files)
        for (const name of names)
            verify(harness.writeLog(name, files[name]))
        const view = createTemporaryObject(logComponent, testCase)
        tryCompare(view.logFolder, "count", listed === undefined ? names.length : listed)
        return view
    }

    function tickAndWait(view, expectedText) {
        view.tick()
        tryVerify(() => view.logText.indexOf(expectedText) >= 0, 2000,
                  "log text holds " + expectedText)
    }

    function init() {
        harness.reset()
    }

    function test_choiceOfFile_data() {
        return [
            { tag: "temp.log beside dated logs", files: {
                "event_log_2024_05_01.log": "dated\n", "temp.log": "temporary\n" },
              shown: "temporary" },
            { tag: "newest dated log", files: {
                "event_log_2024_04_30.log": "april\n", "event_log_2024_05_01.log": "may\n" },
              shown: "may" },
            { tag: "malformed date ignored", files: {
                "event_log_2024_5_1.log": "malformed\n", "event_log_2023_12_31.log": "december\n" },
              shown: "december" },
        ]
    }

    function test_choiceOfFile(data) {
        const view = viewerOf(data.files)
        tickAndWait(view, data.shown)
        compare(view.logText, data.shown + "\n")
    }

    function test_noFileShowsTheMessage() {
        const view = viewerOf({ "internal.log": "not shown\n" }, 0)
        wait(100)
        view.tick()
        compare(view.logText, "No valid log files found")
        compare(view.currentFile, "")
    }

    function test_keepsTheLastThousandLines() {
        const view = viewerOf({ "temp.log": lines(1, 1200) })
        tickAndWait(view, "line 1200")
        const kept = view.logText.split("\n")
        compare(kept.length, 1000)
        // The file ends in a line feed: the last piece is empty.
        compare(kept[0], "line 202")
        compare(kept[998], "line 1200")
        compare(kept[999], "")
    }

    function test_markupReachesTheTextEscaped() {
        const view = viewerOf({ "temp.log": "a & b <i>c</i>\u0000\r\n" })
        tickAndWait(view, "&amp;")
        compare(view.logText, "a &amp; b &lt;i&gt;c&lt;/i&gt;\n")
        // Shown as written, not as italics.
        verify(findChild(view, "logView").text.indexOf("<i>") < 0)
    }

    function test_followsTheGrowingFileAtItsEnd() {
        const view = viewerOf({ "temp.log": lines(1, 60) })
        tickAndWait(view, "line 60")
        const scroll = view.scrollArea
        tryVerify(() => view._maxY > 0 && scroll.contentY === view._maxY)

        verify(harness.writeLog("temp.log", lines(61, 80), true))
        tickAndWait(view, "line 80")
        compare(view.fileOffset, (lines(1, 80)).length)
        tryVerify(() => scroll.contentY === view._maxY)
        compare(view.logText.split("\n").filter(l => l === "line 61").length, 1)

        // Scrolled up, the view stays while lines are added.
        view.scrollUp()
        const kept = scroll.contentY
        verify(kept < view._maxY - 5)
        verify(harness.writeLog("temp.log", lines(81, 90), true))
        tickAndWait(view, "line 90")
        wait(harness.scaledMs(50))
        compare(scroll.contentY, kept)
    }

    function test_shrunkFileStartsOver() {
        const view = viewerOf({ "temp.log": lines(1, 20) })
        tickAndWait(view, "line 20")
        verify(harness.writeLog("temp.log", "fresh start\n"))
        tickAndWait(view, "fresh start")
        compare(view.logText, "fresh start\n")
    }

    function test_keysScrollAQuarterAndStopAtTheEnds() {
        const view = viewerOf({ "temp.log": lines(1, 200) })
        tickAndWait(view, "line 200")
        const scroll = view.scrollArea
        tryVerify(() => scroll.contentY === view._maxY)
        const end = view._maxY

        backend.buttonPress(1)
        compare(scroll.contentY, end - view.height * 0.25)
        backend.buttonPress(2)
        backend.buttonPress(2)
        compare(scroll.contentY, end)
        for (let i = 0; i < 100; ++i)
            backend.buttonPress(1)
        compare(scroll.contentY, 0)
        backend.buttonPress(3)
        compare(scroll.contentY, 0)

        // Hidden: no key scrolls it, and the text stays.
        view.visible = false
        backend.buttonPress(2)
        compare(scroll.contentY, 0)
        view.visible = true
        verify(view.logText.indexOf("line 200") >= 0)
    }

    function test_pollsOnlyWhileShown() {
        const view = viewerOf({ "temp.log": "x\n" })
        const timer = findChild(view, "pollTimer")
        verify(timer.running)
        view.visible = false
        verify(!timer.running)
    }
}
