import QtQuick
import QtTest
import Zelvo

// The page-layout preview and the channel sub-selection view on their own, in landscape
// and portrait.
TestCase {
    id: testCase

    name: "CellMenuViews"
    when: windowShown
    visible: true

    width: 800
    height: 800

    Item {
        id: stage

        width: 800
        height: 800
    }

    Component {
        id: previewComponent

        Item {
            property alias view: view

            MenuPagePreview {
                id: view

                visible: true
            }
        }
    }

    Component {
        id: subSelectComponent

        Item {
            property alias view: view

            MenuSubSelect {
                id: view

                visible: true
            }
        }
    }

    Component {
        id: modelComponent

        ListModel {}
    }

    function editModel(maps) {
        const model = createTemporaryObject(modelComponent, testCase)
        for (const map of maps) {
            model.append({
                name: map.name || "", type: "dropdown", active: map.active || 0,
                options: (map.options || []).map(o => ({ name: String(o) })),
                tens: 0, decimal: 0, unit: "", allowNegative: false, time: false
            })
        }
        return model
    }

    function makePreview(portrait, layout, maps) {
        const holder = createTemporaryObject(previewComponent, stage,
                                             { width: portrait ? 440 : 760,
                                               height: portrait ? 720 : 400 })
        const view = holder.view
        view.portrait = portrait
        view.menuMaxElements = portrait ? 16 : 8
        view.menuEditModel = editModel(maps || [])
        view.showLayout(layout)
        return view
    }

    function previewCells(view) {
        const grid = findChild(view, "previewGrid")
        const cells = []
        for (let i = 0; i < grid.children.length; ++i) {
            const child = grid.children[i]
            if (child.objectName === "previewCell")
                cells.push(child)
        }
        return cells
    }

    // ---- the page-layout preview

    function test_oneCellOutlinesTheWholeGrid() {
        const view = makePreview(false, "0 0 12 12")
        const grid = findChild(view, "previewGrid")
        const cells = previewCells(view)
        compare(cells.length, 1)
        compare(cells[0].x, 0)
        compare(cells[0].y, 0)
        fuzzyCompare(cells[0].width, grid.width, 0.01)
        fuzzyCompare(cells[0].height, grid.height, 0.01)
        compare(cells[0].border.width, 2)
        compare(cells[0].border.color, Style.contrastColour)
        verify(cells[0].visible)
    }

    function test_cellsInGridUnitsAndZeroSpansHidden() {
        const view = makePreview(false, "0 0 6 6,0 6 12 6,6 0 6 6,3 3 0 4")
        const grid = findChild(view, "previewGrid")
        const cells = previewCells(view)
        compare(cells.length, 4)
        const unitX = grid.width / 12
        const unitY = grid.height / 12
        const expected = [[0, 0, 6, 6], [0, 6, 12, 6], [6, 0, 6, 6]]
        for (let i = 0; i < 3; ++i) {
            fuzzyCompare(cells[i].x, expected[i][0] * unitX, 0.01)
            fuzzyCompare(cells[i].y, expected[i][1] * unitY, 0.01)
            fuzzyCompare(cells[i].width, expected[i][2] * unitX, 0.01)
            fuzzyCompare(cells[i].height, expected[i][3] * unitY, 0.01)
            verify(cells[i].visible)
        }
        verify(!cells[3].visible)

        // A new layout replaces every rectangle.
        view.showLayout("0 0 12 6,0 6 12 6")
        compare(previewCells(view).filter(c => c.visible).length, 2)
    }

    function test_gridShapeFollowsTheOrientation_data() {
        return [
            { tag: "landscape", portrait: false },
            { tag: "portrait", portrait: true }
        ]
    }

    function test_gridShapeFollowsTheOrientation(data) {
        const view = makePreview(data.portrait, "0 0 12 12",
                                 [{ name: "No. Cells", options: ["1", "2"] }])
        const panel = findChild(view, "layoutPanel")
        const grid = findChild(view, "previewGrid")
        compare(panel.height, view.height / 2)
        compare(panel.width, view.width)
        compare(grid.x, 5)
        compare(grid.y, 5)
        compare(grid.height, panel.height - 10)
        fuzzyCompare(grid.width, data.portrait ? grid.height / 1.67 : grid.height * 1.67, 0.01)
        // The rows below: half as many a screen as a full menu view.
        const edit = findChild(view, "previewEdit")
        compare(edit.menuMaxElements, data.portrait ? 8 : 4)
        verify(edit.visible)
        const rows = findChild(view, "previewRows")
        compare(rows.y, panel.height)
        compare(rows.height, view.height - panel.height)
    }

    function test_emptyLayoutDrawsNothing() {
        const view = makePreview(false, "")
        compare(previewCells(view).length, 0)
    }

    // ---- the sub-selection view

    function makeSubSelect(portrait, maps) {
        const holder = createTemporaryObject(subSelectComponent, stage,
                                             { width: portrait ? 440 : 760,
                                               height: portrait ? 720 : 400 })
        const view = holder.view
        view.portrait = portrait
        view.menuMaxElements = portrait ? 16 : 8
        view.menuEditModel = editModel(maps)
        return view
    }

    function channels(count, prefix) {
        const list = []
        for (let i = 0; i < count; ++i)
            list.push(prefix + " " + i)
        return list
    }

    function lit(item) {
        return Qt.colorEqual(findChild(item, "highlight").color, Style.highlightColour)
    }

    function test_optionsFollowTheHighlightedEntry() {
        const view = makeSubSelect(false, [
            { name: "Wind", active: 2, options: channels(4, "Wind") },
            { name: "Depth", active: 30, options: channels(40, "Depth") },
            { name: "Empty", active: 5, options: ["NO CHANNELS AVAILABLE"] }
        ])
        const entries = findChild(view, "entries")
        const options = findChild(view, "options")
        view.selectedMenu = 0
        compare(findChild(view, "entryPanel").border.color, Style.highlightColour)
        compare(findChild(view, "optionPanel").border.color, Style.secondaryColour)
        tryCompare(options, "count", 4)
        tryVerify(() => options.itemAtIndex(2) !== null)
        verify(lit(options.itemAtIndex(2)))
        verify(!lit(options.itemAtIndex(0)))
        verify(lit(entries.itemAtIndex(0)))

        // A long group: its current channel lit and centred, a scroll bar shown.
        view.selectedMenu = 1
        tryCompare(options, "count", 40)
        tryVerify(() => options.itemAtIndex(30) !== null && lit(options.itemAtIndex(30)))
        const row = options.itemAtIndex(30)
        tryVerify(() => Math.abs(row.y + row.height / 2 - options.contentY - options.height / 2)
                  < row.height)
        verify(findChild(options, "scrollBar").visible)

        view.selectedMenu = 2
        tryCompare(options, "count", 1)
        tryVerify(() => options.itemAtIndex(0) !== null)
        compare(findChild(options.itemAtIndex(0), "label").text, "NO CHANNELS AVAILABLE")
        verify(!lit(options.itemAtIndex(0))) // an active outside the options lights none
    }

    function test_openingAnEntryMovesTheLitBorder() {
        const view = makeSubSelect(false, [
            { name: "Wind", active: 1, options: channels(4, "Wind") },
            { name: "Depth", active: 0, options: channels(3, "Depth") }
        ])
        const entries = findChild(view, "entries")
        const options = findChild(view, "options")
        view.selectedMenu = 1
        view.menuOpenDropdown = 1
        view.selectedMenu = 2
        compare(findChild(view, "entryPanel").border.color, Style.secondaryColour)
        compare(findChild(view, "optionPanel").border.color, Style.highlightColour)
        tryCompare(options, "count", 3)
        tryVerify(() => options.itemAtIndex(2) !== null)
        verify(lit(options.itemAtIndex(2)))
        verify(!lit(options.itemAtIndex(0)))
        verify(lit(entries.itemAtIndex(1)))
        verify(!lit(entries.itemAtIndex(0)))
    }

    function test_rowHeights_data() {
        return [
            { tag: "three entries", count: 3, divisor: 8 },
            { tag: "twelve entries", count: 12, divisor: 12 }
        ]
    }

    function test_rowHeights(data) {
        const maps = []
        for (let i = 0; i < data.count; ++i)
            maps.push({ name: "Group " + i, options: ["Channel"] })
        const view = makeSubSelect(false, maps)
        view.selectedMenu = 0
        const entries = findChild(view, "entries")
        const options = findChild(view, "options")
        fuzzyCompare(entries.rowHeight, entries.height / data.divisor, 0.01)
        tryVerify(() => entries.itemAtIndex(data.count - 1) !== null)
        const last = entries.itemAtIndex(data.count - 1)
        verify(last.y + last.height <= entries.height + 0.01)
        tryVerify(() => options.itemAtIndex(0) !== null)
        verify(options.itemAtIndex(0).height <= options.height / data.divisor + 0.01)
    }

    function test_portraitStacksThePanels() {
        const view = makeSubSelect(true, [{ name: "Wind", options: ["A", "B"] }])
        const entryPanel = findChild(view, "entryPanel")
        const optionPanel = findChild(view, "optionPanel")
        compare(entryPanel.width, view.width)
        fuzzyCompare(entryPanel.height, view.height / 2 - view.height / 64, 0.01)
        compare(optionPanel.height, entryPanel.height)
        fuzzyCompare(optionPanel.y - entryPanel.height, view.height / 32, 0.01)
    }

    function test_detachedModelShowsNoOptions() {
        const view = makeSubSelect(false, [{ name: "Wind", options: ["A", "B"] }])
        view.selectedMenu = 0
        const options = findChild(view, "options")
        tryCompare(options, "count", 2)
        view.menuEditModel = null
        tryCompare(options, "count", 0)
        verify(!findChild(options, "scrollBar").visible)
    }
}
