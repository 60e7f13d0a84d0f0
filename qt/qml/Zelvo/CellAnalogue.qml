import QtQuick
import Zelvo
import "Digits.js" as Digits

// A channel on a round dial: the face chosen by the channel or the cell's override, a
// needle turned over it (or the compass card turned under a hull), a six-character title
// in the top-left corner and the value inside the dial or in the bottom-left corner.
CellBase {
    id: cellAnalogue

    property int forceDial: Backend.NONE
    // Angle of the turning part in sixteenths of a degree, clockwise from 12 o'clock.
    property double dataAngleOuter: 0.0
    property bool load: false
    property bool animate: false

    readonly property int _channel: channels.length > 0 && channels[0].channel !== undefined
            ? channels[0].channel : -1
    readonly property string _face: DialChoice.faceFor(_channel, channels.length, forceDial)
    readonly property bool _compass: _face === "Compass"
    readonly property bool _dialPosition: DialChoice.valueInsideDial(_face)
    readonly property real _side: Math.min(width, height) - 4

    // The title box is sized at the end of the event-loop pass, through a signal as the
    // bar's set-up is finished: a handler is not run once the page grid has let go of the
    // view, whose context goes at once while the view itself is deleted later.
    signal _titleSettled()

    function _titleOf(c, text) {
        const fixed = {
            81: "AWA   ", 89: "TWA   ", 11: "RUDDER", 85: "TWS KT", 86: "TWS MS", 77: "AWS KT",
            79: "AWS MS", 65: "BSP KT", 233: "COG °T", 234: "COG °M", 193: "DPTH M",
            194: "DPTH f", 195: "DPTH F"
        }
        if (c === 73)
            return "HDG " + text.slice(-2)
        if (c === 109)
            return "TWD " + text.slice(-2)
        return fixed[c] !== undefined ? fixed[c] : text.slice(0, 6)
    }

    // Degrees on the face for a value, held within the face's stops.
    function angleOf(value) {
        const face = analogueLoader.status === Loader.Ready ? analogueLoader.item : null
        let v = value
        if (face) {
            if (!isNaN(face.deadstopLow))
                v = Math.max(v, face.deadstopLow)
            if (!isNaN(face.deadstopHigh))
                v = Math.min(v, face.deadstopHigh)
        }
        if (_compass)
            return 360 - v
        if (_face === "Depth")
            return v <= 10 ? -120 + 12 * v : (Math.min(v, 110) - 10) * 120 / 90
        return face ? face.offset + v * face.multiplier : v
    }

    function setStartValue() {
        load = true
        if (analogueLoader.status === Loader.Ready && analogueLoader.item) {
            dataStructUpdated()
            animate = true
            Qt.callLater(_titleSettled)
        } else {
            delayTimer.start()
        }
    }

    on_TitleSettled: titleBox.setSize()
    onDataStructUpdated: {
        const text = dataStruct.dataText
        dataString = text
        if (!Digits.hasDigit(text) || dataStruct.channel !== _channel)
            return
        const angle = angleOf(Number(dataStruct.dataVal))
        let target = 16 * angle
        if (!_dialPosition) {
            // The short way round: a step in [-180, 180).
            const old = dataAngleOuter / 16
            const step = ((((angle - old) % 360) + 540) % 360) - 180
            target = 16 * (old + step)
        }
        drawnAngle.restAngle = target
        dataAngleOuter = target
        restartTimer()
    }

    Behavior on dataAngleOuter {
        enabled: cellAnalogue.animate

        SmoothedAnimation {
            duration: 1000
            easing.type: Easing.InOutSine
        }
    }

    // The angle the needle or card is drawn at: while it moves, renewed only once the
    // move would show at the dial's rim, so that a slow creep draws fewer frames.
    DrawnAngle {
        id: drawnAngle

        angle: cellAnalogue.dataAngleOuter
        rimRadius: cellAnalogue._side / 2
        unitsPerDegree: 16
    }

    Item {
        id: cellData

        anchors.fill: parent

        Rectangle {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: titleBox.height
            color: cellAnalogue.shownContrastColour
        }

        TextMetrics {
            id: textMetric

            text: "000.0"
        }

        Item {
            id: titleBox

            objectName: "titleBox"

            property real aspect: 0

            // As wide as the box of the title's shape can be before its bottom-right
            // corner meets the dial; beside the dial when that line misses the circle.
            function setSize() {
                const w = cellAnalogue.width
                const h = cellAnalogue.height
                const r = cellAnalogue._side / 2
                const box = textMetric.tightBoundingRect
                const k = box.width > 0 ? box.height / box.width : 0
                aspect = k
                const a = k * k + 1
                const b = -w - k * h
                const c = (h * h + w * w) / 4 - r * r
                const discriminant = b * b - 4 * a * c
                let boxWidth
                if (discriminant >= 0) {
                    boxWidth = (-b - Math.sqrt(discriminant)) / (2 * a)
                } else {
                    const maxWidth = h > w ? w : w / 2 - r
                    const maxHeight = h > w ? h / 2 - r : h
                    boxWidth = maxWidth * k > maxHeight ? maxHeight / k : maxWidth
                }
                width = boxWidth
                height = k * boxWidth
            }

            anchors.top: parent.top
            anchors.left: parent.left
            width: 0
            height: 0

            FittedText {
                id: titleLabel

                objectName: "titleLabel"
                anchors.fill: parent
                text: cellAnalogue._titleOf(cellAnalogue._channel, cellAnalogue.heading)
                color: cellAnalogue.shownHeadingColour
                nominalPointSize: 1000
                minimumFitPointSize: 1
                leftPadding: 5
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.NoWrap
            }
        }

        Item {
            id: dial

            objectName: "dial"
            anchors.centerIn: parent
            width: cellAnalogue._side
            height: cellAnalogue._side

            Item {
                id: outerDial

                objectName: "outerDial"
                z: 1
                anchors.fill: parent
                rotation: cellAnalogue._compass ? drawnAngle.drawn / 16 : 0
                // A dead compass shows no card: only the hull remains.
                visible: !(cellAnalogue._compass && cellAnalogue.timedout)

                // The faces: each cell creates only the one it shows.
                Component { id: compass; Compass { colourBackground: "black"; colourData: "white" } }
                Component { id: awa; AWA { colourBackground: "black"; colourData: "white" } }
                Component { id: twa; TWA { colourBackground: "black"; colourData: "white" } }
                Component { id: twd; TWD { colourBackground: "black"; colourData: "white" } }
                Component { id: rudder; Rudder { colourBackground: "black"; colourData: "white" } }
                Component { id: tws; TWS { colourBackground: "black"; colourData: "white" } }
                Component { id: aws; AWS { colourBackground: "black"; colourData: "white" } }
                Component { id: bsp; BSP { colourBackground: "black"; colourData: "white" } }
                Component { id: depth; Depth { colourBackground: "black"; colourData: "white" } }
                Component { id: prop; Prop { colourBackground: "black"; colourData: "white" } }
                Component { id: rpm; RPM { colourBackground: "black"; colourData: "white" } }
                Component { id: clock; Clock { colourBackground: "black"; colourData: "white" } }

                Loader {
                    id: analogueLoader

                    objectName: "analogueLoader"
                    anchors.fill: parent
                    active: cellAnalogue.load
                    sourceComponent: ({
                        Compass: compass, AWA: awa, TWA: twa, TWD: twd, Rudder: rudder, TWS: tws,
                        AWS: aws, BSP: bsp, Depth: depth, Prop: prop, RPM: rpm, Clock: clock
                    })[cellAnalogue._face]
                }
            }

            Item {
                id: outerPointer

                objectName: "outerPointer"
                z: 2
                anchors.fill: parent
                rotation: cellAnalogue._compass ? 0 : drawnAngle.drawn / 16
                visible: cellAnalogue._compass || !cellAnalogue.timedout

                Component { id: vessel; Vessel { pointerColour: cellAnalogue.colorThree } }
                Component { id: pointer; Pointer { pointerColour: cellAnalogue.colorThree } }

                Loader {
                    id: pointerLoader

                    objectName: "pointerLoader"
                    anchors.fill: parent
                    active: cellAnalogue.animate
                    sourceComponent: cellAnalogue._compass ? vessel : pointer
                }
            }
        }

        Item {
            id: textBox

            objectName: "textBox"

            property bool dialPosition: cellAnalogue._dialPosition

            x: dialPosition ? dial.x + (dial.width - width) / 2 : 0
            y: dialPosition ? dial.y + dial.height * (cellAnalogue._face === "Rudder" ? 0.3 : 0.9) - height
                            : cellAnalogue.height - height
            width: dialPosition ? 0.6 * dial.width : titleBox.width
            height: dialPosition ? 0.6 * dial.width * titleBox.aspect : titleBox.height
            z: 3

            FittedText {
                id: dataLabel

                objectName: "dataLabel"
                anchors.fill: parent
                text: textBox.dialPosition
                        ? (cellAnalogue.timedout ? "OFF" : cellAnalogue.dataString.replace(/\s/g, ""))
                        : (cellAnalogue.timedout ? " OFF" : cellAnalogue.dataString)
                color: cellAnalogue.colorTwo
                nominalPointSize: 1000
                minimumFitPointSize: 1
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
            }
        }

        Timer {
            id: delayTimer

            interval: 10
            onTriggered: cellAnalogue.setStartValue()
        }
    }
}
