import QtQuick
import QtTest
import Zelvo

// Pages built from the back end's cell maps, and values, titles and staleness routed
// to the cells of their channel.
TestCase {
    id: testCase

    readonly property string sixCells: "0 0 6 4,6 0 6 4,0 4 6 4,6 4 6 4,0 8 6 4,6 8 6 4"
    readonly property string fourCells: "0 0 6 6,6 0 6 6,0 6 6 6,6 6 6 6"
    property var window: null

    name: "PageGrid"
    when: windowShown

    function init() {
        harness.reset()
        window = createTemporaryObject(mainComponent, null)
        verify(window)
    }

    function grid() {
        return findChild(window.contentItem, "gridMain")
    }

    // The cell views that the grid holds, bound or not.
    function views() {
        const out = []
        const children = grid().children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].delegateType !== undefined)
                out.push(children[i])
        }
        return out
    }

    // The visible cell views of the shown page, by cell index.
    function cells() {
        const out = []
        for (const view of views()) {
            if (view.visible)
                out[view.cellIndex] = view
        }
        return out
    }

    // The channels that have items registered, in order.
    function channels() {
        return Object.keys(window.cellMap).sort((a, b) => Number(a) - Number(b))
    }

    function valueText(cell) {
        return findChild(cell, "dataLabel").text
    }

    function headingText(cell) {
        return findChild(cell, "cellHeadingText").text
    }

    function showPage(page, layout, channels, types) {
        harness.showPage(page, layout, channels, types || [])
        const count = layout.split(",").length
        tryVerify(() => grid().visible && window.gridModelCount === count
                  && cells().filter(c => c).length === count)
    }

    function test_nineCellsFromTheGridModel() {
        harness.showNineCells([1, 2, 3, 4, 5, 6, 7, 8, 9])
        tryCompare(window, "gridModelCount", 9)
        const shown = cells()
        compare(shown.length, 9)
        for (let i = 0; i < 9; ++i) {
            compare(shown[i].dataStruct.channel, i + 1)
            fuzzyCompare(shown[i].x, (i % 3) * 800 / 3, 0.01)
            compare(shown[i].y, Math.floor(i / 3) * 160)
            fuzzyCompare(shown[i].width, 800 / 3, 0.01)
            compare(shown[i].height, 160)
        }
        compare(channels(), ["1", "2", "3", "4", "5", "6", "7", "8", "9"])
    }

    function test_valuesReachOnlyTheCellsOfTheirChannel() {
        harness.showNineCells([1, 2, 2, 4, 5, 6, 7, 8, 9])
        tryCompare(window, "gridModelCount", 9)
        const shown = cells()
        harness.sendValue(2, "12.3", 12.3)
        compare(valueText(shown[1]), "12.3")
        compare(valueText(shown[2]), "12.3")
        compare(shown[2].dataStruct.dataVal, 12.3)
        for (const i of [0, 3, 4, 5, 6, 7, 8])
            verify(valueText(shown[i]) !== "12.3", "cell " + i)
        // Two cells of one channel are updated in the order they were bound.
        compare(window.cellMap[2], [shown[1], shown[2]])
    }

    function test_aCellWithoutUpdatesTurnsOff() {
        showPage(0, fourCells, [1, 2, 3, 4])
        const cell = cells()[0]
        compare(cell.staleInterval, 5000)
        harness.sendValue(1, "7.5", 7.5)
        compare(valueText(cell), "7.5")

        for (const c of cells())
            c.staleInterval = 150
        harness.sendValue(1, "7.6", 7.6)
        tryCompare(cell, "timedout", true, 2000)
        compare(valueText(cell), " OFF")
        compare(cell.dataString, "7.6")
        harness.sendValue(1, "7.7", 7.7)
        compare(valueText(cell), "7.7")
        verify(!cell.timedout)
    }

    // A new title changes the heading only: a dead channel must not look alive again.
    function test_aTitleUpdateKeepsAStaleCellOff() {
        showPage(0, fourCells, [1, 2, 3, 4])
        const cell = cells()[0]
        cell.staleInterval = 100
        harness.sendValue(1, "3.2", 3.2)
        tryCompare(cell, "timedout", true, 2000)
        harness.setTitle(1, "Boat speed|kt")
        compare(headingText(cell), "Boat speed|kt")
        compare(valueText(cell), " OFF")
        verify(cell.timedout)
    }

    function test_aPageChangeReplacesTheCells() {
        showPage(0, sixCells, [11, 12, 13, 14, 15, 16])
        harness.showPage(1, fourCells, [21, 22, 23, 24], [])
        harness.changePage(1)
        tryCompare(window, "gridModelCount", 4)

        const model = window.gridModel
        for (const row of [4, 5]) {
            compare(model.get(row).cellType, Backend.TEXT)
            compare(model.get(row).rowSpan, 0)
            compare(model.get(row).columnSpan, 0)
            compare(model.get(row).channelVal, -1)
        }
        compare(model.get(6).channelVal, 0)
        compare(channels(), ["21", "22", "23", "24"])
        const shown = cells()
        compare(shown.filter(c => c).length, 4)
        compare(shown[3].dataStruct.channel, 24)
        for (const view of views()) {
            if (view.cellIndex >= 4)
                verify(!view.visible)
        }
        tryCompare(backend, "currentPage", 1)

        harness.sendValue(15, "1.0", 1)
        for (const view of views())
            verify(view.dataString !== "1.0")
    }

    function test_aTypeChangeReplacesTheView() {
        const requests = createTemporaryObject(requestSpy, testCase)
        showPage(0, fourCells, [1, 2, 3, 4])
        const before = cells()[2]
        compare(before.delegateType, Backend.TEXT)

        harness.showPage(0, fourCells, [1, 2, 3, 4], [Backend.TEXT, Backend.TEXT, Backend.GRAPH])
        tryVerify(() => cells()[2] && cells()[2].delegateType === Backend.GRAPH)
        const after = cells()[2]
        verify(after !== before)
        compare(window.cellMap[3], [after])
        // Placing the graph sizes it, which asks too.
        verify(requests.count >= 1)
        verify(requests.signalArguments.every(a => a[0] === 2))
        harness.sendValue(3, "45", 45)
        compare(findChild(after, "textValue").text, "45")
    }

    function test_aCellWithoutChannelKeepsItsPageText() {
        showPage(0, fourCells, [1, -1, 3, 4])
        const cell = cells()[1]
        compare(window.cellMap[-1], [cell])
        compare(headingText(cell), "Select Channel")
        compare(cell.dataString, " OFF")
    }

    function test_onlyTheFirstNineMapsAreShown() {
        harness.showPage(0, "0 0 1 1,1 0 1 1,2 0 1 1,3 0 1 1,4 0 1 1,5 0 1 1,6 0 1 1,7 0 1 1,"
                         + "8 0 1 1,9 0 1 1", [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], [])
        tryCompare(window, "gridModelCount", 9)
        verify(!(10 in window.cellMap))
    }

    function test_anEmptyPageLeavesEveryViewUnbound() {
        showPage(0, fourCells, [1, 2, 3, 4])
        harness.showPage(0, "", [], [])
        tryCompare(window, "gridModelCount", 0)
        compare(channels(), [])
        for (const view of views())
            verify(!view.visible)
    }

    function test_theManOverboardPageReplacesTheViews() {
        showPage(0, fourCells, [1, 2, 3, 4])
        harness.showMOBPage(true, "0 0 12 12", [50])
        harness.write("MOB", true)
        tryVerify(() => window.currentModel === window.mobModel && cells().filter(c => c).length === 1)
        compare(channels(), ["50"])
        harness.sendValue(50, "N 50 12.3", 0)
        compare(valueText(cells()[0]), "N 50 12.3")

        harness.write("MOB", false)
        tryVerify(() => cells().filter(c => c).length === 4)
        compare(channels(), ["1", "2", "3", "4"])
    }

    function test_aDisabledManOverboardPageIsNotShown() {
        showPage(0, fourCells, [1, 2, 3, 4])
        harness.showMOBPage(false, "0 0 12 12", [50])
        harness.write("MOB", true)
        compare(window.currentModel, window.gridModel)
        compare(cells().filter(c => c).length, 4)
        compare(window.mobModelCount, 1)
    }

    // Pages changed faster than they are built (a bouncing page key, a burst of HTTP
    // requests, a switching channel): the rebuilds of one event-loop pass let go of the
    // views that the rebuild before them has just set up, and whatever those views had
    // put off to the pass's end must not run on them. The last page is shown, bound and
    // alive.
    // Each row: the cells of the page in between (kind) and of the page ended on (next).
    function test_pagesChangedFasterThanTheyAreBuilt_data() {
        return [
            { tag: "texts, then bars", kind: Backend.TEXT, next: Backend.BAR },
            { tag: "dials, then texts", kind: Backend.ANALOGUE, next: Backend.TEXT },
            { tag: "graphs, then texts", kind: Backend.GRAPH, next: Backend.TEXT },
            { tag: "bars, then texts", kind: Backend.BAR, next: Backend.TEXT }
        ]
    }

    function test_pagesChangedFasterThanTheyAreBuilt(data) {
        const all = kind => [kind, kind, kind, kind]
        harness.showPage(1, fourCells, [21, 22, 23, 24], all(data.kind))
        harness.showPage(2, fourCells, [31, 32, 33, 34], all(data.next))
        showPage(0, fourCells, [1, 2, 3, 4])

        // Each change queues a rebuild; the event loop runs them in one pass, and what the
        // views of the earlier ones put off in the next.
        for (const page of [1, 2, 0, 1, 2])
            harness.changePage(page)
        harness.runEventLoop(100)
        tryVerify(() => channels().join() === "31,32,33,34"
                  && cells().filter(c => c).length === 4)
        compare(backend.currentPage, 2)
        for (const cell of cells())
            compare(cell.delegateType, data.next)
        for (const view of views())
            compare(view.visible, view.dataStruct.channel >= 31, "channel " + view.dataStruct.channel)
        harness.sendValue(33, "12.5", 12.5)
        compare(cells()[2].dataString, "12.5")
        verify(!cells()[2].timedout)
    }

    Component {
        id: mainComponent

        Main {}
    }

    Component {
        id: requestSpy

        SignalSpy {
            target: backend
            signalName: "requestNewGraph"
        }
    }
}
