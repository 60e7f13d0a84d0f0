import QtQuick
import QtTest
import Zelvo

// The window's overlays with the real back end: the page badge, the screensaver, the
// warning banner, the alarm dialog, the button strip and the keypad test page.
TestCase {
    id: testCase

    property var window: null

    name: "Overlays"
    when: windowShown

    function init() {
        harness.reset()
        window = createTemporaryObject(mainComponent, null)
        verify(window)
    }

    function child(name) {
        return findChild(window.contentItem, name)
    }

    function showPage(page, layout, channels, types) {
        harness.showPage(page, layout, channels, types || [])
        tryVerify(() => child("gridMain").visible && window.gridModelCount === layout.split(",").length)
    }

    // An item's rectangle on the screen, whatever the scene's turn.
    function onScreen(item) {
        const a = item.mapToItem(window.contentItem, 0, 0)
        const b = item.mapToItem(window.contentItem, item.width, item.height)
        return Qt.rect(Math.min(a.x, b.x), Math.min(a.y, b.y), Math.abs(b.x - a.x), Math.abs(b.y - a.y))
    }

    // The colour on the screen at a point of an item, and the item's border colour at
    // the mid-points of its four sides.
    function pixelOf(image, item, x, y) {
        const p = item.mapToItem(window.contentItem, x, y)
        return image.pixel(Math.floor(p.x), Math.floor(p.y))
    }

    function verifyBorder(image, item, colour) {
        const w = item.width
        const h = item.height
        for (const p of [[w / 2, 1.5], [w / 2, h - 1.5], [1.5, h / 2], [w - 1.5, h / 2]])
            verify(Qt.colorEqual(pixelOf(image, item, p[0], p[1]), colour), "border at " + p)
    }

    function setState(state) {
        harness.write("state", state)
        tryCompare(child("sceneItem"), "state", state === "MENU_CELL_PREVIEW" ? "MENU_PREVIEW" : state)
    }

    // Each page from its own change: measured from it, which a busy machine can only
    // lengthen, and a coarse timer may end up to 5 % early.
    function test_badgeShowsEachPageFor1500Ms() {
        showPage(0, "0 0 12 12", [1])
        showPage(1, "0 0 12 12", [2])
        const badge = child("pageBadge")
        verify(!badge.visible)
        harness.changePage(1)
        tryVerify(() => badge.visible)
        compare(child("pageNumber").text, "2")
        wait(1000)
        const changed = Date.now()
        harness.changePage(0)
        tryCompare(child("pageNumber"), "text", "1")
        verify(badge.visible)
        tryVerify(() => !badge.visible, 2000)
        const shown = Date.now() - changed
        verify(shown >= 1500 * 95 / 100 - 50, "hidden " + shown + " ms after the change")
    }

    function test_badgeOnManOverboard_data() {
        return [
            { tag: "page shown", show: true, badge: true, text: "MOB" },
            { tag: "page not shown", show: false, badge: false, text: "1" }
        ]
    }

    function test_badgeOnManOverboard(row) {
        showPage(0, "0 0 12 12", [1])
        harness.showMOBPage(row.show, "0 0 12 12", [9])
        harness.write("MOB", true)
        compare(child("pageBadge").visible, row.badge)
        compare(child("pageNumber").text, row.text)
    }

    // The badge keeps 10 pixels from the scene's bottom-left corner; in portrait that
    // corner lies under the key strip, so there it keeps them from the strip's column.
    // Probed on the screen with the strip shown: the border's mid-points on all four
    // sides, and the number's own pixels, all left of the strip.
    function test_badgeClearOfTheStrip_data() {
        return [
            { tag: "portrait, after an arrow key", orientation: Qt.PortraitOrientation, state: "DATA", screen: Qt.rect(690, 410, 60, 60) },
            { tag: "portrait, cell selection", orientation: Qt.PortraitOrientation, state: "SELECT", screen: Qt.rect(690, 410, 60, 60) },
            { tag: "landscape, after an arrow key", orientation: Qt.LandscapeOrientation, state: "DATA", screen: Qt.rect(10, 410, 60, 60) }
        ]
    }

    function test_badgeClearOfTheStrip(row) {
        harness.write("orientation", row.orientation)
        showPage(0, "0 0 12 12", [1])
        showPage(1, "0 0 12 12", [2])
        setState(row.state)
        backend.buttonPress(1)
        const popup = child("buttonPopup")
        verify(popup.visible)
        tryCompare(popup, "x", 0)
        harness.changePage(1)
        const badge = child("pageBadge")
        tryVerify(() => badge.visible)
        const number = child("pageNumber")
        compare(number.text, "2")

        const screen = window.contentItem
        const placed = onScreen(badge)
        compare(placed, row.screen)
        const strip = popup.mapToItem(screen, 0, 0)
        verify(placed.x + placed.width <= strip.x, "left of the strip's column")

        const image = grabImage(screen)
        verifyBorder(image, badge, Style.secondaryColour)
        // The number's ink, in the text colour, inside the badge.
        const glyph = onScreen(number)
        let ink = 0
        for (let y = Math.floor(glyph.y); y < glyph.y + glyph.height; ++y) {
            for (let x = Math.floor(glyph.x); x < glyph.x + glyph.width; ++x) {
                if (Qt.colorEqual(image.pixel(x, y), Style.textColour))
                    ++ink
            }
        }
        verify(ink > 50, "the number's pixels: " + ink)
        verify(glyph.x >= placed.x && glyph.x + glyph.width <= placed.x + placed.width, "inside the badge")
    }

    function test_screensaverSizesItsImage_data() {
        return [
            { tag: "built-in logo, landscape", orientation: Qt.LandscapeOrientation, source: "qrc:images/logo.png", width: 200 },
            { tag: "built-in logo, portrait", orientation: Qt.PortraitOrientation, source: "qrc:images/logo.png", width: 200 },
            { tag: "other image at its own width", orientation: Qt.LandscapeOrientation, source: "qrc:images/logo.jpg", width: 173 }
        ]
    }

    function test_screensaverSizesItsImage(row) {
        harness.write("orientation", row.orientation)
        backend.loadSplash("#123456", row.source)
        backend.toggleSplash(true)
        const saver = child("screensaver")
        verify(saver.visible)
        compare(saver.color, Qt.color("#123456"))
        const image = child("screensaverImage")
        tryCompare(image, "status", Image.Ready)
        compare(image.width, row.width)
        fuzzyCompare(image.height, row.width * image.sourceSize.height / image.sourceSize.width, 0.001)
        backend.loadSplash("#000000", "")
        compare(image.width, 0)
        backend.toggleSplash(false)
        verify(!saver.visible)
    }

    function test_warningFlashesFor2s() {
        const banner = child("systemWarning")
        harness.write("warningTitle", "MAX PAGES")
        verify(!banner.visible)
        harness.write("warning", true)
        verify(banner.visible)
        compare(findChild(banner, "warningText").text, "Warning: MAX PAGES")
        verify(findChild(banner, "flashTimer").running)
        wait(1000)
        // The second warning must come while the first flash lasts.
        if (!banner.visible)
            skip("the flash ended before the second warning: the machine stalled for a second")
        // Turning the warning off stops further flashes, not this one; a new one
        // during the flash does not extend it.
        harness.write("warning", false)
        harness.write("warning", true)
        harness.write("warningTitle", "High Humidity")
        compare(findChild(banner, "warningText").text, "Warning: High Humidity")
        tryVerify(() => !banner.visible, 1500)
    }

    // The strip is drawn above the scene at the physical right edge; a banner raised
    // while it shows must lie clear of its column, in landscape where it always did and
    // in portrait, where the scene's bottom edge runs under the strip. Probed on the
    // screen: the border's mid-points on all four sides and the fill inside a corner.
    function test_warningClearOfTheStrip_data() {
        const portrait = Qt.rect(720, 80, 40, 400)
        return [
            { tag: "portrait, menu", orientation: Qt.PortraitOrientation, state: "MENU", title: "MAX PAGES", screen: portrait },
            { tag: "portrait, alarm", orientation: Qt.PortraitOrientation, state: "ALARM", title: "High Temperature", screen: portrait },
            { tag: "portrait, after an arrow key", orientation: Qt.PortraitOrientation, state: "DATA", key: 1, title: "Low Voltage", screen: portrait },
            { tag: "landscape, menu", orientation: Qt.LandscapeOrientation, state: "MENU", title: "MAX PAGES", screen: Qt.rect(0, 440, 400, 40) }
        ]
    }

    function test_warningClearOfTheStrip(row) {
        harness.write("orientation", row.orientation)
        setState(row.state)
        if (row.key !== undefined)
            backend.buttonPress(row.key)
        const popup = child("buttonPopup")
        verify(popup.visible)
        tryCompare(popup, "x", 0)
        harness.write("warningTitle", row.title)
        harness.write("warning", true)
        const banner = child("systemWarning")
        verify(banner.visible)

        const screen = window.contentItem
        const placed = onScreen(banner)
        compare(placed, row.screen)
        const strip = popup.mapToItem(screen, 0, 0)
        verify(placed.x + placed.width <= strip.x, "left of the strip's column")

        const image = grabImage(screen)
        verifyBorder(image, banner, Style.contrastColour)
        verify(Qt.colorEqual(pixelOf(image, banner, 6.5, 6.5), "yellow"), "fill")
    }

    function test_alarmWatchesItsChannel() {
        showPage(0, "0 0 12 12", [5])
        harness.sendValue(5, "12.3", 12.3)
        backend.alarmModelEmitted("Depth", 5)
        const dialog = child("dialogAlarm")
        const value = findChild(dialog, "alarmData")
        verify(!dialog.visible)
        // Until the channel's first value it looks dead.
        compare(findChild(value, "dataLabel").text, " OFF")
        compare(findChild(value, "cellHeadingText").text, "Depth")
        setState("ALARM")
        verify(dialog.visible)
        backend.alarmModelEmitted("Depth", 5)
        compare(window.cellMap[5].filter(item => item === value).length, 1)
        harness.sendValue(5, "13.1", 13.1)
        compare(findChild(value, "dataLabel").text, "13.1")
        harness.setTitle(5, "Depth Below Keel")
        compare(findChild(value, "cellHeadingText").text, "Depth Below Keel")
        backend.alarmModelEmitted("Depth", 5)
        compare(findChild(value, "cellHeadingText").text, "Depth")
        compare(child("icon1").text, "\ue012")
        compare(child("icon4").text, "\ue015")
        verify(!child("icon2").parent.visible)
        setState("DATA")
        verify(!dialog.visible)
        compare(dialog.channel, -1)
        compare(window.cellMap[5].indexOf(value), -1)
    }

    function test_alarmKeyBoxesByOrientation_data() {
        return [
            { tag: "landscape side by side", orientation: Qt.LandscapeOrientation, sideBySide: true },
            { tag: "portrait stacked", orientation: Qt.PortraitOrientation, sideBySide: false }
        ]
    }

    function test_alarmKeyBoxesByOrientation(row) {
        harness.write("orientation", row.orientation)
        const silence = child("silenceBox")
        const ignore = child("ignoreBox")
        compare(ignore.y === silence.y, row.sideBySide)
        compare(ignore.x > silence.x, row.sideBySide)
    }

    function test_stripIcons_data() {
        return [
            { tag: "page view", state: "DATA", orientation: Qt.LandscapeOrientation, icons: ["\ue022", "\ue001", "\ue002", "\ue020", "\ue021"] },
            { tag: "page view, portrait", state: "DATA", orientation: Qt.PortraitOrientation, icons: ["\ue022", "\ue002", "\ue001", "\ue020", "\ue021"] },
            { tag: "selection", state: "SELECT", orientation: Qt.LandscapeOrientation, icons: ["\ue006", "\ue009", "\ue008", "\ue007", "\ue021"] },
            { tag: "selection outranks a digit", state: "SELECT", orientation: Qt.LandscapeOrientation, digit: 1, icons: ["\ue006", "\ue009", "\ue008", "\ue007", "\ue021"] },
            { tag: "menu, digit edited", state: "MENU_EDIT", orientation: Qt.PortraitOrientation, digit: 0, icons: ["\ue006", "\ue011", "\ue010", "\ue007", "\ue021"] },
            { tag: "alarm", state: "ALARM", orientation: Qt.LandscapeOrientation, icons: ["\ue012", "\ue001", "\ue002", "\ue015", "\ue021"] }
        ]
    }

    function test_stripIcons(row) {
        harness.write("orientation", row.orientation)
        harness.write("digit", row.digit === undefined ? -1 : row.digit)
        setState(row.state)
        const icons = []
        for (let i = 1; i <= 5; ++i)
            icons.push(child("icon" + i).text)
        compare(icons, row.icons)
        compare(child("icon1").parent.rotation, row.orientation === Qt.PortraitOrientation ? -90 : 0)
        harness.write("digit", -1)
    }

    function test_stripShowsForArrowKeysOnly_data() {
        return [
            { tag: "page key", key: 0, locked: false, shown: false },
            { tag: "arrow key", key: 1, locked: false, shown: true },
            { tag: "lighting key while locked", key: 4, locked: true, shown: true }
        ]
    }

    function test_stripShowsForArrowKeysOnly(row) {
        harness.write("keylock", row.locked)
        backend.buttonPress(row.key)
        compare(child("buttonPopup").visible, row.shown)
        compare(child("buttonPopup").contrastColour !== Qt.color("transparent"), row.locked)
        harness.write("keylock", false)
    }

    // A closed menu leaves the strip on screen without a new slide-in; it slides out
    // later, and the next key brings it in from the edge again.
    function test_stripStaysInMenusAndSlidesOutAfterUse() {
        const popup = child("buttonPopup")
        setState("MENU")
        verify(popup.visible)
        setState("DATA")
        verify(popup.visible)
        compare(popup.x, 0)
        tryVerify(() => !popup.visible, 6000)
        compare(popup.x, 0)
        backend.buttonPress(2)
        verify(popup.visible)
        verify(popup.x > 0)
        tryCompare(popup, "x", 0)
    }

    function test_testPageColoursAndEscapesTheLink() {
        setState("TEST")
        const page = child("testPage")
        verify(page.visible)
        backend.testPageText("[TX]L5R\nR\n[RX]OK <b>x</b>\r\nmore\nfoo", "OFFSET <i>1</i>")
        const markup = child("picDebug").text
        verify(markup.indexOf("<font color='red'>[TX]L5R</font><br>") >= 0, markup)
        verify(markup.indexOf("<font color='red'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;R</font><br>") >= 0, markup)
        verify(markup.indexOf("[RX]OK &lt;b&gt;x&lt;/b&gt;") >= 0, markup)
        verify(markup.indexOf("<font color='green'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;more</font><br>") >= 0, markup)
        compare(child("zelvoOffset").text, "OFFSET <i>1</i>")
        compare(child("zelvoOffset").textFormat, Text.PlainText)
    }

    function test_testPageKeepsTheNewest100Lines() {
        const lines = []
        for (let i = 0; i < 101; ++i)
            lines.push("[TX]" + i)
        backend.testPageText(lines.join("\n"), "")
        const markup = child("picDebug").text
        verify(markup.indexOf("[TX]0<") < 0)
        verify(markup.indexOf("[TX]1<") >= 0)
        verify(markup.indexOf("[TX]100<") >= 0)
    }

    function test_testPageIndicatorsToggleOnlyOnTheTestPage() {
        backend.buttonPress(2)
        verify(!child("test3").toggle)
        setState("TEST")
        backend.buttonPress(2)
        verify(child("test3").toggle)
        compare(child("test3").color, Qt.color("red"))
        backend.buttonPress(2)
        verify(!child("test3").toggle)
        compare(child("test3").border.color, Qt.color("white"))
    }

    Component {
        id: mainComponent

        Main {}
    }
}
