import QtQuick

// A plain dial face: a disc with a tick and a number at even steps of its scale. It
// offers what every dial face offers the analogue cell (its zero angle, degrees per
// unit, stops and two colours) and stands in for the drawn faces until they exist.
Item {
    id: plainFace

    // Which face this one stands for: sets the scale constants of that face.
    property string face: "Clock"
    property int offset: _constants[0]
    property double multiplier: _constants[1]
    property double deadstopLow: _constants[2]
    property double deadstopHigh: _constants[3]
    property color colourBackground: "black"
    property color colourData: "White"

    readonly property var _constants: ({
        Compass: [0, 1, NaN, NaN], AWA: [0, 1, NaN, NaN], TWA: [0, 1, NaN, NaN],
        TWD: [0, 1, NaN, NaN], Clock: [0, 1, NaN, NaN], Rudder: [180, -3, -41, 41],
        TWS: [-120, 4.8, 0, 55], AWS: [-120, 4.8, 0, 55], RPM: [-120, 4.8, 0, 55],
        BSP: [-120, 16, 0, 16], Depth: [0, 1, 0, 110], Prop: [0, 2, -35, 95]
    })[face] || [0, 1, NaN, NaN]

    // Marks as {angle, label}: round faces every 30 degrees, scales at six steps.
    readonly property var _marks: {
        if (face === "Depth")
            return [[-120, "0"], [-60, "5"], [0, "10"], [60, "55"], [120, "100"]]
                .map(m => ({ angle: m[0], label: m[1] }))
        if (isNaN(deadstopLow) || isNaN(deadstopHigh)) {
            const marks = []
            for (let a = 0; a < 360; a += 30)
                marks.push({ angle: a, label: face === "Compass" ? (a === 0 ? "N" : String(a / 10)) : "" })
            return marks
        }
        const marks = []
        for (let i = 0; i <= 5; ++i) {
            const value = deadstopLow + (deadstopHigh - deadstopLow) * i / 5
            marks.push({ angle: offset + value * multiplier, label: String(Math.round(value)) })
        }
        return marks
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: plainFace.colourBackground
        border.color: plainFace.colourData
        border.width: Math.max(1, width / 100)
    }

    Repeater {
        model: plainFace._marks

        Item {
            required property var modelData

            anchors.fill: parent
            rotation: modelData.angle

            Rectangle {
                x: (parent.width - width) / 2
                y: parent.height * 0.03
                width: Math.max(2, parent.width / 60)
                height: parent.height * 0.08
                color: plainFace.colourData
            }

            Text {
                x: (parent.width - width) / 2
                y: parent.height * 0.12
                text: parent.modelData.label
                color: plainFace.colourData
                font.pixelSize: Math.max(6, parent.height / 12)
            }
        }
    }
}
