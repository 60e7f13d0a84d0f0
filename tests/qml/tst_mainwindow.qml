import QtQuick
import QtQuick.Controls
import QtTest
import Zelvo

// The window: start screen, screen states, the turned scene and the theme.
TestCase {
    id: testCase

    name: "MainWindow"
    when: windowShown

    function init() {
        harness.reset()
    }

    function scene(window) {
        return findChild(window.contentItem, "sceneItem")
    }

    function grid(window) {
        return findChild(window.contentItem, "gridMain")
    }

    function test_startScreenBeforeFirstPage() {
        const window = createTemporaryObject(mainComponent, null)
        compare(window.width, 800)
        compare(window.height, 480)
        verify(!grid(window).visible)
        compare(findChild(window.contentItem, "gridBackground").color, Qt.color("transparent"))
        compare(findChild(window.contentItem, "startupMessage").text, "PNZ4471K209")
        compare(findChild(window.contentItem, "logo").status, Image.Ready)
        compare(scene(window).state, "DATA")
    }

    function test_firstPageShowsTheGridOnItsBorderColour() {
        const window = createTemporaryObject(mainComponent, null)
        harness.showNineCells([1, 2, 3, 4, 5, 6, 7, 8, 9])
        tryVerify(() => grid(window).visible)
        const background = findChild(window.contentItem, "gridBackground")
        verify(background.visible)
        compare(background.color, Qt.color("black"))
    }

    function test_sceneStateFollowsTheBackEnd_data() {
        return [
            { tag: "DATA", state: Backend.DATA, scene: "DATA" },
            { tag: "MENU", state: Backend.MENU, scene: "MENU" },
            { tag: "MENU_EDIT", state: Backend.MENU_EDIT, scene: "MENU_EDIT" },
            { tag: "MENU_COLOUR", state: Backend.MENU_COLOUR, scene: "MENU_COLOUR" },
            { tag: "preview has its own name", state: Backend.MENU_CELL_PREVIEW, scene: "MENU_PREVIEW" },
            { tag: "MENU_SUBSELECT", state: Backend.MENU_SUBSELECT, scene: "MENU_SUBSELECT" },
            { tag: "MENU_EVENTLOGS", state: Backend.MENU_EVENTLOGS, scene: "MENU_EVENTLOGS" },
            { tag: "SELECT", state: Backend.SELECT, scene: "SELECT" },
            { tag: "ALARM", state: Backend.ALARM, scene: "ALARM" },
            { tag: "TEST", state: Backend.TEST, scene: "TEST" },
            { tag: "unknown value", state: 15, scene: "DATA" }
        ]
    }

    function test_sceneStateFollowsTheBackEnd(row) {
        const window = createTemporaryObject(mainComponent, null)
        harness.write("state", Backend.SELECT)
        harness.write("state", row.state)
        compare(scene(window).state, row.scene)
    }

    function test_menusAndTestPageHideTheGrid_data() {
        return [
            { tag: "menu, edit, data", states: [Backend.MENU, Backend.MENU_EDIT, Backend.DATA],
              visible: [false, false, true] },
            { tag: "test and back", states: [Backend.TEST, Backend.DATA], visible: [false, true] },
            { tag: "menu straight to test", states: [Backend.MENU, Backend.TEST, Backend.DATA],
              visible: [false, false, true] },
            { tag: "selection and alarm keep the page", states: [Backend.SELECT, Backend.ALARM],
              visible: [true, true] }
        ]
    }

    function test_menusAndTestPageHideTheGrid(row) {
        const window = createTemporaryObject(mainComponent, null)
        harness.showNineCells([1, 2, 3, 4, 5, 6, 7, 8, 9])
        tryVerify(() => grid(window).visible)
        for (let i = 0; i < row.states.length; ++i) {
            harness.write("state", row.states[i])
            compare(grid(window).visible, row.visible[i], "after state " + row.states[i])
        }
    }

    function test_aPageArrivingInAMenuShowsTheGridAgain() {
        const window = createTemporaryObject(mainComponent, null)
        harness.write("state", Backend.MENU)
        harness.showNineCells([1, 2, 3, 4, 5, 6, 7, 8, 9])
        tryVerify(() => grid(window).visible)
        harness.write("state", Backend.DATA)
        verify(grid(window).visible)
    }

    function test_orientationTurnsTheScene_data() {
        return [
            { tag: "landscape", orientation: Qt.LandscapeOrientation, width: 800, height: 480,
              rotation: 0, overlayHeight: 480 },
            { tag: "portrait", orientation: Qt.PortraitOrientation, width: 480, height: 800,
              rotation: -90, overlayHeight: 760 },
            { tag: "inverted portrait", orientation: Qt.InvertedPortraitOrientation, width: 480,
              height: 800, rotation: 90, overlayHeight: 760 }
        ]
    }

    function test_orientationTurnsTheScene(row) {
        harness.write("orientation", row.orientation)
        const window = createTemporaryObject(mainComponent, null)
        const sceneItem = scene(window)
        compare(sceneItem.width, row.width)
        compare(sceneItem.height, row.height)
        compare(sceneItem.rotation, row.rotation)
        compare(window.contentOrientation, row.orientation)
        // Turned about its centre, the scene covers the window exactly.
        const corner = sceneItem.mapToItem(window.contentItem, 0, 0)
        const opposite = sceneItem.mapToItem(window.contentItem, sceneItem.width, sceneItem.height)
        compare(Math.min(corner.x, opposite.x), 0)
        compare(Math.max(corner.x, opposite.x), 800)
        compare(Math.max(corner.y, opposite.y), 480)
        if (row.rotation === -90)
            compare(corner.y, 480, "the scene's top edge lies along the physical left edge")
        const overlay = window.Overlay.overlay
        compare(overlay.parent, sceneItem)
        tryCompare(overlay, "height", row.overlayHeight)
        compare(overlay.width, row.width)
        compare(overlay.rotation, 0)
        compare(Qt.point(overlay.x, overlay.y), Qt.point(0, 0))
    }

    function test_aLaterOrientationChangeIsFollowed() {
        const window = createTemporaryObject(mainComponent, null)
        harness.write("orientation", Qt.PortraitOrientation)
        compare(scene(window).rotation, -90)
        tryCompare(window.Overlay.overlay, "height", 760)
        compare(window.Overlay.overlay.width, 480)
        compare(window.Overlay.overlay.rotation, 0)
    }

    function test_themeFollowsDarkMode() {
        compare(Style.textColour, Qt.color("black"))
        compare(Style.backgroundColour, Qt.color("white"))
        compare(Style.secondaryColour, Qt.color("#AAAAAA"))
        harness.write("darkMode", true)
        compare(Style.textColour, Qt.color("white"))
        compare(Style.backgroundColour, Qt.color("black"))
        compare(Style.secondaryColour, Qt.color("#222222"))
        compare(Style.highlightColour, Qt.color("#7f7f7f"))
        compare(Style.contrastColour, Qt.color("red"))
        compare(Style.buttonWidth, 40)
    }

    Component {
        id: mainComponent

        Main {}
    }
}
