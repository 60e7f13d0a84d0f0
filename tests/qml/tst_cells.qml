import QtQuick
import QtQuick.Layouts
import QtTest
import Zelvo

// The text cell on its own: fitted texts, the heading strip, staleness, selection and
// the border on the grid's edge; and the layout grid that places cells.
TestCase {
    id: testCase

    name: "Cells"
    when: windowShown

    width: 800
    height: 480

    function makeCell(properties) {
        return createTemporaryObject(cellComponent, stage, properties)
    }

    function label(cell) {
        return findChild(cell, "dataLabel")
    }

    function strip(cell) {
        return findChild(cell, "cellHeading")
    }

    function test_valueBoxIsSizedByTheDigitPattern_data() {
        return [
            { tag: "short values share 000.0", a: "12.3", b: "-5", same: true },
            { tag: "digits of a long value do not matter", a: "-12.34", b: "-99.01", same: true },
            { tag: "a long value is sized by its own pattern", a: "12.3", b: "-12.34", same: false },
            { tag: "units are part of the pattern", a: "12.3 kt", b: "99.9 kt", same: true }
        ]
    }

    function test_valueBoxIsSizedByTheDigitPattern(row) {
        const cell = makeCell({ width: 400, height: 400, dataString: row.a })
        const first = label(cell).height
        cell.dataString = row.b
        compare(label(cell).height === first, row.same)
    }

    // The two lines are measured side by side, which the box makes up for fourfold.
    function test_twoLineValueHasFourTimesTheBox() {
        const cell = makeCell({ width: 400, height: 800, dataString: "12:30\n05" })
        twoLineMetric.text = "00:00\n00"
        const ratio = twoLineMetric.tightBoundingRect.height / twoLineMetric.tightBoundingRect.width
        fuzzyCompare(label(cell).height, Math.min(4 * ratio * 400, 800 - strip(cell).height), 0.5)
    }

    function test_valueIsStretchedAtMostTwice_data() {
        return [
            { tag: "tall and narrow", width: 100, height: 400, stretch: 2 },
            { tag: "wide", width: 400, height: 100, stretch: 1 }
        ]
    }

    function test_valueIsStretchedAtMostTwice(row) {
        const cell = makeCell({ width: row.width, height: row.height, dataString: "12.3" })
        const scale = label(cell).transform[0]
        fuzzyCompare(scale.yScale, row.stretch, 0.001)
        compare(scale.origin.y, label(cell).height / 2)
    }

    function test_headingStripIsAnEighthAndAtLeast20Pixels_data() {
        return [
            { tag: "an eighth", width: 800, height: 480, strip: 60 },
            { tag: "never under 20", width: 800, height: 80, strip: 20 }
        ]
    }

    function test_headingStripIsAnEighthAndAtLeast20Pixels(row) {
        const cell = makeCell({ width: row.width, height: row.height, colorOne: "#000000",
                                color: "#ffffff" })
        compare(strip(cell).height, row.strip)
        verify(strip(cell).visible)
    }

    function test_headingHidesOnItsOwnBackgroundUnlessSelected() {
        sceneItem.state = "DATA"
        const cell = makeCell({ width: 200, height: 200, cellIndex: 2, colorOne: "#336699",
                                color: "#336699", colorTwo: "#000000" })
        verify(!strip(cell).visible)
        compare(cell.textRatio, -1)

        windowMain.selectedCell = 2
        sceneItem.state = "SELECT"
        compare(cell.state, "SELECTED")
        verify(strip(cell).visible)
        compare(cell.shownContrastColour, Qt.color("#000000"))
        compare(findChild(cell, "cellHeadingText").color, Qt.color("#336699"))

        windowMain.selectedCell = 3
        compare(cell.state, "")
        verify(!strip(cell).visible)
        sceneItem.state = "DATA"
        compare(cell.state, "STANDARD")
    }

    function test_staleValueReadsOff_data() {
        return [
            { tag: "shows OFF", allowTimeout: true, showText: true, stale: " OFF" },
            { tag: "never OFF without time-out", allowTimeout: false, showText: true, stale: "7.1" },
            { tag: "empty without text", allowTimeout: true, showText: false, stale: "" }
        ]
    }

    function test_staleValueReadsOff(row) {
        const cell = makeCell({ width: 200, height: 200, staleInterval: 50,
                                allowTimeout: row.allowTimeout, showText: row.showText })
        cell.dataStruct.dataText = "7.1"
        cell.dataStructUpdated()
        compare(label(cell).text, row.showText ? "7.1" : "")
        tryCompare(cell, "timedout", true)
        compare(label(cell).text, row.stale)
        cell.dataStructUpdated()
        verify(!cell.timedout)
    }

    function test_borderDisappearsOnTheGridEdge_data() {
        return [
            { tag: "inner cell", row: 4, column: 4, rowSpan: 4, columnSpan: 4,
              edge: [false, false, false, false], square: [false, false, false, false] },
            { tag: "top row", row: 0, column: 4, rowSpan: 4, columnSpan: 4,
              edge: [true, false, false, false], square: [true, true, false, false] },
            { tag: "right column", row: 4, column: 8, rowSpan: 4, columnSpan: 4,
              edge: [false, false, false, true], square: [false, true, false, true] },
            { tag: "bottom-left corner", row: 8, column: 0, rowSpan: 4, columnSpan: 4,
              edge: [false, true, true, false], square: [true, false, true, true] },
            { tag: "whole grid", row: 0, column: 0, rowSpan: 12, columnSpan: 12,
              edge: [true, true, true, true], square: [true, true, true, true] }
        ]
    }

    // As drawn: a white cell with a black border on magenta ground. Sides top, bottom,
    // left, right; corners top-left, top-right, bottom-left, bottom-right. On an inner side
    // the border is the cell's outermost pixels; on the grid's edge it lies a pixel past
    // the cell (beyond the screen), and nothing of the cell reaches further.
    function test_borderDisappearsOnTheGridEdge(row) {
        const ground = createTemporaryObject(groundComponent, stage)
        const cell = createTemporaryObject(cellComponent, ground,
                                           { x: 20, y: 20, width: 200, height: 200,
                                             color: "#ffffff", colorOne: "#ffffff",
                                             dataString: "" })
        cell.border.color = "#000000"
        cell.Layout.row = row.row
        cell.Layout.column = row.column
        cell.Layout.rowSpan = row.rowSpan
        cell.Layout.columnSpan = row.columnSpan
        const image = grabImage(ground)
        const at = (x, y) => image.pixel(20 + x, 20 + y)
        const isWhite = c => c.r > 0.9 && c.g > 0.9 && c.b > 0.9
        const isDark = c => c.r < 0.5 && c.g < 0.5 && c.b < 0.5
        const isGround = c => c.r > 0.9 && c.g < 0.1 && c.b > 0.9
        const sideMiddles = [[100, 0], [100, 199], [0, 100], [199, 100]]
        const outward = [[0, -1], [0, 1], [-1, 0], [1, 0]]
        for (let i = 0; i < 4; ++i) {
            const [x, y] = sideMiddles[i]
            const [dx, dy] = outward[i]
            const where = ["top", "bottom", "left", "right"][i]
            verify(row.edge[i] ? isWhite(at(x, y)) : isDark(at(x, y)), where + ": the cell's edge")
            verify(row.edge[i] ? isDark(at(x + dx, y + dy)) : isGround(at(x + dx, y + dy)),
                   where + ": a pixel past the cell")
            verify(isGround(at(x + 2 * dx, y + 2 * dy)), where + ": two pixels past the cell")
        }
        // A pixel in from each corner on both axes: the face where the corner is square,
        // the border colour outside the rounding where it is not.
        const corners = [[1, 1], [198, 1], [1, 198], [198, 198]]
        for (let i = 0; i < 4; ++i) {
            const colour = at(corners[i][0], corners[i][1])
            verify(row.square[i] ? isWhite(colour) : isDark(colour), "corner " + i)
        }
    }

    // Where the cell starts between pixels, its side border is smoothed over two columns,
    // and at a square corner it keeps those columns to the very edge of the cell. The
    // ground is the border colour, as the page's is: smoothed edges let it through.
    function test_borderRunsStraightIntoASquareCorner_data() {
        return [
            { tag: "a third of a pixel in", x: 20 + 1 / 3, width: 200 },
            { tag: "half a pixel in", x: 20.5, width: 200 },
            { tag: "two thirds of a pixel in", x: 20 + 2 / 3, width: 200 - 1 / 3 }
        ]
    }

    function test_borderRunsStraightIntoASquareCorner(row) {
        const ground = createTemporaryObject(groundComponent, stage, { color: "#000000" })
        const cell = createTemporaryObject(cellComponent, ground,
                                           { x: row.x, y: 20, width: row.width, height: 200,
                                             color: "#ffffff", colorOne: "#ffffff",
                                             dataString: "" })
        cell.border.color = "#000000"
        cell.Layout.row = 0
        cell.Layout.column = 4
        cell.Layout.rowSpan = 12
        cell.Layout.columnSpan = 4
        const image = grabImage(ground)
        const same = (a, b) => Math.abs(a.r - b.r) < 0.02 && Math.abs(a.g - b.g) < 0.02
                               && Math.abs(a.b - b.b) < 0.02
        for (const x of [19, 20, 21, 22, 218, 219, 220, 221]) {
            for (const y of [20, 21, 22, 23, 24, 25, 214, 215, 216, 217, 218, 219]) {
                verify(same(image.pixel(x, y), image.pixel(x, 120)),
                       "column " + x + ": row " + y + " is " + image.pixel(x, y)
                       + ", mid-height " + image.pixel(x, 120))
            }
        }
    }

    function test_gridPlacesByUnits() {
        const grid = createTemporaryObject(gridComponent, stage, { width: 800, height: 480 })
        const placed = createTemporaryObject(childComponent, grid)
        placed.Layout.row = 6
        placed.Layout.column = 3
        placed.Layout.rowSpan = 6
        placed.Layout.columnSpan = 4
        grid.repositionItem(placed)
        compare(placed.x, 200)
        compare(placed.y, 240)
        fuzzyCompare(placed.width, 800 / 3, 0.0001)
        compare(placed.height, 240)
        verify(placed.visible)

        placed.Layout.rowSpan = 0
        grid.repositionItem(placed)
        compare([placed.x, placed.y, placed.width, placed.height, placed.visible], [0, 0, 0, 0, false])
    }

    function test_gridRepositionsEveryChildOnResize() {
        const grid = createTemporaryObject(gridComponent, stage, { width: 800, height: 480 })
        const hidden = createTemporaryObject(childComponent, grid)
        hidden.Layout.row = 0
        hidden.Layout.column = 6
        hidden.Layout.rowSpan = 12
        hidden.Layout.columnSpan = 6
        hidden.visible = false
        const unplaced = createTemporaryObject(childComponent, grid)
        grid.width = 480
        grid.height = 800
        compare([hidden.x, hidden.width, hidden.height, hidden.visible], [240, 240, 800, true])
        compare([unplaced.x, unplaced.y, unplaced.width, unplaced.height, unplaced.visible],
                [0, 0, 40, 800 / 12, true])
    }

    function test_gridSpacingLiesBetweenUnits() {
        const grid = createTemporaryObject(gridComponent, stage,
                                           { width: 122, height: 122, rows: 2, columns: 2,
                                             rowSpacing: 2, columnSpacing: 2 })
        const item = createTemporaryObject(childComponent, grid)
        item.Layout.row = 1
        item.Layout.column = 0
        item.Layout.rowSpan = 1
        item.Layout.columnSpan = 2
        grid.repositionItem(item)
        compare([item.x, item.y, item.width, item.height], [0, 62, 122, 60])
        compare(grid.prefWidth(item), 122)
        compare(grid.prefHeight(item), 60)
    }

    function test_fittedTextDrawsAsTextFit_data() {
        return [
            { tag: "short value", texts: ["12.3", "99.9", "-5"], width: 300, height: 90 },
            { tag: "long value", texts: ["-12.34", "-99.01", "12.3 kt"], width: 200, height: 200 },
            { tag: "two lines", texts: ["N 50°12.35\nW 001°23.46", "N 51°00.00\nW 002°59.99"], width: 260, height: 120 },
            { tag: "heading", texts: ["Boat Speed", "Apparent Wind Angle"], width: 260, height: 30 }
        ]
    }

    // Fitted once per shape, the text is drawn at the size Text.Fit gives it, through
    // changes of the text and of the box.
    function test_fittedTextDrawsAsTextFit(row) {
        const fitted = createTemporaryObject(fittedComponent, stage, { width: row.width, height: row.height })
        const reference = createTemporaryObject(referenceComponent, stage, { width: row.width, height: row.height })
        for (const size of [[row.width, row.height], [row.width / 2, row.height], [row.width, row.height * 2]]) {
            fitted.width = reference.width = size[0]
            fitted.height = reference.height = size[1]
            for (const text of row.texts) {
                fitted.text = reference.text = text
                compare(fitted.fontInfo.pointSize, reference.fontInfo.pointSize, text)
                compare(fitted.contentWidth, reference.contentWidth, text)
            }
        }
    }

    Component {
        id: fittedComponent

        FittedText {
            nominalPointSize: 500
            minimumFitPointSize: 1
            bottomPadding: 1
            leftPadding: 5
        }
    }

    Component {
        id: referenceComponent

        Text {
            textFormat: Text.PlainText
            font.pointSize: 500
            fontSizeMode: Text.Fit
            minimumPointSize: 1
            bottomPadding: 1
            leftPadding: 5
        }
    }

    TextMetrics {
        id: twoLineMetric

        font.pointSize: 500
    }

    // Visible ground for the items under test (a TestCase itself is hidden).
    Item {
        id: stage

        parent: testCase.Window.contentItem
        width: 800
        height: 480
    }

    // What the cells read of the main window.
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
        id: cellComponent

        CellText {}
    }

    Component {
        id: groundComponent

        Rectangle {
            width: 240
            height: 240
            color: "#ff00ff"
        }
    }

    Component {
        id: gridComponent

        CustomGrid {}
    }

    Component {
        id: childComponent

        Item {}
    }
}
