import QtQuick
import QtTest
import Zelvo

// The bar cell on its own: its layout by the cell's shape, the bar between its limits
// and the three marks.
TestCase {
    id: testCase

    name: "Bars"
    when: windowShown

    function makeBar(properties, text, value) {
        const bar = createTemporaryObject(barComponent, stage,
                                          Object.assign({ width: 300, height: 100, heading: "Engine",
                                                          colorOne: "#000000", colorTwo: "#0000ff",
                                                          colorThree: "#000000", color: "#ffffff" },
                                                        properties))
        bar.dataStruct.dataText = text === undefined ? "0" : text
        bar.dataStruct.dataVal = value || 0
        bar.setupBar()
        tryVerify(() => bar.animate)
        return bar
    }

    function send(bar, text, value) {
        bar.dataStruct.dataText = text
        bar.dataStruct.dataVal = value
        bar.dataStructUpdated()
    }

    // The bar's extent along the axis as fractions from the barMin end.
    function span(bar) {
        const area = findChild(bar, "bar")
        const rect = findChild(bar, "barRect")
        if (!rect.visible)
            return []
        if (bar.horizontalBar)
            return [rect.x / area.barRange, (rect.x + rect.width) / area.barRange]
        return [(area.height - rect.y - rect.height) / area.barRange, (area.height - rect.y) / area.barRange]
    }

    function labels(bar) {
        const out = []
        const children = findChild(bar, "bar").children
        for (let i = 0; i < children.length; ++i) {
            const marker = children[i]
            const text = findChild(marker, "ticText")
            if (text)
                out.push(text.text)
        }
        return out.filter(t => t !== "")
    }

    function test_layoutByShape_data() {
        return [
            { tag: "wide cell side by side", width: 300, height: 100, horizontalCell: true, horizontalBar: true },
            { tag: "tall cell stacked", width: 100, height: 300, horizontalCell: false, horizontalBar: false },
            { tag: "not wide enough to lie side by side", width: 140, height: 100, horizontalCell: false, horizontalBar: true }
        ]
    }

    function test_layoutByShape(row) {
        const bar = makeBar({ width: row.width, height: row.height })
        compare(bar.horizontalCell, row.horizontalCell)
        compare(bar.horizontalBar, row.horizontalBar)
        const heading = findChild(bar, "textCell")
        const value = findChild(bar, "dataCell")
        if (row.horizontalCell) {
            compare(value.width, row.width / 3)
            compare(value.height, heading.height)
            compare(heading.width, row.width - value.width)
            compare(findChild(bar, "dataLabel").horizontalAlignment, Text.AlignRight)
        } else {
            compare(value.height, 2 * heading.height)
            compare(value.y + value.height, row.height - 2)
            compare(heading.width, row.width)
        }
    }

    function test_barBetweenLimits_data() {
        return [
            { tag: "first quarter", min: 0, max: 2000, value: 500, span: [0, 0.25] },
            { tag: "below zero toward barMin", min: -50, max: 50, value: -20, span: [0.3, 0.5] },
            { tag: "above zero toward barMax", min: -50, max: 50, value: 20, span: [0.5, 0.7] },
            { tag: "scale running backwards", min: 100, max: 0, value: 30, span: [0.7, 1] },
            { tag: "all below zero", min: -100, max: -10, value: -50, span: [5 / 9, 1] },
            { tag: "held at the lower limit", min: 10, max: 100, value: 5, span: [] },
            { tag: "to the middle", min: 10, max: 100, value: 55, span: [0, 0.5] },
            { tag: "held at the upper limit", min: 0, max: 2000, value: 2500, span: [0, 1] },
            { tag: "equal limits", min: 5, max: 5, value: 5, span: [] },
            { tag: "limits not configured", min: NaN, max: NaN, value: 5, span: [] }
        ]
    }

    function test_barBetweenLimits(row) {
        for (const shape of [[300, 100], [100, 300]]) {
            const bar = makeBar({ width: shape[0], height: shape[1], barMin: row.min, barMax: row.max })
            bar.animate = false
            send(bar, String(row.value), row.value)
            const got = span(bar)
            compare(got.length, row.span.length, shape)
            for (let i = 0; i < got.length; ++i)
                fuzzyCompare(got[i], row.span[i], 0.02)
            compare(findChild(bar, "dataLabel").text, String(row.value))
        }
    }

    function test_markerLabels_data() {
        return [
            { tag: "quarters", min: 0, max: 2000, labels: ["500", "1000", "1500"] },
            { tag: "fractions", min: 0, max: 10, labels: ["2.5", "5", "7.5"] },
            { tag: "negative", min: -100, max: 0, labels: ["-75", "-50", "-25"] }
        ]
    }

    function test_markerLabels(row) {
        const bar = makeBar({ width: 600, height: 200, barMin: row.min, barMax: row.max })
        compare(labels(bar), row.labels)
    }

    function test_labelsHiddenWhenBarAndMarksShareAColour() {
        const bar = makeBar({ width: 600, height: 200, colorTwo: "#000000", colorThree: "#000000" })
        const marker = findChild(bar, "ticText").parent
        verify(!findChild(bar, "ticText").visible)
        compare(marker.color, Qt.color("#ffffff"))
    }

    function test_labelsHiddenInANarrowBar() {
        const bar = makeBar({ width: 120, height: 40, barMin: 0, barMax: 2000 })
        verify(bar.horizontalBar)
        verify(!findChild(bar, "ticText").visible)
    }

    function test_staleBarEmpties() {
        const bar = makeBar({ staleInterval: 100, barMin: 0, barMax: 2000 }, "500", 500)
        verify(findChild(bar, "barRect").visible)
        send(bar, "----", 0)
        fuzzyCompare(bar.barPercent, 0.25, 0.001)
        tryCompare(bar, "timedout", true)
        compare(findChild(bar, "dataLabel").text, " OFF")
        tryCompare(bar, "barPercent", 0)
    }

    function test_hiddenHeadingInsetsTheFrame() {
        const bar = makeBar({ width: 100, height: 300, colorOne: "#ffffff" })
        compare(findChild(bar, "textCell").height, 0)
        compare(findChild(bar, "dataCell").height, 0)
        const frame = findChild(bar, "barBorder")
        compare(frame.y, 10)
        compare(frame.y + frame.height, 300 - 2 - 10)
    }

    Item {
        id: stage

        parent: testCase.Window.contentItem
        width: 800
        height: 480
    }

    Item {
        id: sceneItem

        states: [
            State { name: "DATA" },
            State { name: "SELECT" }
        ]
    }

    QtObject {
        id: windowMain

        property int selectedCell: 0
    }

    Component {
        id: barComponent

        CellBar {}
    }
}
