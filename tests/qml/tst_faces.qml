import QtQuick
import QtTest
import Zelvo

// The dial faces and overlays as drawn: pixels probed at bearings (degrees clockwise from
// 12 o'clock) and distances (fractions of the disc radius R) from the centre.
TestCase {
    id: testCase

    name: "DialFaces"
    when: windowShown
    visible: true

    width: 800
    height: 480

    readonly property color red: "#db1500"
    readonly property color green: "#00892c"
    readonly property color needle: "#ff00ff"

    Rectangle {
        id: stage

        width: 480
        height: 480
        color: "#808080"
    }

    Component {
        id: dial

        // A face and its overlay as the analogue cell lays them: the face turned by
        // `card`, the overlay by `pointer`.
        Item {
            id: square

            property Component face
            property Component overlay: pointerOverlay
            property real card: 0
            property real pointer: 0

            anchors.centerIn: parent
            width: 400
            height: 400

            Loader {
                objectName: "face"
                anchors.fill: parent
                rotation: square.card
                sourceComponent: square.face
                onLoaded: {
                    item.colourBackground = "black"
                    item.colourData = "white"
                }
            }
            Loader {
                objectName: "overlay"
                anchors.fill: parent
                rotation: square.pointer
                sourceComponent: square.overlay
            }
        }
    }

    Component { id: pointerOverlay; Pointer { pointerColour: testCase.needle } }
    Component { id: vesselOverlay; Vessel { pointerColour: testCase.needle } }
    Component { id: noOverlay; Item {} }
    Component { id: redPointer; Pointer { pointerColour: "#ff0000" } }
    // A ground in pure green in place of a face, so that the hub's grey and the needle's
    // red can be told from it, pixel by pixel.
    Component {
        id: greenGround

        Rectangle {
            property color colourBackground
            property color colourData

            color: "#00ff00"
        }
    }
    Component { id: aws; AWS {} }
    Component { id: tws; TWS {} }
    Component { id: bsp; BSP {} }
    Component { id: depth; Depth {} }
    Component { id: rpm; RPM {} }
    Component { id: awa; AWA {} }
    Component { id: twa; TWA {} }
    Component { id: rudder; Rudder {} }
    Component { id: prop; Prop {} }
    Component { id: compass; Compass {} }
    Component { id: twd; TWD {} }
    Component { id: clock; Clock {} }

    function faceComponent(name) {
        return { AWS: aws, TWS: tws, BSP: bsp, Depth: depth, RPM: rpm, AWA: awa, TWA: twa,
                 Rudder: rudder, Prop: prop, Compass: compass, TWD: twd, Clock: clock }[name]
    }

    function show(properties) {
        const item = createTemporaryObject(dial, stage, properties)
        verify(item)
        waitForRendering(item)
        return item
    }

    // The disc of the faces of about 258 units is 257 units across; that of the large
    // faces 565 of 566.929.
    function radius(item, large) {
        return Math.min(item.width, item.height) / 2 * (large ? 565 / 566.929 : 257 / 257.95)
    }

    function point(item, bearing, distance, large) {
        const r = radius(item, large) * distance
        const a = bearing * Math.PI / 180
        return { x: item.width / 2 + r * Math.sin(a), y: item.height / 2 - r * Math.cos(a) }
    }

    function colourAt(image, p) {
        return image.pixel(Math.floor(p.x), Math.floor(p.y))
    }

    function near(colour, expected, tolerance) {
        const e = Qt.color(expected)
        const t = tolerance === undefined ? 0.1 : tolerance
        return Math.abs(colour.r - e.r) < t && Math.abs(colour.g - e.g) < t
                && Math.abs(colour.b - e.b) < t
    }

    function isWhite(c) { return c.r > 0.6 && c.g > 0.6 && c.b > 0.6 }
    function isNeedle(c) { return c.r > 0.6 && c.g < 0.4 && c.b > 0.6 }

    // A needle-coloured pixel within a pixel of the point.
    function needleNear(image, p) {
        for (let dy = -1; dy <= 1; ++dy) {
            for (let dx = -1; dx <= 1; ++dx) {
                if (isNeedle(image.pixel(Math.floor(p.x) + dx, Math.floor(p.y) + dy)))
                    return true
            }
        }
        return false
    }

    // Bounding box of the white pixels in a square window around a point.
    function whiteBox(image, centre, half) {
        let box = { count: 0, left: 1e9, right: -1e9, top: 1e9, bottom: -1e9, sumX: 0 }
        for (let y = Math.floor(centre.y - half); y <= Math.floor(centre.y + half); ++y) {
            for (let x = Math.floor(centre.x - half); x <= Math.floor(centre.x + half); ++x) {
                if (!isWhite(image.pixel(x, y)))
                    continue
                box.count++
                box.sumX += x + 0.5
                box.left = Math.min(box.left, x)
                box.right = Math.max(box.right, x + 1)
                box.top = Math.min(box.top, y)
                box.bottom = Math.max(box.bottom, y + 1)
            }
        }
        box.width = box.right - box.left
        box.height = box.bottom - box.top
        box.centreX = box.sumX / Math.max(1, box.count)
        return box
    }

    function test_facesDeclareTheirScale_data() {
        return [
            { tag: "AWS", offset: -120, multiplier: 4.8, low: 0, high: 55, side: 566 },
            { tag: "TWS", offset: -120, multiplier: 4.8, low: 0, high: 55, side: 566 },
            { tag: "BSP", offset: -120, multiplier: 16, low: 0, high: 16, side: 566 },
            { tag: "Depth", offset: 0, multiplier: 1, low: 0, high: 110, side: 566 },
            { tag: "RPM", offset: -120, multiplier: 4.8, low: 0, high: 55, side: 566 },
            { tag: "AWA", offset: 0, multiplier: 1, low: NaN, high: NaN, side: 258 },
            { tag: "TWA", offset: 0, multiplier: 1, low: NaN, high: NaN, side: 258 },
            { tag: "Rudder", offset: 180, multiplier: -3, low: -41, high: 41, side: 258 },
            { tag: "Prop", offset: 0, multiplier: 2, low: -35, high: 95, side: 258 },
            { tag: "Compass", offset: 0, multiplier: 1, low: NaN, high: NaN, side: 258 },
            { tag: "TWD", offset: 0, multiplier: 1, low: NaN, high: NaN, side: 258 },
            { tag: "Clock", offset: 0, multiplier: 1, low: NaN, high: NaN, side: 258 }
        ]
    }

    function test_facesDeclareTheirScale(row) {
        const face = createTemporaryObject(faceComponent(row.tag), stage)
        compare(face.offset, row.offset)
        compare(face.multiplier, row.multiplier)
        compare(isNaN(face.deadstopLow), isNaN(row.low))
        compare(isNaN(face.deadstopHigh), isNaN(row.high))
        if (!isNaN(row.low)) {
            compare(face.deadstopLow, row.low)
            compare(face.deadstopHigh, row.high)
        }
        compare(face.implicitWidth, row.side)
        compare(face.colourBackground, Qt.color("black"))
        compare(face.colourData, Qt.color("white"))
    }

    // The analogue cell asks which face and overlay to show, and where its value text goes.
    function test_choiceFromQml() {
        compare(DialChoice.faceFor(73, 1, Backend.NONE), "Compass")
        compare(DialChoice.faceFor(65, 1, Backend.SPEED), "TWS")
        compare(DialChoice.overlayFor("Compass"), "Vessel")
        verify(DialChoice.valueInsideDial("Rudder"))
        verify(DialChoice.turnsShortestWay("Prop"))
    }

    // Ticks in the data colour at their bearings, the disc elsewhere on the tick ring.
    function test_tickBearings_data() {
        return [
            { tag: "AWS", large: true, ticks: [-120, -110.4, -72, -4.8, 4.8, 120], free: [-115.2, 0, 130, 180, 200] },
            { tag: "BSP", large: true, ticks: [-120, -104, 8, 120], free: [-112, 128, 180] },
            { tag: "Depth", large: true, ticks: [-108, -12, 0, 40 / 3, 160 / 3, 120], free: [-6, 20 / 3, 127] },
            { tag: "RPM", large: true, ticks: [-120, 24, 120], free: [28.8, 180] },
            { tag: "Rudder", large: false, ticks: [60, 75, 180, 285, 300], free: [0, 30, 330, 20] },
            { tag: "Prop", large: false, ticks: [-60, 0, 10, 170, 180], free: [200, 240, 275, 5] },
            { tag: "AWA", large: false, ticks: [0, 10, 90, 350], free: [5, 95] },
            { tag: "Compass", large: false, ticks: [0, 10, 270, 350], free: [5, 275] },
            { tag: "TWD", large: false, ticks: [0, 10, 180], free: [185] },
            { tag: "Clock", large: false, ticks: [0, 30, 60, 330], free: [10, 15, 45, 345] }
        ]
    }

    function test_tickBearings(row) {
        const item = show({ face: faceComponent(row.tag), overlay: noOverlay })
        const image = grabImage(item)
        for (const b of row.ticks) {
            verify(isWhite(colourAt(image, point(item, b, 0.8735, row.large))), "tick at " + b)
            verify(isWhite(colourAt(image, point(item, b, 0.89, row.large))), "outer end at " + b)
            verify(!isWhite(colourAt(image, point(item, b, 0.915, row.large))), "past the end at " + b)
        }
        for (const b of row.free)
            verify(near(colourAt(image, point(item, b, 0.8735, row.large)), "black"), "no tick at " + b)
    }

    // A face is drawn once and then only placed: it must be drawn again when its size or
    // its colours change, or the old picture stays on the screen.
    function test_faceRedrawnOnResizeAndColour() {
        const item = show({ face: aws, overlay: noOverlay })
        item.width = 200
        item.height = 200
        waitForRendering(item)
        let image = grabImage(item)
        verify(isWhite(colourAt(image, point(item, -120, 0.8735, true))), "tick at the new size")
        verify(near(colourAt(image, point(item, 0, 0.3, true)), "black"), "disc at the new size")
        verify(!near(colourAt(image, point(item, 45, 1.05, true)), "black"), "outside the new disc")

        const face = findChild(item, "face").item
        face.colourBackground = "#0000ff"
        face.colourData = "#ffff00"
        waitForRendering(item)
        image = grabImage(item)
        verify(near(colourAt(image, point(item, 0, 0.3, true)), "#0000ff"), "disc recoloured")
        verify(near(colourAt(image, point(item, -120, 0.8735, true)), "#ffff00", 0.2), "tick recoloured")
    }

    // The face picture is the software renderer's: elsewhere none is made, since a
    // hidden one would still be painted. A turning card is filled from its paths.
    function test_facePictureOnlyWhereShown_data() {
        return [
            { tag: "AWS", face: aws, pictures: GraphicsInfo.api === GraphicsInfo.Software ? 1 : 0 },
            { tag: "Compass", face: compass, pictures: 0 }
        ]
    }

    function test_facePictureOnlyWhereShown(row) {
        const item = show({ face: row.face, overlay: noOverlay })
        const pictures = []
        const collect = node => {
            if (String(node).startsWith("DialFaceImage"))
                pictures.push(node)
            for (let i = 0; i < node.children.length; ++i)
                collect(node.children[i])
        }
        collect(item)
        compare(pictures.length, row.pictures)
    }

    // Cardinal ticks reach in furthest, major ticks less, minor ticks least.
    function test_tickLengths() {
        const item = show({ face: prop, overlay: noOverlay })
        const image = grabImage(item)
        const reach = [
            { bearing: 0, inside: 0.77, outside: 0.745 },
            { bearing: 60, inside: 0.825, outside: 0.80 },
            { bearing: 40, inside: 0.858, outside: 0.834 }
        ]
        for (const t of reach) {
            verify(isWhite(colourAt(image, point(item, t.bearing, t.inside))), "in " + t.bearing)
            verify(!isWhite(colourAt(image, point(item, t.bearing, t.outside))), "out " + t.bearing)
        }
    }

    // A numeral stands on its tick's bearing at its distance; the same ring elsewhere is empty.
    function test_numeralBearings_data() {
        return [
            { tag: "AWS", large: true, at: [[-120, 0.70], [-72, 0.66], [-24, 0.67], [24, 0.67], [72, 0.655], [120, 0.66]], free: [-96, -48, 0, 48, 96, 180] },
            { tag: "BSP", large: true, at: [[-120, 0.69], [-72, 0.70], [-24, 0.68], [24, 0.68], [72, 0.66], [120, 0.66]], free: [-96, 0, 96, 180] },
            { tag: "Depth", large: true, at: [[-120, 0.69], [-60, 0.70], [0, 0.69], [160 / 3, 0.655], [120, 0.62]], free: [-90, -30, 27, 87, 180] },
            { tag: "Rudder", large: false, at: [[150, 0.68], [120, 0.66], [90, 0.665], [210, 0.68], [240, 0.65], [270, 0.665]], free: [0, 60, 180, 300] },
            { tag: "Prop", large: false, at: [[-60, 0.685], [0, 0.67], [60, 0.685], [120, 0.685], [180, 0.68]], free: [-30, 30, 90, 150, 240] },
            { tag: "TWD", large: false, at: [[0, 0.635], [30, 0.67], [90, 0.635], [150, 0.67], [330, 0.67]], free: [15, 45, 105, 195] },
            { tag: "AWA", large: false, at: [], free: [30, 90, 120, 240] },
            { tag: "Clock", large: false, at: [], free: [0, 30, 90, 120, 180, 270] }
        ]
    }

    function test_numeralBearings(row) {
        const item = show({ face: faceComponent(row.tag), overlay: noOverlay })
        const image = grabImage(item)
        const r = radius(item, row.large)
        for (const a of row.at) {
            const box = whiteBox(image, point(item, a[0], a[1], row.large), 0.075 * r)
            verify(box.count > 20, "numeral at " + a[0])
            // Centred on the point: the box lies around it, not beside it.
            const centre = point(item, a[0], a[1], row.large)
            verify(Math.abs((box.left + box.right) / 2 - centre.x) < 0.02 * r, "across at " + a[0])
            verify(Math.abs((box.top + box.bottom) / 2 - centre.y) < 0.02 * r, "along at " + a[0])
        }
        for (const b of row.free) {
            compare(whiteBox(image, point(item, b, 0.665, row.large), 0.035 * r).count, 0,
                    "nothing at " + b)
        }
    }

    function test_bands_data() {
        return [
            { tag: "AWA port red at -45", face: "AWA", large: false, bearing: 315, colour: testCase.red },
            { tag: "AWA starboard green at 25", face: "AWA", large: false, bearing: 25, colour: testCase.green },
            { tag: "AWA clear at 55", face: "AWA", large: false, bearing: 55, colour: "black" },
            { tag: "TWA green at 105", face: "TWA", large: false, bearing: 105, colour: testCase.green },
            { tag: "TWA red at -105", face: "TWA", large: false, bearing: 255, colour: testCase.red },
            { tag: "TWA clear at 45", face: "TWA", large: false, bearing: 45, colour: "black" },
            { tag: "Rudder starboard green", face: "Rudder", large: false, bearing: 67.5, colour: testCase.green },
            { tag: "Rudder port red", face: "Rudder", large: false, bearing: 292.5, colour: testCase.red },
            { tag: "Depth shallow red at 2.5", face: "Depth", large: true, bearing: -90, colour: testCase.red },
            { tag: "Depth clear at 3.5", face: "Depth", large: true, bearing: -78, colour: "black" },
            { tag: "RPM bright red at 41", face: "RPM", large: true, bearing: 76.8, colour: "#ff0000" },
            { tag: "RPM clear at 35", face: "RPM", large: true, bearing: 48, colour: "black" },
            { tag: "AWS has none", face: "AWS", large: true, bearing: 76.8, colour: "black" }
        ]
    }

    // Bands over the ring of the minor ticks, broken by a line of disc beside each tick.
    function test_bands(row) {
        const item = show({ face: faceComponent(row.face), overlay: noOverlay })
        const image = grabImage(item)
        verify(near(colourAt(image, point(item, row.bearing, 0.8735, row.large)), row.colour),
               "band colour " + colourAt(image, point(item, row.bearing, 0.8735, row.large)))
        verify(near(colourAt(image, point(item, row.bearing, 0.80, row.large)), "black"), "inside")
    }

    function test_bandGapBesideTick() {
        const item = show({ face: twa, overlay: noOverlay })
        const image = grabImage(item)
        const r = radius(item)
        // The tick at 90 is cardinal, 0.044 R wide; the band stops 0.01 R short of it.
        const p = point(item, 90, 0.8735)
        verify(isWhite(image.pixel(Math.round(p.x), Math.round(p.y))))
        const gap = image.pixel(Math.floor(p.x), Math.floor(p.y + 0.027 * r))
        verify(near(gap, "black", 0.15), "gap " + gap)
        verify(near(image.pixel(Math.floor(p.x), Math.floor(p.y + 0.06 * r)), testCase.green))
    }

    // The needle in the pointer colour from the hub to just inside the tick ring's rim.
    function test_needleTipAndHub_data() {
        return [
            { tag: "to 12 o'clock", turn: 0 },
            { tag: "to 3 o'clock", turn: 90 },
            { tag: "to the lower left", turn: 225 }
        ]
    }

    function test_needleTipAndHub(row) {
        const item = show({ face: clock, pointer: row.turn })
        const image = grabImage(item)
        verify(isNeedle(colourAt(image, point(item, row.turn, 0.5))), "shaft")
        verify(needleNear(image, point(item, row.turn, 0.875)), "tip")
        verify(!needleNear(image, point(item, row.turn, 0.91)), "past the tip")
        verify(!needleNear(image, point(item, row.turn + 180, 0.5)), "tail")
        // The hub covers the needle's root and keeps its own dark colours.
        for (const d of [0, 0.06, 0.12]) {
            const c = colourAt(image, point(item, row.turn, d))
            verify(c.r < 0.35 && c.g < 0.35 && c.b < 0.35, "hub at " + d + ": " + c)
        }
    }

    // The hub stands on the dial's centre at every angle, and the needle's axis runs
    // through it, at the dial sizes of a nine-cell page and of a full-screen cell, on
    // whole pixels and (as a page's cells lie) between them. Over a pure green ground a
    // pure red needle and the grey hub split each pixel into its shares of ground, needle
    // and hub; the hub's share (taken as whole inside it, where its gradients would tint
    // the estimate) gives its centroid, the needle's share across its shaft its axis.
    function test_hubCentredUnderTheNeedle_data() {
        const rows = []
        for (const side of [156, 476]) {
            for (const turn of [0, 45, 90, 135])
                rows.push({ tag: side + " px, turned " + turn, side: side, turn: turn, shift: 0 })
        }
        rows.push({ tag: "156 px a third of a pixel off, turned 45", side: 156, turn: 45, shift: 1 / 3 })
        return rows
    }

    function test_hubCentredUnderTheNeedle(row) {
        const item = show({ face: greenGround, overlay: redPointer, pointer: row.turn,
                            width: row.side, height: row.side,
                            "anchors.horizontalCenterOffset": row.shift,
                            "anchors.verticalCenterOffset": row.shift / 2 })
        const image = grabImage(stage)
        const r = radius(item)
        const centre = item.mapToItem(stage, item.width / 2, item.height / 2)

        let weight = 0
        let sumX = 0
        let sumY = 0
        const reach = Math.ceil(0.2 * r)
        for (let y = Math.floor(centre.y - reach); y < centre.y + reach; ++y) {
            for (let x = Math.floor(centre.x - reach); x < centre.x + reach; ++x) {
                const c = image.pixel(x, y)
                let hub = 1 - c.r - c.g + 2 * c.b
                if (hub < 0.02)
                    continue
                hub = hub > 0.9 ? 1 : hub
                weight += hub
                sumX += hub * (x + 0.5)
                sumY += hub * (y + 0.5)
            }
        }
        const hubX = sumX / weight - centre.x
        const hubY = sumY / weight - centre.y
        verify(Math.hypot(hubX, hubY) < 0.1, "hub off the centre by " + hubX.toFixed(3) + ", " + hubY.toFixed(3))
        fuzzyCompare(weight, Math.PI * Math.pow(0.133 * r, 2), 0.05 * weight)

        // Across the shaft, clear of the hub and the tip: the needle's share, measured
        // from the centre at right angles to its bearing.
        const a = row.turn * Math.PI / 180
        const corners = []
        for (const along of [0.25 * r, 0.8 * r]) {
            for (const side of [-0.05 * r, 0.05 * r]) {
                corners.push({ x: centre.x + along * Math.sin(a) + side * Math.cos(a),
                               y: centre.y - along * Math.cos(a) + side * Math.sin(a) })
            }
        }
        const xs = corners.map(p => p.x)
        const ys = corners.map(p => p.y)
        let shaft = 0
        let across = 0
        for (let y = Math.floor(Math.min(...ys)); y < Math.max(...ys); ++y) {
            for (let x = Math.floor(Math.min(...xs)); x < Math.max(...xs); ++x) {
                const dx = x + 0.5 - centre.x
                const dy = y + 0.5 - centre.y
                const along = dx * Math.sin(a) - dy * Math.cos(a)
                const side = dx * Math.cos(a) + dy * Math.sin(a)
                if (along < 0.25 * r || along > 0.8 * r || Math.abs(side) > 0.05 * r)
                    continue
                const c = image.pixel(x, y)
                const needle = c.r - c.b
                shaft += needle
                across += needle * side
            }
        }
        verify(shaft > 0.005 * r * r, "the needle's shaft: " + shaft)
        const hubAcross = hubX * Math.cos(a) + hubY * Math.sin(a)
        verify(Math.abs(across / shaft - hubAcross) < 0.1,
               "the needle's axis misses the hub's centre by " + (across / shaft - hubAcross).toFixed(3))
    }

    function test_hubIgnoresThePointerColour() {
        const item = show({ face: clock })
        const first = grabImage(item)
        const hub = colourAt(first, point(item, 0, 0))
        findChild(item, "overlay").item.pointerColour = "#00ff00"
        waitForRendering(item)
        const second = grabImage(item)
        verify(near(colourAt(second, point(item, 0, 0.5)), "#00ff00"))
        verify(near(colourAt(second, point(item, 0, 0)), hub, 0.02))
    }

    // A needle in the disc's own colour vanishes, leaving the hub.
    function test_blackNeedleVanishes() {
        const item = show({ face: clock })
        findChild(item, "overlay").item.pointerColour = "black"
        waitForRendering(item)
        const image = grabImage(item)
        verify(near(colourAt(image, point(item, 0, 0.5)), "black"))
    }

    // The compass card turns by 360 - heading under the fixed hull and lubber mark.
    function test_compassCardTurnsUnderTheLubberMark() {
        const item = show({ face: compass, overlay: vesselOverlay, card: 0 })
        const r = radius(item)
        let image = grabImage(item)
        // Heading 0: N at the top, upright, as high as a letter.
        let top = whiteBox(image, point(item, 0, 0.63), 0.09 * r)
        verify(Math.abs(top.height - 0.111 * r) < 0.02 * r, "N height " + top.height)
        verify(isNeedle(colourAt(image, point(item, 0, 0.93))), "lubber mark")
        verify(needleNear(image, point(item, 0, 0.53 * 200 / radius(item))), "bow")

        // Heading 90: the card turned a quarter anticlockwise, E upright at the top and
        // N lying on its side at 9 o'clock.
        item.card = 270
        waitForRendering(item)
        image = grabImage(item)
        top = whiteBox(image, point(item, 0, 0.63), 0.09 * r)
        verify(Math.abs(top.height - 0.111 * r) < 0.02 * r, "E height " + top.height)
        verify(top.height > top.width, "E upright")
        const left = whiteBox(image, point(item, 270, 0.63), 0.09 * r)
        verify(Math.abs(left.width - 0.111 * r) < 0.02 * r, "N on its side " + left.width)
        verify(isNeedle(colourAt(image, point(item, 0, 0.93))), "lubber stays")
        verify(needleNear(image, point(item, 0, 0.53 * 200 / radius(item))), "bow stays")

        // Heading 30: 030 upright at the top, wider than high, as high as a bearing.
        item.card = 330
        waitForRendering(item)
        image = grabImage(item)
        top = whiteBox(image, point(item, 0, 0.70), 0.10 * r)
        verify(top.width > 2 * top.height, "030 upright " + top.width + "x" + top.height)
        verify(Math.abs(top.height - 0.075 * r) < 0.02 * r, "030 height " + top.height)
    }

    function test_compassNearNorth_data() {
        return [
            { tag: "359: N a degree to the right", heading: 359, side: 1 },
            { tag: "1: N a degree to the left", heading: 1, side: -1 }
        ]
    }

    function test_compassNearNorth(row) {
        const item = show({ face: compass, overlay: noOverlay, card: 360 - row.heading })
        const r = radius(item)
        const image = grabImage(item)
        const tick = whiteBox(image, point(item, 0, 0.78), 0.04 * r)
        const shift = (tick.centreX - item.width / 2) / (0.78 * r) * 180 / Math.PI
        verify(Math.abs(shift - row.side) < 0.35, "shift " + shift)
    }

    // Labels of the wind-direction rose stand upright; those of the compass card face the rim.
    function test_labelsUpright_data() {
        return [
            { tag: "TWD E upright", face: "TWD", bearing: 90, distance: 0.635, tall: true },
            { tag: "TWD 120 upright", face: "TWD", bearing: 120, distance: 0.67, tall: false },
            { tag: "TWD W upright", face: "TWD", bearing: 270, distance: 0.635, tall: true },
            { tag: "Compass E on its side", face: "Compass", bearing: 90, distance: 0.63, tall: false },
            { tag: "Compass 060 turned", face: "Compass", bearing: 60, distance: 0.70, tall: null },
            { tag: "Rudder 30 upright at 3 o'clock", face: "Rudder", bearing: 90, distance: 0.665, tall: false }
        ]
    }

    function test_labelsUpright(row) {
        const item = show({ face: faceComponent(row.face), overlay: noOverlay })
        const r = radius(item)
        const half = row.tall === null ? 0.08 : 0.11
        const box = whiteBox(grabImage(item), point(item, row.bearing, row.distance), half * r)
        verify(box.count > 20)
        if (row.tall === null) {
            // Turned by 60°: neither its width nor its height is that of the upright text.
            verify(box.height > 0.075 * r + 0.03 * r, "turned " + box.width + "x" + box.height)
        } else {
            compare(box.height > box.width, row.tall, box.width + "x" + box.height)
        }
    }

    // The same picture at every size, and each axis scaled on its own.
    function test_scaleIndependence_data() {
        return [
            { tag: "AWS small", face: "AWS", large: true, size: 200 },
            { tag: "AWS large", face: "AWS", large: true, size: 420 },
            { tag: "TWA small", face: "TWA", large: false, size: 200 },
            { tag: "TWA large", face: "TWA", large: false, size: 420 }
        ]
    }

    function test_scaleIndependence(row) {
        const item = show({ face: faceComponent(row.face), overlay: noOverlay,
                            width: row.size, height: row.size })
        const image = grabImage(item)
        const probes = row.face === "AWS"
            ? [[-120, 0.87, "white"], [4.8, 0.87, "white"], [0, 0.87, "black"],
               [180, 0.5, "black"], [0, 0.97, "black"], [45, 1.02, "#808080"]]
            : [[0, 0.80, "white"], [255, 0.8735, testCase.red], [105, 0.8735, testCase.green],
               [180, 0.80, "white"], [90, 0.5, "black"], [45, 1.02, "#808080"]]
        for (const p of probes) {
            verify(near(colourAt(image, point(item, p[0], p[1], row.large)), p[2], 0.15),
                   p[0] + " at " + p[1] + ": " + colourAt(image, point(item, p[0], p[1], row.large)))
        }
    }

    function test_nonSquareStretches() {
        const item = show({ face: clock, overlay: noOverlay, width: 400, height: 200 })
        const image = grabImage(item)
        const rx = 200 * 257 / 257.95
        const ry = 100 * 257 / 257.96
        verify(isWhite(image.pixel(Math.floor(200 + 0.87 * rx), 100)), "3 o'clock")
        verify(isWhite(image.pixel(200, Math.floor(100 - 0.87 * ry))), "12 o'clock")
        verify(near(image.pixel(Math.floor(200 + 0.7 * rx), 100), "black"), "disc, wide")
        verify(near(image.pixel(Math.floor(200 + 0.7 * ry), 100 - 10), "black"), "disc")
        verify(near(image.pixel(Math.floor(200 + 0.99 * rx), 30), "#808080"), "outside the ellipse")
    }

    // The RPM mark sits on the vertical axis above the centre.
    function test_rpmMark() {
        const item = show({ face: rpm, overlay: noOverlay })
        const r = radius(item, true)
        const box = whiteBox(grabImage(item), point(item, 0, 0.22, true), 0.2 * r)
        verify(Math.abs(box.width - 0.29 * r) < 0.02 * r, "width " + box.width)
        verify(Math.abs(box.height - 0.093 * r) < 0.02 * r, "height " + box.height)
        verify(Math.abs((box.left + box.right) / 2 - item.width / 2) < 1.5)
    }

    // The hull of the wind-angle faces: bow at 0.72 R, the beam at 0.51 R.
    function test_windAngleHull() {
        const item = show({ face: awa, overlay: noOverlay })
        const image = grabImage(item)
        verify(isWhite(colourAt(image, point(item, 0, 0.72))), "bow")
        verify(isWhite(colourAt(image, point(item, 180, 0.72))), "transom")
        verify(!isWhite(colourAt(image, point(item, 0, 0.74))), "ahead of the bow")
        verify(!isWhite(colourAt(image, point(item, 0, 0))), "open hull")
    }
}
