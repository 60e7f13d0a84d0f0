import QtQuick
import QtTest
import Zelvo

// The system pages as the real menu controller publishes them, in the main window, in
// both orientations: every label stays clear of its value, and every editable row is as
// deep as a row of a page without information rows.
TestCase {
    id: testCase

    property var window: null

    name: "SystemPageViews"
    when: windowShown

    function init() {
        harness.reset()
        // Values as long as the board reports them.
        harness.setIdentity("172.16.139.201", "PNZ4471K209", "1.00", "1.00")
        harness.addRemoteDisplay(70)
        window = createTemporaryObject(mainComponent, null)
        verify(window)
    }

    function editPage() {
        return findChild(window.contentItem, "editPage")
    }

    // Where a text's glyphs stand, in the edit view's own (unturned) coordinates.
    function textRect(text) {
        const free = text.width - text.leftPadding - text.rightPadding - text.contentWidth
        const x = text.leftPadding + (text.horizontalAlignment === Text.AlignHCenter ? free / 2 : 0)
        const y = text.topPadding
                  + (text.height - text.topPadding - text.bottomPadding - text.contentHeight) / 2
        const at = text.mapToItem(editPage(), x, y)
        return Qt.rect(at.x, at.y, text.contentWidth, text.contentHeight)
    }

    function itemRect(item) {
        const at = item.mapToItem(editPage(), 0, 0)
        return Qt.rect(at.x, at.y, item.width, item.height)
    }

    // On one line the label ends the gap before its value; stacked, it ends above it.
    function crowding(what, label, value) {
        if (label.width === 0 || value.width === 0)
            return []
        const sameLine = label.y < value.y + value.height && value.y < label.y + label.height
        if (sameLine && label.x + label.width + Style.labelGap > value.x + 0.5)
            return [what + ": label ends at " + (label.x + label.width) + ", value starts at " + value.x]
        if (!sameLine && label.y + label.height > value.y + 0.5)
            return [what + ": label ends at y " + (label.y + label.height) + ", value starts at " + value.y]
        return []
    }

    function infoProblems() {
        let found = []
        const count = editPage().menuDataModel.count
        for (let i = 0; i < count; ++i) {
            const row = findChild(editPage(), "infoRow" + i)
            if (!row)
                return ["information row " + i + " missing"]
            found = found.concat(crowding(row.model.name, textRect(findChild(row, "infoName")),
                                          textRect(findChild(row, "infoData"))))
        }
        return found
    }

    function editProblems(least) {
        let found = []
        const rows = findChild(editPage(), "rows")
        for (let i = 0; i < rows.count; ++i) {
            const row = findChild(editPage(), "editRow" + i)
            if (!row)
                return ["edit row " + i + " missing"]
            const depth = row.stacked ? 2 * least : least
            if (row.height < depth - 0.01)
                found.push(row.model.name + ": " + row.height + " deep, " + depth + " wanted")
            const number = findChild(row, "box0")
            const value = number ? itemRect(number) : textRect(findChild(row, "value"))
            found = found.concat(crowding(row.model.name, textRect(findChild(row, "label")), value))
        }
        // The row lit on opening is wholly in sight.
        const lit = findChild(editPage(), "editRow0")
        if (lit && (lit.y < rows.contentY - 0.5 || lit.y + lit.height > rows.contentY + rows.height + 0.5))
            found.push("the first row lies outside the list: " + lit.y + " to " + (lit.y + lit.height)
                       + " of " + rows.contentY + " to " + (rows.contentY + rows.height))
        return found
    }

    // Text is fitted as it is laid out: a few frames' grace, then the verdict, with why.
    function settle(problems) {
        for (let i = 0; i < 20 && problems().length > 0; ++i)
            wait(20)
        compare(problems().join("; "), "")
    }

    function test_labelsClearOfValuesAndRowsReadable_data() {
        const pages = [
            { tag: "timer", path: ["Timer"], editRows: true },
            { tag: "statistics", path: ["This Display", "Statistics"], editRows: false },
            // Its rows lead to the service page, reached without being shown.
            { tag: "about", path: ["This Display", "About Device"], editRows: false },
            { tag: "network", path: ["System", "Network Statistics"], editRows: true },
            { tag: "remote display", path: ["System", "Remote Displays", "Display (70)"], editRows: true }
        ]
        const rows = []
        for (const orientation of [Qt.LandscapeOrientation, Qt.PortraitOrientation]) {
            for (const page of pages) {
                rows.push({ tag: page.tag + (orientation === Qt.LandscapeOrientation ? ", landscape" : ", portrait"),
                            path: page.path, editRows: page.editRows, orientation: orientation })
            }
        }
        return rows
    }

    function test_labelsClearOfValuesAndRowsReadable(row) {
        harness.write("orientation", row.orientation)
        // An ordinary page's row: the man-overboard page has no information rows.
        verify(harness.openMenuPage(["MOB"]))
        waitForItemPolished(findChild(window.contentItem, "menuLayout"))
        tryVerify(() => findChild(editPage(), "editRow0") !== null)
        const least = findChild(editPage(), "editRow0").height

        verify(harness.openMenuPage(row.path))
        compare(window.menuTitle, row.path[row.path.length - 1])
        tryVerify(() => editPage().menuDataModel.count > 0)
        settle(infoProblems)
        const rows = findChild(editPage(), "rows")
        compare(rows.visible, row.editRows)
        if (row.editRows) {
            tryVerify(() => findChild(editPage(), "editRow" + (rows.count - 1)) !== null)
            settle(() => editProblems(least))
        }
    }

    Component {
        id: mainComponent

        Main {}
    }
}
