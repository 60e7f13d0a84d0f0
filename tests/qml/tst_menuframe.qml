import QtQuick
import QtTest
import Zelvo

// The menu frame with the real back end: its geometry, the title row's blinking icons,
// the edit model's rebuild and what the key strip reads of it.
TestCase {
    id: testCase

    property var window: null

    name: "MenuFrame"
    when: windowShown

    function init() {
        harness.reset()
        window = createTemporaryObject(mainComponent, null)
        verify(window)
    }

    function child(name) {
        return findChild(window.contentItem, name)
    }

    function stripIcons() {
        return [child("icon2").text, child("icon3").text]
    }

    readonly property var dropdownMap: ({ name: "Units", type: "dropdown", active: 1, options: ["m", "ft", "fathoms"] })
    readonly property var numericMap: ({ name: "Offset", type: "numeric", active: -125, tens: 3,
                                         decimal: 1, unit: "m", allownegative: true, time: false })

    function test_frameBesideTheStrip_data() {
        return [
            { tag: "landscape", orientation: Qt.LandscapeOrientation, width: 764, height: 480, rows: 8 },
            { tag: "portrait", orientation: Qt.PortraitOrientation, width: 480, height: 764, rows: 16 }
        ]
    }

    function test_frameBesideTheStrip(row) {
        harness.write("orientation", row.orientation)
        harness.write("state", Backend.MENU)
        const frame = child("menuLayout")
        verify(frame.visible)
        compare(Qt.rect(frame.x, frame.y, frame.width, frame.height), Qt.rect(0, 0, row.width, row.height))
        compare(window.menuMaxElements, row.rows)
        const background = child("menuBackground")
        verify(background.visible)
        compare(Qt.rect(background.x, background.y, background.width, background.height),
                Qt.rect(0, 0, row.width, row.height))
        compare(background.color, Style.backgroundColour)
        // Title and content share the height, less the spacing, one to rows.
        const title = child("menuTitleRow")
        const content = child("menuContent")
        const share = (row.height - 5) / (row.rows + 1)
        tryVerify(() => Math.abs(title.height - share) <= 1 && Math.abs(content.height - share * row.rows) <= 1,
                  1000, "title " + title.height + ", content " + content.height)
        compare(child("menuPage").height, content.height)
        harness.write("state", Backend.DATA)
        verify(!frame.visible)
        verify(!background.visible)
    }

    function test_oneViewForEachMenuState_data() {
        return [
            { tag: "list", state: Backend.MENU, view: "menuPage" },
            { tag: "edit", state: Backend.MENU_EDIT, view: "editPage" },
            { tag: "colour", state: Backend.MENU_COLOUR, view: "colourPage" },
            { tag: "preview", state: Backend.MENU_CELL_PREVIEW, view: "previewPage" },
            { tag: "sub-selection", state: Backend.MENU_SUBSELECT, view: "subSelectPage" },
            { tag: "event log", state: Backend.MENU_EVENTLOGS, view: "eventLogPage" }
        ]
    }

    function test_oneViewForEachMenuState(row) {
        harness.write("state", row.state)
        for (const view of ["menuPage", "editPage", "colourPage", "previewPage", "subSelectPage", "eventLogPage"])
            compare(child(view).visible, view === row.view, view)
    }

    function test_listAndTitle() {
        backend.menuModelEmitted("Settings", ["Display", "Network", "Alarms"])
        compare(window.menuTitle, "Settings")
        compare(child("menuTitle").text, "Settings")
        compare(child("menuTitle").style, Text.Outline)
        const rows = child("menuPage").menuModel
        compare(rows.count, 3)
        compare(rows.get(2).text, "Alarms")
        compare(rows.get(2).index, 2)
        backend.menuModelEmitted("Empty", [])
        compare(rows.count, 0)
        compare(window.menuTitle, "Empty")
    }

    function test_iconsBlinkOnTheirOwnTimers() {
        harness.write("state", Backend.MENU)
        const mob = child("warningMOB")
        const alarm = child("warningAlarm")
        compare(mob.text, "\ue030")
        compare(alarm.text, "\ue031")
        compare(alarm.x + alarm.width, mob.x)
        compare(mob.x + mob.width, child("menuTitleRow").width)
        compare(mob.width, mob.height)
        verify(!findChild(child("menuLayout"), "blinkTimer").running)
        // Only the alarm: it blinks one square in from the right end.
        harness.write("alarm", true)
        verify(findChild(child("menuLayout"), "blinkTimerAlarm").running)
        verify(!alarm.visible)
        tryVerify(() => alarm.visible, 700)
        verify(!mob.visible)
        tryVerify(() => !alarm.visible, 700)
        harness.write("MOB", true)
        tryVerify(() => mob.visible, 700)
        // Turned off while shown it hides at once, and shows at once when it returns.
        harness.write("MOB", false)
        verify(!mob.visible)
        verify(!findChild(child("menuLayout"), "blinkTimer").running)
        harness.write("MOB", true)
        verify(mob.visible)
        tryVerify(() => !mob.visible, 700)
        harness.write("alarm", false)
        harness.write("MOB", false)
    }

    function test_editRowsFromThePayload() {
        backend.menuEditModelEmitted("Depth", [dropdownMap, numericMap,
                                               { name: "More", type: "dropdown", active: 0, options: [""] }])
        compare(window.menuTitle, "Depth")
        const rows = window.menuEditModel
        compare(rows.count, 3)
        const dropdown = rows.get(0)
        compare([dropdown.name, dropdown.type, dropdown.active], ["Units", "dropdown", 1])
        compare(dropdown.options.count, 3)
        compare(dropdown.options.get(2).name, "fathoms")
        compare([dropdown.tens, dropdown.decimal, dropdown.unit, dropdown.allowNegative], [0, 0, "", false])
        const numeric = rows.get(1)
        compare(numeric.options.count, 0)
        compare([numeric.active, numeric.tens, numeric.decimal, numeric.unit, numeric.allowNegative, numeric.time],
                [-125, 3, 1, "m", true, false])
        compare(rows.get(2).options.count, 1)
        compare(rows.get(2).options.get(0).name, "")
        // A page without rows empties the model.
        backend.menuEditModelEmitted("Event log", [])
        compare(rows.count, 0)
        compare(window.menuTitle, "Event log")
    }

    function test_rebuildDestroysTheOldOptionsAndHidesTheModelMeanwhile() {
        const edit = child("editPage")
        const frame = child("menuLayout")
        backend.menuEditModelEmitted("Depth", [dropdownMap])
        // Hidden, the edit view holds no model; shown, it takes up the rows it finds.
        harness.write("state", Backend.MENU)
        compare(edit.menuEditModel, null)
        harness.write("state", Backend.MENU_EDIT)
        compare(edit.menuEditModel, window.menuEditModel)
        const oldOptions = window.menuEditModel.get(0).options
        compare(oldOptions.count, 3)
        const seen = []
        const record = () => seen.push(edit.menuEditModel === null ? "none" : edit.menuEditModel.count)
        edit.menuEditModelChanged.connect(record)
        backend.menuEditModelEmitted("Depth", [numericMap, dropdownMap])
        edit.menuEditModelChanged.disconnect(record)
        compare(seen, ["none", 2])
        verify(frame.enabled)
        verify(!child("sceneItem").enabled)
        wait(0)
        compare(oldOptions.count, undefined, "the first payload's option list is gone")
        compare(window.menuEditModel.get(1).options.count, 3)
        compare(findChild(edit, "editRow1").optionCount, 3)
    }

    function test_stripFollowsTheFrame() {
        const popup = child("buttonPopup")
        const strip = child("buttonDialog")
        verify(!popup.visible, "hidden at start")
        verify(!strip.show)
        harness.write("state", Backend.MENU)
        verify(popup.visible)
        compare(popup.border.width, 4)
        compare(stripIcons(), ["\ue001", "\ue002"])
        // A numeric row open for choosing a digit: left and right.
        backend.menuEditModelEmitted("Depth", [numericMap])
        harness.write("state", Backend.MENU_EDIT)
        harness.write("openDropdown", 0)
        tryVerify(() => child("editPage").numericSelected)
        compare(stripIcons(), ["\ue003", "\ue004"])
        harness.write("openDropdown", -1)
        tryVerify(() => !child("editPage").numericSelected)
        compare(stripIcons(), ["\ue001", "\ue002"])
        // A colour row of the picker open: left and right too.
        harness.write("state", Backend.MENU_COLOUR)
        harness.write("openDropdown", 1)
        compare(stripIcons(), ["\ue003", "\ue004"])
        harness.write("openDropdown", 0)
        compare(stripIcons(), ["\ue001", "\ue002"])
        // Leaving the menu keeps the strip on screen, at rest, for its usual time.
        harness.write("state", Backend.DATA)
        verify(popup.visible)
        compare(popup.x, 0)
        verify(strip.show)
        verify(findChild(child("buttonDialog"), "buttonTimer").running)
        compare(popup.border.width, 2)
    }

    function test_aNewListStopsTheSlideOut() {
        const popup = child("buttonPopup")
        backend.buttonPress(1)
        tryCompare(popup, "x", 0)
        findChild(child("buttonDialog"), "buttonTimer").triggered()
        tryVerify(() => popup.x > 0)
        backend.menuModelEmitted("Menu", ["A"])
        compare(popup.x, 0)
        wait(harness.scaledMs(150))
        compare(popup.x, 0)
    }

    Component {
        id: mainComponent

        Main {}
    }
}
