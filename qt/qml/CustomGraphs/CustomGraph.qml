import QtQuick

// Stand-in for the graph item until the real one exists: it keeps the properties,
// enumerations and operations the graph cell uses, and draws only its frame and the
// number of points it holds. The real item draws the trace.
Item {
    id: customGraph

    enum WrapMode {
        NoWrap,
        Wrap180,
        Wrap360,
        WrapContinuous180,
        WrapContinuous360
    }

    enum DrawMode {
        Line,
        LineFill,
        LineSpline
    }

    property int period: 0
    property double max: 0
    property double min: 0
    property double defaultMax: NaN
    property double defaultMin: NaN
    property bool resizable: true
    property bool vertical: false
    property bool polar: false
    property int wrapMode: CustomGraph.NoWrap
    property int drawMode: CustomGraph.Line
    property color color
    property color colorBorder
    property color colorText
    // What the trace holds: the points of the last history and the live values since.
    property int historyPoints: 0
    property int appendedValues: 0
    property double lastValue: NaN

    function append(value) {
        lastValue = value
        ++appendedValues
    }

    function setData(points) {
        let count = 0
        for (const point of points) {
            if (typeof point.x === "number" && typeof point.y === "number"
                    && !isNaN(point.x) && !isNaN(point.y))
                ++count
        }
        historyPoints = count
        appendedValues = 0
    }

    onDefaultMaxChanged: max = isNaN(defaultMax) ? 0 : Math.trunc(defaultMax)
    onDefaultMinChanged: min = isNaN(defaultMin) ? 0 : Math.trunc(defaultMin)

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: customGraph.color
    }
}
