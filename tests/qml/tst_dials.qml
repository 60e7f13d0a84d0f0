import QtQuick
import QtTest
import Zelvo

// The analogue cell on its own: which face a channel or override chooses, how a value
// becomes an angle, the short way round, and what a dead channel shows.
TestCase {
    id: testCase

    name: "Dials"
    when: windowShown

    // A started dial on a channel, as the page grid starts one.
    function makeDial(channel, override, properties) {
        const dial = createTemporaryObject(dialComponent, stage,
                                           Object.assign({ width: 300, height: 300, forceDial: override || 0 },
                                                         properties || {}))
        dial.channels = [{ channel: channel }]
        dial.dataStruct.channel = channel
        dial.dataStruct.dataText = "0"
        dial.dataStruct.dataVal = 0
        dial.setStartValue()
        verify(dial.animate)
        return dial
    }

    function send(dial, text, value) {
        dial.dataStruct.dataText = text
        dial.dataStruct.dataVal = value
        dial.dataStructUpdated()
    }

    // The type name of the loaded face ("Compass", "Rudder", ...).
    function face(dial) {
        return typeName(findChild(dial, "analogueLoader").item)
    }

    function typeName(item) {
        return String(item).split("_QML")[0].split("(")[0]
    }

    function test_faceByChannelAndOverride_data() {
        return [
            { tag: "heading", channel: 73, override: Backend.NONE, face: "Compass", title: "HDG °M" },
            { tag: "speed override beats the boat-speed channel", channel: 65, override: Backend.SPEED, face: "TWS", title: "BSP KT" },
            { tag: "boat speed", channel: 65, override: Backend.NONE, face: "BSP", title: "BSP KT" },
            { tag: "wind angle beats the depth override", channel: 81, override: Backend.DEPTH, face: "AWA", title: "AWA   " },
            { tag: "heading override beats the rudder", channel: 11, override: Backend.HEADING, face: "Compass", title: "RUDDER" },
            { tag: "compass beats the rudder override", channel: 73, override: Backend.RUDDER, face: "Compass", title: "HDG °M" },
            { tag: "no face of its own", channel: 40, override: Backend.NONE, face: "Clock", title: "Air Te" },
            { tag: "clock override chooses nothing", channel: 11, override: Backend.CLOCK, face: "Rudder", title: "RUDDER" },
            { tag: "prop has no channel", channel: 40, override: Backend.PROP, face: "Prop", title: "Air Te" }
        ]
    }

    function test_faceByChannelAndOverride(row) {
        const dial = makeDial(row.channel, row.override, { heading: row.channel === 73 ? "Heading °M" : "Air Temp" })
        compare(face(dial), row.face)
        compare(findChild(dial, "titleLabel").text, row.title)
        compare(typeName(findChild(dial, "pointerLoader").item), row.face === "Compass" ? "Vessel" : "Pointer")
    }

    function test_valueToAngle_data() {
        return [
            { tag: "rudder 0 points down", channel: 11, value: 0, angle: 180 },
            { tag: "rudder held at 41", channel: 11, value: 50, angle: 57 },
            { tag: "rudder -41", channel: 11, value: -41, angle: 303 },
            { tag: "depth 0", channel: 193, value: 0, angle: -120 },
            { tag: "depth 5", channel: 193, value: 5, angle: -60 },
            { tag: "depth 10", channel: 193, value: 10, angle: 0 },
            { tag: "depth 55", channel: 193, value: 55, angle: 60 },
            { tag: "depth held at 110", channel: 193, value: 150, angle: 133.333 },
            { tag: "depth held at 0", channel: 193, value: -3, angle: -120 },
            { tag: "wind speed held at 55", channel: 85, value: 60, angle: 144 },
            { tag: "boat speed held at 16", channel: 65, value: 20, angle: 136 },
            { tag: "clock takes degrees", channel: 40, value: 12.5, angle: 12.5 }
        ]
    }

    // The first value after the start jumps there without movement.
    function test_valueToAngle(row) {
        const dial = createTemporaryObject(dialComponent, stage, { width: 300, height: 300 })
        dial.channels = [{ channel: row.channel }]
        dial.dataStruct.channel = row.channel
        dial.dataStruct.dataText = String(row.value)
        dial.dataStruct.dataVal = row.value
        dial.setStartValue()
        fuzzyCompare(dial.dataAngleOuter / 16, row.angle, 0.001)
        fuzzyCompare(findChild(dial, "outerPointer").rotation, row.angle, 0.001)
    }

    // The Prop face turns the short way: 190 degrees is reached anticlockwise.
    function test_propOverrideHoldsAt95() {
        const dial = makeDial(40, Backend.PROP)
        fuzzyCompare(dial.angleOf(100), 190, 0.001)
        dial.animate = false
        send(dial, "100", 100)
        fuzzyCompare(dial.dataAngleOuter / 16, 190 - 360, 0.001)
    }

    function test_shortestTurn_data() {
        return [
            { tag: "compass 350 to 1 turns 11 anticlockwise", channel: 73, from: 350, to: 1, turn: -11 },
            { tag: "wind 170 to -170 turns 20 clockwise", channel: 81, from: 170, to: -170, turn: 20 },
            { tag: "wind 0 to 180 turns anticlockwise", channel: 81, from: 0, to: 180, turn: -180 }
        ]
    }

    function test_shortestTurn(row) {
        const dial = makeDial(row.channel)
        dial.animate = false
        send(dial, String(row.from), row.from)
        const before = dial.dataAngleOuter / 16
        send(dial, String(row.to), row.to)
        fuzzyCompare(dial.dataAngleOuter / 16 - before, row.turn, 0.001)
        if (row.channel === 73)
            fuzzyCompare((findChild(dial, "outerDial").rotation + 360) % 360, 360 - row.to, 0.001)
    }

    function test_placeholdersNeitherMoveNorKeepAlive_data() {
        return [
            { tag: "in the dial", channel: 85, off: "OFF", value: "12.5", shown: "12.5" },
            { tag: "in the corner", channel: 81, off: " OFF", value: " 12.5", shown: " 12.5" },
            { tag: "blanks dropped in the dial", channel: 85, off: "OFF", value: " 1 2", shown: "12" }
        ]
    }

    function test_placeholdersNeitherMoveNorKeepAlive(row) {
        const dial = makeDial(row.channel, 0, { staleInterval: 100 })
        send(dial, row.value, 10)
        compare(findChild(dial, "dataLabel").text, row.shown)
        const angle = dial.dataAngleOuter
        send(dial, "----", 99)
        compare(dial.dataAngleOuter, angle)
        compare(findChild(dial, "dataLabel").text, "----")
        tryCompare(dial, "timedout", true)
        compare(findChild(dial, "dataLabel").text, row.off)
        verify(!findChild(dial, "outerPointer").visible)
        send(dial, "5", 5)
        verify(!dial.timedout)
        verify(findChild(dial, "outerPointer").visible)
    }

    function test_deadCompassShowsOnlyTheHull() {
        const dial = makeDial(73, 0, { staleInterval: 50 })
        tryCompare(dial, "timedout", true)
        verify(!findChild(dial, "outerDial").visible)
        verify(findChild(dial, "outerPointer").visible)
    }

    function test_otherChannelChangesOnlyTheText() {
        const dial = makeDial(81)
        dial.animate = false
        send(dial, "30", 30)
        dial.dataStruct.channel = 99
        send(dial, "90", 90)
        fuzzyCompare(dial.dataAngleOuter / 16, 30, 0.001)
        compare(findChild(dial, "dataLabel").text, "90")
    }

    // A move of d degrees takes min(1000 ms, 80 ms per degree): traced, the render loop
    // that drives it may lag, and the bound is the time scale longer.
    function test_movesAreAnimated() {
        const dial = makeDial(40)
        send(dial, "90", 90)
        verify(dial.dataAngleOuter < 90 * 16)
        tryCompare(dial, "dataAngleOuter", 90 * 16, harness.scaledMs(1500))
    }

    // While it moves, the needle (or card) is drawn again only once the move would show
    // at the dial's rim, a quarter of a pixel; where it comes to rest it stands exactly.
    function test_movingNeedleDrawnOnlyWhenTheMoveShows_data() {
        return [
            { tag: "needle on a small dial", channel: 81, overlay: "outerPointer", side: 40, to: 5 },
            { tag: "card on a small dial", channel: 73, overlay: "outerDial", side: 40, to: 355 },
            { tag: "needle on a large dial, short move", channel: 81, overlay: "outerPointer", side: 300, to: 1 }
        ]
    }

    function test_movingNeedleDrawnOnlyWhenTheMoveShows(row) {
        const dial = makeDial(row.channel, 0, { width: row.side, height: row.side })
        const turned = findChild(dial, row.overlay)
        const stepDegrees = 0.25 / ((row.side - 4) / 2) * 180 / Math.PI
        const sign = row.channel === 73 ? -1 : 1
        let ticks = 0
        let draws = 0
        let worst = 0
        const onTick = () => {
            ++ticks
            worst = Math.max(worst, Math.abs(sign * turned.rotation - sign * dial.dataAngleOuter / 16))
        }
        const onDraw = () => ++draws
        dial.dataAngleOuterChanged.connect(onTick)
        turned.rotationChanged.connect(onDraw)
        send(dial, String(row.to), row.to)
        // The compass card turns by 360 less the heading, the short way: 5 degrees here.
        const rest = row.channel === 73 ? 5 : row.to
        tryCompare(dial, "dataAngleOuter", 16 * rest, harness.scaledMs(1500))
        dial.dataAngleOuterChanged.disconnect(onTick)
        turned.rotationChanged.disconnect(onDraw)
        compare(turned.rotation, rest)
        // The drawings the move needs are those that keep it within a step at every tick,
        // however few ticks a busy machine gives it: a first tick that moved less than a
        // step is rightly not drawn, and the one at rest always is.
        verify(worst < stepDegrees, "drawn within a step of the moving angle: " + worst)
        verify(draws >= 1 && draws <= Math.ceil(rest / stepDegrees) + 1,
               draws + " drawings for " + ticks + " ticks")
    }

    function test_titleBoxTouchesTheDialInASquareCell() {
        const dial = makeDial(85)
        const box = findChild(dial, "titleBox")
        tryVerify(() => box.width > 0)
        const r = (300 - 4) / 2
        fuzzyCompare(Math.hypot(box.width - 150, box.height - 150), r, 0.01)
        fuzzyCompare(box.height / box.width, box.aspect, 0.0001)
    }

    function test_titleBoxBesideTheDialInAWideCell() {
        const dial = makeDial(85, 0, { width: 800, height: 40 })
        const box = findChild(dial, "titleBox")
        tryVerify(() => box.width > 0)
        // The band left of the dial: 400 - 18 wide, as high as the cell unless too narrow.
        fuzzyCompare(box.width, Math.min(382, 40 / box.aspect), 0.01)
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
        id: dialComponent

        CellAnalogue {}
    }
}
