import QtQuick
import QtTest
import Zelvo

// The menu's list view, edit view and digit field on their own, in landscape (8 rows a
// screen) and portrait (16 rows).
TestCase {
    id: testCase

    name: "MenuViews"
    when: windowShown
    // The views hide what lies in hidden items; a test case is hidden by default.
    visible: true

    width: 800
    height: 800

    Item {
        id: stage

        width: 800
        height: 800
    }

    Component {
        id: listComponent

        Item {
            property alias view: view

            MenuPage {
                id: view

                visible: true
            }
        }
    }

    Component {
        id: editComponent

        Item {
            property alias view: view

            MenuEdit {
                id: view

                visible: true
            }
        }
    }

    Component {
        id: fieldComponent

        MenuNumericField {
            width: 300
            height: 40
        }
    }

    Component {
        id: modelComponent

        ListModel {}
    }

    function makeList(size, entries, rows) {
        const holder = createTemporaryObject(listComponent, stage,
                                             { width: size.width, height: size.height })
        const model = createTemporaryObject(modelComponent, testCase)
        for (let i = 0; i < entries.length; ++i)
            model.append({ text: entries[i], index: i })
        holder.view.menuMaxElements = rows
        holder.view.menuModel = model
        return holder.view
    }

    // Rows as the main window fills them from the controller's maps.
    function editModel(maps) {
        const model = createTemporaryObject(modelComponent, testCase)
        for (const map of maps) {
            model.append({
                name: map.name || "", type: map.type || "dropdown", active: map.active || 0,
                options: (map.options || []).map(o => ({ name: String(o) })),
                tens: map.tens || 0, decimal: map.decimal || 0, unit: map.unit || "",
                allowNegative: map.allowNegative || false, time: map.time || false
            })
        }
        return model
    }

    function makeEdit(portrait, maps, info) {
        const holder = createTemporaryObject(editComponent, stage,
                                             { width: portrait ? 440 : 760,
                                               height: portrait ? 720 : 400 })
        const view = holder.view
        view.portrait = portrait
        view.menuMaxElements = portrait ? 16 : 8
        for (const row of (info || []))
            view.menuDataModel.append(row)
        view.menuEditModel = editModel(maps)
        return view
    }

    function listRows(view) {
        return findChild(view, "list")
    }

    function editRow(view, index) {
        return findChild(view, "editRow" + index)
    }

    function boxTexts(field) {
        const texts = []
        for (let i = 0; i < field.boxCount; ++i)
            texts.push(findChild(field, "box" + i).shown)
        return texts
    }

    // ---- the list view

    function test_listRowsTakeAnEighthOrASixteenth_data() {
        return [
            { tag: "landscape", width: 760, height: 400, rows: 8 },
            { tag: "portrait", width: 440, height: 720, rows: 16 }
        ]
    }

    function test_listRowsTakeAnEighthOrASixteenth(row) {
        const view = makeList(row, ["MOB", "Timer", "Page"], row.rows)
        view.selectedMenu = 1
        tryCompare(view, "optionHeight", Math.floor(row.height / row.rows))
        tryVerify(() => listRows(view).itemAtIndex(1) !== null)
        compare(findChild(listRows(view).itemAtIndex(1), "highlight").color, Style.highlightColour)
        compare(findChild(listRows(view).itemAtIndex(0), "highlight").color, Qt.rgba(0, 0, 0, 0))
        verify(!findChild(view, "scrollBar").visible)
    }

    function test_noHighlightOutsideTheList_data() {
        return [{ tag: "none", index: -1 }, { tag: "past the end", index: 3 }]
    }

    function test_noHighlightOutsideTheList(row) {
        const view = makeList({ width: 760, height: 400 }, ["A", "B", "C"], 8)
        view.selectedMenu = row.index
        tryVerify(() => listRows(view).itemAtIndex(2) !== null)
        for (let i = 0; i < 3; ++i)
            compare(findChild(listRows(view).itemAtIndex(i), "highlight").color, Qt.rgba(0, 0, 0, 0))
        compare(listRows(view).contentY, 0)
    }

    function test_longListScrollsToCentreTheHighlight() {
        const entries = []
        for (let i = 0; i < 20; ++i)
            entries.push("Entry " + i)
        const view = makeList({ width: 760, height: 400 }, entries, 8)
        view.selectedMenu = 12
        tryVerify(() => findChild(view, "scrollBar").visible)
        const list = listRows(view)
        tryVerify(() => list.itemAtIndex(12) !== null)
        const item = list.itemAtIndex(12)
        tryVerify(() => Math.abs(item.y - list.contentY + item.height / 2 - list.height / 2) < 1)
    }

    function test_oneLongTitleShrinksEveryRow() {
        const view = makeList({ width: 300, height: 400 }, ["A", "B"], 8)
        tryCompare(view, "optionHeight", 50)
        view.menuModel.append({ text: "A title far too long to fit its row at full height", index: 2 })
        tryVerify(() => view.optionHeight < 50)
        const labels = [0, 1, 2].map(i => findChild(listRows(view).itemAtIndex(i), "label"))
        tryVerify(() => labels.every(l => l.height === view.optionHeight))
    }

    function test_emptyListShowsTheBarePanel() {
        const view = makeList({ width: 760, height: 400 }, [], 8)
        compare(listRows(view).count, 0)
        verify(!findChild(view, "scrollBar").visible)
        verify(findChild(view, "panel").visible)
    }

    // ---- the edit view

    // An editable row is as deep below information rows as on a page without them, and
    // the information rows give way to it: seven of them leave room for one more row, a
    // number stacked over two places in portrait.
    function test_rowsAsDeepWithOrWithoutInformationRows_data() {
        return [
            { tag: "landscape, two information rows", portrait: false, info: 2 },
            { tag: "landscape, seven information rows", portrait: false, info: 7 },
            { tag: "portrait, two information rows", portrait: true, info: 2 },
            { tag: "portrait, seven information rows", portrait: true, info: 7 }
        ]
    }

    function test_rowsAsDeepWithOrWithoutInformationRows(row) {
        const maps = [{ name: "Change Address", type: "numeric", tens: 3, active: 1 }]
        const plain = makeEdit(row.portrait, maps)
        tryVerify(() => editRow(plain, 0) !== null)
        const depth = editRow(plain, 0).height
        const place = row.portrait ? depth / 2 : depth

        const info = []
        for (let i = 0; i < row.info; ++i)
            info.push({ name: "Voltage", data: "12.1 V" })
        const view = makeEdit(row.portrait, maps, info)
        tryVerify(() => editRow(view, 0) !== null)
        fuzzyCompare(editRow(view, 0).height, depth, 0.01)
        verify(findChild(view, "rows").height >= depth - 0.01)
        fuzzyCompare(findChild(view, "infoRow0").height, place * (row.portrait ? 2 : 1), 0.01)
        verify(!findChild(view, "scrollBar").visible)
    }

    function test_informationRowsFillingTheViewLeaveNoEditRows() {
        const info = []
        for (let i = 0; i < 8; ++i)
            info.push({ name: "Row", data: String(i) })
        const view = makeEdit(false, [{ name: "A", options: ["x", "y"] }], info)
        compare(findChild(view, "editPanel").height, 0)
        verify(!findChild(view, "rows").visible)
    }

    function test_dropdownControls_data() {
        return [
            { tag: "action row", map: { name: "Trigger", options: [""] }, value: "",
              arrow: false, labelFull: true },
            { tag: "one option", map: { name: "Summary", options: ["3 rules"] }, value: "3 rules",
              arrow: false, labelFull: false },
            { tag: "two options", map: { name: "Alarm", options: ["\ue013", "\ue014"], active: 1 },
              value: "\ue014", arrow: true, labelFull: false },
            { tag: "current outside the options", map: { name: "Alarm", options: ["a", "b"], active: 5 },
              value: "", arrow: true, labelFull: false }
        ]
    }

    function test_dropdownControls(row) {
        const view = makeEdit(false, [row.map])
        tryVerify(() => editRow(view, 0) !== null)
        const item = editRow(view, 0)
        tryVerify(() => findChild(item, "value") !== null)
        compare(findChild(item, "value").text, row.value)
        compare(findChild(item, "indicator").visible, row.arrow)
        compare(findChild(item, "label").width,
                row.labelFull ? item.width : item.width / 2 - Style.labelGap)
    }

    // A label too long for its half shrinks, and ends the gap before its value.
    function test_longLabelEndsTheGapBeforeItsValue() {
        const view = makeEdit(false, [{ name: "Transition Times Between Every Context", options: ["3 s"] }])
        tryVerify(() => editRow(view, 0) !== null)
        const item = editRow(view, 0)
        const label = findChild(item, "label")
        const value = findChild(item, "value")
        const labelEnd = label.x + label.leftPadding + label.contentWidth
        const valueStart = value.mapToItem(item, value.leftPadding, 0).x
        verify(labelEnd + Style.labelGap <= valueStart + 0.5, "label ends at " + labelEnd + ", value starts at " + valueStart)
    }

    function test_openDropdownLightsItsRowAndShowsTheHighlightedOption() {
        const view = makeEdit(false, [{ name: "A", options: ["x"] },
                                      { name: "B", options: ["one", "two", "three"], active: 0 }])
        view.selectedMenu = 0
        tryVerify(() => editRow(view, 1) !== null)
        view.menuOpenDropdown = 1
        view.selectedMenu = 2
        const open = editRow(view, 1)
        compare(findChild(open, "highlight").color, Style.highlightColour)
        compare(findChild(editRow(view, 0), "highlight").color, Qt.rgba(0, 0, 0, 0))
        compare(findChild(open, "value").text, "three")
        const popup = findChild(open, "optionList")
        tryVerify(() => popup.opened)
        tryVerify(() => findChild(popup.contentItem, "option2") !== null)
        compare(findChild(popup.contentItem, "option2").color, Style.highlightColour)
        view.menuOpenDropdown = -1
        tryVerify(() => !popup.visible)
    }

    // Up keeps one option above the highlighted one in sight; down keeps the highlighted
    // one at most M - 2 rows below the top.
    function test_longOptionListKeepsTheHighlightInSight() {
        const options = []
        for (let i = 0; i < 20; ++i)
            options.push("Option " + i)
        const view = makeEdit(false, [{ name: "Many", options: options, active: 10 }])
        tryVerify(() => editRow(view, 0) !== null)
        const dropdown = findChild(editRow(view, 0), "dropdown")
        view.selectedMenu = 10
        view.menuOpenDropdown = 0
        tryCompare(dropdown, "topIndex", 9)
        const steps = [{ to: 15, top: 9 }, { to: 16, top: 10 }, { to: 11, top: 10 },
                       { to: 10, top: 9 }, { to: 0, top: 0 }]
        for (const step of steps) {
            view.selectedMenu = step.to
            compare(dropdown.topIndex, step.top, "at option " + step.to)
        }
        const list = findChild(editRow(view, 0), "optionList").contentItem
        view.selectedMenu = 16
        tryVerify(() => Math.abs(list.contentY - list.itemAtIndex(10).y) < 1)
    }

    function test_portraitNumberIsStackedWithItsHighlightBelow() {
        const view = makeEdit(true, [{ name: "Limit", type: "numeric", tens: 3, decimal: 0, active: 60 },
                                     { name: "Alarm", options: [""] }])
        view.selectedMenu = 0
        tryVerify(() => editRow(view, 1) !== null)
        const stacked = editRow(view, 0)
        const plain = editRow(view, 1)
        fuzzyCompare(stacked.height, 2 * plain.height, 0.01)
        const highlight = findChild(stacked, "highlight")
        fuzzyCompare(highlight.y, stacked.height / 2, 0.01)
        compare(highlight.color, Style.highlightColour)
    }

    function test_detachedModelEmptiesTheEditPanel() {
        const view = makeEdit(false, [{ name: "A", options: ["x", "y"] }])
        tryCompare(findChild(view, "rows"), "count", 1)
        view.menuEditModel = null
        tryCompare(findChild(view, "rows"), "count", 0)
    }

    // ---- the digit field

    function test_fieldLayouts_data() {
        return [
            { tag: "two digits", tens: 2, decimal: 0, negative: false, time: false, boxes: "D D" },
            { tag: "signed with a decimal", tens: 4, decimal: 1, negative: true, time: false, boxes: "S D D D D . D" },
            { tag: "three-digit time", tens: 3, decimal: 0, negative: false, time: true, boxes: "D : D D" },
            { tag: "four-digit time", tens: 4, decimal: 0, negative: false, time: true, boxes: "D D : D D" },
            { tag: "two digits and decimals, time", tens: 2, decimal: 2, negative: false, time: true, boxes: "D D : D D" },
            { tag: "hours, minutes, seconds", tens: 4, decimal: 2, negative: false, time: true, boxes: "D D : D D : D D" }
        ]
    }

    function test_fieldLayouts(row) {
        const field = createTemporaryObject(fieldComponent, stage,
                                            { tens: row.tens, decimal: row.decimal,
                                              allowNegative: row.negative, time: row.time })
        const kinds = []
        for (let i = 0; i < field.boxCount; ++i) {
            const box = findChild(field, "box" + i)
            kinds.push(box.separator ? box.shown : box.digitIndex < 0 ? "S" : "D")
        }
        compare(kinds.join(" "), row.boxes)
    }

    function test_fieldShowsTheSignedValue() {
        const field = createTemporaryObject(fieldComponent, stage,
                                            { tens: 4, decimal: 1, allowNegative: true, active: -125 })
        compare(boxTexts(field), ["-", "0", "0", "1", "2", ".", "5"])
    }

    function test_fieldShowsOnlyTheLowestDigitsOfALongValue() {
        const field = createTemporaryObject(fieldComponent, stage, { tens: 2, active: 1234 })
        compare(boxTexts(field), ["3", "4"])
    }

    function test_fieldMarksThePositionThenTheDigit() {
        const field = createTemporaryObject(fieldComponent, stage,
                                            { tens: 2, decimal: 1, allowNegative: true, active: 50,
                                              rowIndex: 0 })
        // Open: the units digit (position 1) is hovered, nothing filled.
        field.menuOpenDropdown = 0
        field.selectedMenu = 1
        const units = findChild(field, "box2")
        compare(units.border.color, Style.backgroundColour)
        compare(units.color, Qt.rgba(0, 0, 0, 0))
        verify(field.selected)
        // A digit open: filled, and every box follows the value under edit.
        field.menuOpenDigit = 1
        field.selectedMenu = 40
        compare(units.color, Style.backgroundColour)
        compare(boxTexts(field), ["+", "0", "4", ".", "0"])
        field.selectedMenu = -10
        compare(boxTexts(field), ["-", "0", "1", ".", "0"])
        // Closed again, before a redraw: the last value under edit stays.
        field.menuOpenDigit = -1
        field.menuOpenDropdown = -1
        compare(boxTexts(field), ["-", "0", "1", ".", "0"])
    }
}
