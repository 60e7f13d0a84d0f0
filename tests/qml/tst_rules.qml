import QtQuick
import QtTest
import Zelvo

// The colour rules on their own: cells recoloured while a value meets a condition, and
// their configured colours back when it no longer does.
TestCase {
    id: testCase

    readonly property string configured: "#ffffff"
    readonly property string red: "#ff0000"
    readonly property string blue: "#0000ff"
    readonly property string green: "#00ff00"

    name: "Rules"

    function rule(channel, condition, value, background) {
        return { channel: channel, condition: condition, value: value, colourHeading: "#000001",
                 colourData: "#000002", colourMisc: "#000003", colourBackground: background,
                 active: false }
    }

    function makeHandler() {
        const handler = createTemporaryObject(handlerComponent, testCase, { model: pageModel })
        verify(handler)
        return handler
    }

    function makeCell(index) {
        return createTemporaryObject(cellComponent, testCase, { cellIndex: index })
    }

    function send(handler, channel, value) {
        handler.checkRule(channel, { dataString: String(value), dataVal: value })
    }

    function test_laterRuleDecidesAndEndingRuleHandsBack_data() {
        return [
            { tag: "red first", first: [10, "#ff0000"], second: [20, "#0000ff"],
              shown: ["#0000ff", "#ff0000", "#ffffff"] },
            { tag: "blue first", first: [20, "#0000ff"], second: [10, "#ff0000"],
              shown: ["#ff0000", "#ff0000", "#ffffff"] }
        ]
    }

    // Values 25, 15 and 5 against two "greater than" rules of one channel and cell.
    function test_laterRuleDecidesAndEndingRuleHandsBack(row) {
        const handler = makeHandler()
        const cell = makeCell(0)
        handler.addRule(rule(7, Backend.GREATER_THAN, row.first[0], row.first[1]), cell)
        handler.addRule(rule(7, Backend.GREATER_THAN, row.second[0], row.second[1]), cell)
        const seen = []
        for (const value of [25, 15, 5]) {
            send(handler, 7, value)
            seen.push(cell.color.toString())
        }
        compare(seen, row.shown)
        compare(cell.colorOne.toString(), "#000000")
    }

    function test_conditions_data() {
        return [
            { tag: "equal matches 3", condition: Backend.EQUAL, value: 3, matches: true },
            { tag: "equal matches 3.0", condition: Backend.EQUAL, value: 3.0, matches: true },
            { tag: "equal misses 3.0001", condition: Backend.EQUAL, value: 3.0001, matches: false },
            { tag: "less than", condition: Backend.LESS_THAN, value: 2.9, matches: true },
            { tag: "less than misses the threshold", condition: Backend.LESS_THAN, value: 3, matches: false },
            { tag: "greater than", condition: Backend.GREATER_THAN, value: 3.1, matches: true },
            { tag: "not a number meets nothing", condition: Backend.GREATER_THAN, value: NaN, matches: false },
            { tag: "unknown condition", condition: 7, value: 3, matches: false }
        ]
    }

    function test_conditions(row) {
        const handler = makeHandler()
        const cell = makeCell(0)
        handler.addRule(rule(7, row.condition, 3, red), cell)
        send(handler, 7, row.value)
        compare(cell.color.toString(), row.matches ? red : configured)
        compare(handler.rules[0].active, row.matches)
    }

    // A rule watches its own channel, whatever the cell shows, and takes effect only at
    // the next value of that channel.
    function test_ruleWaitsForItsOwnChannel() {
        const handler = makeHandler()
        const cell = makeCell(1)
        handler.addRule(rule(8, Backend.GREATER_THAN, 0, red), cell)
        compare(cell.color.toString(), configured)
        send(handler, 5, 10)
        compare(cell.color.toString(), configured)
        send(handler, 8, 10)
        compare(cell.color.toString(), red)
        send(handler, 8, -1)
        compare([cell.color.toString(), cell.colorTwo.toString()], ["#eeeeee", "#111111"])
    }

    // When the rule of one channel ends, a rule of another channel on the same cell that
    // still holds shows again, not the configured colours.
    function test_otherChannelsRuleShowsAgain() {
        const handler = makeHandler()
        const cell = makeCell(0)
        handler.addRule(rule(1, Backend.GREATER_THAN, 10, red), cell)
        handler.addRule(rule(2, Backend.GREATER_THAN, 10, blue), cell)
        send(handler, 1, 20)
        send(handler, 2, 20)
        compare(cell.color.toString(), blue)
        send(handler, 1, 0)
        compare(cell.color.toString(), blue)
        send(handler, 2, 0)
        compare(cell.color.toString(), configured)
    }

    function test_removeCellRenumbersAndDeactivateTouchesNoColour() {
        const handler = makeHandler()
        const first = makeCell(0)
        const second = makeCell(1)
        handler.addRule(rule(1, Backend.GREATER_THAN, 0, red), first)
        handler.addRule(rule(2, Backend.GREATER_THAN, 0, blue), second)
        handler.addRule(rule(1, Backend.LESS_THAN, 0, green), first)
        handler.removeCell(first)
        compare(handler.rules.length, 1)
        compare(Object.keys(handler.channelToRuleMap), ["2"])
        verify(handler.ruleToCellMap[0] === second)
        send(handler, 2, 1)
        compare(second.color.toString(), blue)
        handler.deactivateAllRules()
        compare(second.color.toString(), blue)
        verify(!handler.rules[0].active)
        handler.clear()
        compare(handler.rules.length, 0)
    }

    ListModel {
        id: pageModel

        ListElement { colourHeading: "#000000"; colourData: "#000000"; colourMisc: "#000000"; colourBackground: "#ffffff" }
        ListElement { colourHeading: "#000000"; colourData: "#111111"; colourMisc: "#000000"; colourBackground: "#eeeeee" }
    }

    Component {
        id: handlerComponent

        RuleHandler {}
    }

    // What the rules touch of a cell.
    Component {
        id: cellComponent

        QtObject {
            property int cellIndex: -1
            property color colorOne: "#000000"
            property color colorTwo: "#000000"
            property color colorThree: "#000000"
            property color color: "#ffffff"
        }
    }
}
