import QtQuick
import QtTest
import Zelvo

// Every cell kind on a page with the real back end: graph history asked for and routed
// by span, the graph presets, and colour rules fed by the page's values.
TestCase {
    id: testCase

    property var window: null

    name: "CellKinds"
    when: windowShown

    function init() {
        harness.reset()
        requests.clear()
        window = createTemporaryObject(mainComponent, null)
        verify(window)
    }

    function cells() {
        const out = []
        const children = findChild(window.contentItem, "gridMain").children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].delegateType !== undefined && children[i].visible)
                out[children[i].cellIndex] = children[i]
        }
        return out
    }

    function showPage(layout, channels, types) {
        harness.showPage(0, layout, channels, types)
        const count = layout.split(",").length
        tryVerify(() => window.gridModelCount === count && cells().filter(c => c).length === count)
        return cells()
    }

    function test_eachKindHasItsView() {
        const shown = showPage("0 0 6 6,6 0 6 6,0 6 6 6,6 6 6 6", [1, 2, 3, 4],
                               [Backend.TEXT, Backend.ANALOGUE, Backend.GRAPH, Backend.BAR])
        verify(shown[0] instanceof CellText)
        verify(shown[1] instanceof CellAnalogue)
        verify(shown[2] instanceof CellGraph)
        verify(shown[3] instanceof CellBar)
        tryVerify(() => shown[1].animate && shown[3].animate)
        harness.sendValue(2, "45", 45)
        harness.sendValue(4, "50", 50)
        compare(findChild(shown[1], "dataLabel").text, "45")
        compare(findChild(shown[3], "dataLabel").text, "50")
        tryCompare(shown[1], "dataAngleOuter", 45 * 16, harness.scaledMs(1500))
    }

    function test_graphAsksForHistoryWhenBuilt() {
        const shown = showPage("0 0 12 6,0 6 12 6", [7, 7], [Backend.GRAPH, Backend.GRAPH])
        verify(requests.signalArguments.some(a => a[0] === 0))
        verify(requests.signalArguments.some(a => a[0] === 1))
        // Both spans are 5 minutes; another span is passed over.
        backend.dataForGraph(7, 300, [{ x: 0, y: 2 }, { x: 400, y: NaN }, { x: 800, y: 4 }])
        compare(historyValues(shown[0]), [2, 4])
        compare(historyValues(shown[1]), [2, 4])
        backend.dataForGraph(7, 900, [{ x: 0, y: 5 }])
        compare(historyValues(shown[0]), [2, 4])
    }

    // The values of a graph cell's trace, oldest first, gaps left out.
    function historyValues(cell) {
        return harness.graphTrace(findChild(cell, "graph")).filter(p => !isNaN(p.y)).map(p => p.y)
    }

    function test_graphResizedAlongItsAxisAsksAgain() {
        const shown = showPage("0 0 12 12", [193], [Backend.GRAPH])
        const graph = findChild(shown[0], "graph")
        requests.clear()
        shown[0].height = 300
        compare(requests.count, 0)
        shown[0].width = 500
        compare(requests.count, 1)
        compare(requests.signalArguments[0][0], 0)
    }

    function test_graphPresets_data() {
        return [
            { tag: "rudder vertical, fixed", channel: 11, vertical: true, max: 45, min: -45, resizable: false, draw: 0 },
            { tag: "trim level, fixed", channel: 155, vertical: false, max: 45, min: -45, resizable: false, draw: 0 },
            { tag: "depth filled", channel: 193, vertical: false, max: 50, min: 0, resizable: true, draw: 1 },
            { tag: "any other", channel: 40, vertical: false, max: 0, min: 0, resizable: true, draw: 0 }
        ]
    }

    function test_graphPresets(row) {
        const shown = showPage("0 0 12 12", [row.channel], [Backend.GRAPH])
        const graph = findChild(shown[0], "graph")
        compare([graph.vertical, graph.max, graph.min, graph.resizable, graph.drawMode],
                [row.vertical, row.max, row.min, row.resizable, row.draw])
    }

    function test_graphCaptions() {
        const shown = showPage("0 0 12 12", [40], [Backend.GRAPH])
        const graph = findChild(shown[0], "graph")
        harness.sendValue(40, "12.5", 12.5)
        harness.sendValue(40, "----", 0)
        // The next step of the graph holds the one value with digits.
        tryVerify(() => historyValues(shown[0]).length === 1, 5000)
        compare(historyValues(shown[0]), [12.5])
        compare(findChild(shown[0], "textValue").text, "----")
        compare(findChild(shown[0], "dataLabel").text, "")
        compare(findChild(shown[0], "periodCaption").text, "5 min")
        shown[0].graphPeriod = 1000
        compare(findChild(shown[0], "periodCaption").text, "error")
    }

    // Graphs of both directions, with wide captions and the widest labels they draw.
    readonly property var graphKinds: [
        { channel: 81, text: "-34.0", value: -34 }, // upright: 180, 90, 0
        { channel: 135, text: "1013.0", value: 1013 }, // level: four-digit labels
        { channel: 73, text: "291.7", value: 291.7 }, // upright: "360 0"
        { channel: 193, text: "117.5", value: 117.5 } // level, filled, grown to 150
    ]

    function test_graphLabelsClearOfCaptions_data() {
        const rows = []
        for (const portrait of [false, true]) {
            for (const layout of harness.pageLayouts(portrait)) {
                rows.push({ tag: (portrait ? "portrait " : "landscape ") + layout,
                            portrait: portrait, layout: layout })
            }
        }
        return rows
    }

    // Every ready-made layout in both orientations, each cell a graph of every kind in
    // turn: the labels, where either board's painter draws them, keep clear of the value
    // and span captions drawn over the graph.
    function test_graphLabelsClearOfCaptions(row) {
        harness.write("orientation", row.portrait ? Qt.PortraitOrientation : Qt.LandscapeOrientation)
        const count = row.layout.split(",").length
        const crosses = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width
                          && a.y < b.y + b.height && b.y < a.y + a.height
        const history = value => Array.from({ length: 800 }, (_, x) => ({ x: x, y: value + 5 * Math.sin(x / 40) }))
        for (let turn = 0; turn < graphKinds.length; ++turn) {
            const kinds = Array.from({ length: count }, (_, i) => graphKinds[(i + turn) % graphKinds.length])
            showPage(row.layout, kinds.map(k => k.channel), kinds.map(() => Backend.GRAPH))
            // The cells of the last turn are given their new channels.
            tryVerify(() => cells().every((cell, i) => cell.channel === kinds[i].channel))
            const shown = cells()
            // The widest span caption.
            for (const cell of shown)
                cell.graphPeriod = 86400
            for (const kind of graphKinds) {
                backend.dataForGraph(kind.channel, 86400, history(kind.value))
                harness.sendValue(kind.channel, kind.text, kind.value)
            }
            for (let i = 0; i < count; ++i) {
                const graph = findChild(shown[i], "graph")
                const captions = ["textValue", "periodCaption"].map(name => {
                    const caption = findChild(shown[i], name)
                    // A caption's box is its text's, whichever way its graph turned.
                    compare(Qt.size(caption.width, caption.height),
                            Qt.size(caption.implicitWidth, caption.implicitHeight), name)
                    return caption.mapToItem(graph, 0, 0, caption.width, caption.height)
                })
                for (const framebuffer of [false, true]) {
                    const boxes = harness.graphLabelBoxes(graph, framebuffer)
                    const where = `cell ${i}, ${graph.width}x${graph.height}, channel `
                                + `${kinds[i].channel}, ${framebuffer ? "framebuffer" : "image"}`
                    verify(boxes.length > 0, `${where}: no label left`)
                    for (const box of boxes) {
                        verify(box.x >= 0 && box.y >= 0 && box.x + box.width <= graph.width
                               && box.y + box.height <= graph.height, `${where}: label ${box} off the graph`)
                        for (const caption of captions)
                            verify(!crosses(box, caption), `${where}: label ${box} crosses caption ${caption}`)
                    }
                }
            }
        }
    }

    // A rule on the page recolours its cell on values of its channel, whichever channel
    // the cell shows, and a rebuilt page starts from the configured colours.
    function test_rulesFollowThePageValues() {
        harness.showPageWithRule(0, "0 0 6 12,6 0 6 12", [1, 2], 0, 2, Backend.GREATER_THAN, 10, "#ff0000", "#000000")
        tryVerify(() => cells().filter(c => c).length === 2)
        const cell = cells()[0]
        const configured = cell.color
        harness.sendValue(1, "20", 20)
        compare(cell.color, configured)
        harness.sendValue(2, "20", 20)
        compare(cell.color, Qt.color("#ff0000"))
        harness.sendValue(2, "5", 5)
        compare(cell.color, configured)
    }

    // Colours written by a rule while the cell is selected stay when the selection ends.
    function test_selectionKeepsColoursWrittenMeanwhile() {
        harness.showPageWithRule(0, "0 0 6 12,6 0 6 12", [1, 2], 0, 1, Backend.GREATER_THAN, 10, "#ff0000", "#00ff00")
        tryVerify(() => cells().filter(c => c).length === 2)
        const cell = cells()[0]
        harness.write("cellIndex", 0)
        harness.write("state", "SELECT")
        tryCompare(cell, "state", "SELECTED")
        harness.sendValue(1, "20", 20)
        compare(findChild(cell, "cellHeadingText").color, Qt.color("#ff0000"))
        harness.write("state", "DATA")
        tryCompare(cell, "state", "STANDARD")
        compare(cell.color, Qt.color("#ff0000"))
        compare(findChild(cell, "cellHeadingText").color, Qt.color("#00ff00"))
    }

    SignalSpy {
        id: requests

        target: backend
        signalName: "requestNewGraph"
    }

    Component {
        id: mainComponent

        Main {}
    }
}
