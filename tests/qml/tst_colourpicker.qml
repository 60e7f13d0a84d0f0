import QtQuick
import QtTest
import Zelvo

// The colour picker fed as the controller feeds it, through the back end's colour page
// model: slider rows shown for presets and "Custom" only, the swatch following the
// highlighted choice or value, and the lit row.
TestCase {
    id: testCase

    name: "ColourPicker"
    when: windowShown
    visible: true

    width: 800
    height: 800

    readonly property var names: ["White", "Grey", "Black", "Red", "Orange", "Yellow", "Green",
                                  "Cyan", "Blue", "Purple", "Magenta", "Preset 1", "Preset 2",
                                  "Preset 3", "Custom"]

    Item {
        id: stage

        width: 760
        height: 400
    }

    Component {
        id: pickerComponent

        MenuColourPicker {
            visible: true
            menuMaxElements: 8
        }
    }

    function range(count, step) {
        const values = []
        for (let i = 0; i < count; ++i)
            values.push(i * step)
        return values
    }

    // Publishes a colour page whose colour row stands at `choice`, with hue, saturation
    // and value at option indices h, s, v.
    function publish(choice, h, s, v) {
        backend.menuColourModelEmitted("Title Colour", [
            { name: "Colour", active: choice, type: "dropdown", options: names },
            { name: "Hue", active: h, type: "dropdown", options: range(37, 10) },
            { name: "Saturation", active: s, type: "dropdown", options: range(101, 1) },
            { name: "Value", active: v, type: "dropdown", options: range(101, 1) }
        ])
    }

    function makePicker(portrait) {
        const picker = createTemporaryObject(pickerComponent, stage,
                                             { portrait: !!portrait,
                                               menuMaxElements: portrait ? 16 : 8 })
        picker.selectedMenu = 0
        return picker
    }

    // The slider rows and the swatch lie in the picker's overlay pop-up, whose items are
    // no children of the picker.
    function part(picker, name) {
        const overlay = findChild(picker, "colourOverlay")
        return findChild(picker, name) || findChild(overlay.contentItem, name)
    }

    // Equal as shown: colours made from hue, saturation and value compare unequal to the
    // same colour given in RGB.
    function sameColour(a, b) {
        const name = c => typeof c === "string" ? String(Qt.color(c)) : String(c)
        return name(a) === name(b)
    }

    function init() {
        harness.reset()
    }

    function test_beforeTheFirstPageTheValuesAreTheDefaults() {
        const picker = makePicker()
        compare(picker.menuColourModel.count, 3)
        compare(picker.hue, 0)
        compare(picker.saturation, 1)
        compare(picker.value, 1)
        verify(sameColour(part(picker, "swatch").color, "black"))
    }

    function test_namedColourHidesTheSliders() {
        const picker = makePicker()
        publish(3, 0, 100, 100) // "Red"
        verify(!part(picker, "hueRow").visible)
        verify(!part(picker, "valueRow").visible)
        const swatch = part(picker, "swatch")
        tryVerify(() => sameColour(swatch.color, "#ff0000"))
        // Below the colour row: all of the height but one row.
        fuzzyCompare(swatch.height, (400 - 10) - ((400 - 10) / 8 + 5), 0.01)
    }

    function test_presetOrCustomShowsTheSliders_data() {
        return [
            { tag: "preset 1", choice: 11, rows: 3 },
            { tag: "custom", choice: 14, rows: 3 },
            { tag: "custom in portrait", choice: 14, rows: 3, portrait: true }
        ]
    }

    function test_presetOrCustomShowsTheSliders(data) {
        const picker = makePicker(data.portrait)
        stage.width = data.portrait ? 440 : 760
        stage.height = data.portrait ? 720 : 400
        publish(data.choice, 21, 50, 100)
        verify(part(picker, "hueRow").visible)
        verify(part(picker, "saturationRow").visible)
        verify(part(picker, "valueRow").visible)
        const s = data.portrait ? 2 : 1
        const rowHeight = (stage.height - 10) / picker.menuMaxElements
        fuzzyCompare(part(picker, "swatch").height,
                     (stage.height - 10) - (rowHeight + 5) * (s + 3), 0.01)
        compare(picker.hue, 210)
        compare(picker.saturation, 50)
        tryVerify(() => sameColour(part(picker, "swatch").color, Qt.hsva(210 / 360, 0.5, 1, 1)))
        stage.width = 760
        stage.height = 400
    }

    function test_openColourRowPreviewsTheHighlightedChoice() {
        const picker = makePicker()
        publish(14, 0, 0, 50)
        const swatch = part(picker, "swatch")
        picker.menuOpenDropdown = 0
        picker.selectedMenu = 6
        verify(sameColour(swatch.color, "#008000")) // "Green" is the SVG green
        picker.selectedMenu = 9 // "Purple" as it is stored, not the SVG purple
        verify(sameColour(swatch.color, "#8000ff"))
        harness.write("preset2", Qt.color("#123456"))
        picker.selectedMenu = 12
        verify(sameColour(swatch.color, "#123456"))
        picker.selectedMenu = 14 // "Custom" names no colour: the swatch stays
        verify(sameColour(swatch.color, "#123456"))
        picker.menuOpenDropdown = -1
        picker.selectedMenu = 0
        verify(sameColour(swatch.color, Qt.hsva(0, 0, 0.5, 1)))
    }

    function test_openHueRowFollowsTheHighlightedOption() {
        const picker = makePicker()
        publish(14, 12, 100, 100) // 120 degrees
        const swatch = part(picker, "swatch")
        const handle = findChild(part(picker, "hueSlider"), "handle")
        const stored = handle.x
        picker.menuOpenDropdown = 1
        picker.selectedMenu = 24
        compare(picker.hue, 240)
        verify(sameColour(swatch.color, "#0000ff"))
        verify(handle.x > stored)
        compare(handle.border.width, 2)
        picker.menuOpenDropdown = -1
        picker.selectedMenu = 1
        compare(picker.hue, 120)
        verify(sameColour(swatch.color, "#00ff00"))
        compare(handle.x, stored)
        compare(handle.border.width, 0)
    }

    function test_highlightMovesFromTheColourRowToHue() {
        const picker = makePicker()
        publish(14, 0, 0, 100)
        const colourRow = findChild(part(picker, "colourRow"), "editRow0")
        verify(sameColour(findChild(colourRow, "highlight").color, Style.highlightColour))
        verify(sameColour(part(picker, "hueRow").color, "transparent"))
        picker.selectedMenu = 1
        verify(sameColour(findChild(colourRow, "highlight").color, "transparent"))
        verify(sameColour(part(picker, "hueRow").color, Style.highlightColour))
    }

    function test_republishingReplacesTheColourRow() {
        const picker = makePicker()
        publish(14, 0, 0, 100)
        publish(2, 0, 0, 0)
        compare(picker.menuEditModel.count, 1)
        compare(picker.menuEditModel.get(0).active, 2)
        compare(picker.menuEditModel.get(0).options.count, 15)
        compare(picker.menuColourModel.get(0).options.count, 37)
        verify(!part(picker, "hueRow").visible)
    }
}
