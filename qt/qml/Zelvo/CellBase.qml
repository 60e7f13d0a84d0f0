import QtQuick
import QtQuick.Layouts

// Common face of every page cell: the cell colours, a border that disappears where the
// cell meets the edge of the 12 by 12 grid, the last value update and staleness.
Rectangle {
    id: cellBase

    property int cellIndex: -1
    property string heading: "heading"
    property string dataString: "    "
    property var channels: [{ channel: -1 }]
    property string colorContrast: "transparent"
    property string colorOne: Style.textColour
    property string colorTwo: Style.textColour
    property string colorThree: Style.textColour
    property var dataStruct: ({ channel: -1, dataText: "    ", dataVal: 0 })
    property bool timedout: false
    property bool allowTimeout: true
    // Time without an update after which a value counts as dead.
    property int staleInterval: 5000

    // What is drawn: while selected the heading is shown inverted. Derived, not written,
    // so a colour that a rule writes during the selection is kept when it ends.
    // When restartTimer() last ran and when the timer was started, on the wall clock.
    property double _restartedAt: -Infinity
    property double _armedAt: Date.now()
    readonly property bool selected: state === "SELECTED"
    readonly property color shownHeadingColour: selected ? color : colorOne
    readonly property color shownContrastColour: selected ? colorTwo : colorContrast

    signal dataStructUpdated()

    color: Style.backgroundColour
    border.color: Style.backgroundColour
    border.width: 1
    radius: 6

    readonly property real _edgeTop: Layout.row === 0 ? -border.width : 0
    readonly property real _edgeBottom: Layout.row + Layout.rowSpan >= 12 ? -border.width : 0
    readonly property real _edgeLeft: Layout.column === 0 ? -border.width : 0
    readonly property real _edgeRight: Layout.column + Layout.columnSpan >= 12 ? -border.width : 0

    // Every value restarts the staleness time. The timer itself is not restarted, which
    // costs more than the value's whole way through the views: it keeps running and,
    // when it fires, waits out what is left since the last restart.
    function restartTimer() {
        timedout = false
        _restartedAt = Date.now()
        if (!dataTimer.running)
            _arm(staleInterval)
    }

    function _arm(interval) {
        dataTimer.interval = interval
        _armedAt = Date.now()
        dataTimer.start()
    }

    // Fills the corners a rounded face leaves open, so no gaps show between cells.
    Rectangle {
        z: -1
        anchors.fill: parent
        color: cellBase.border.color
    }

    Rectangle {
        id: borderRect

        objectName: "borderRect"
        anchors.fill: parent
        anchors.topMargin: cellBase._edgeTop
        anchors.bottomMargin: cellBase._edgeBottom
        anchors.leftMargin: cellBase._edgeLeft
        anchors.rightMargin: cellBase._edgeRight
        color: cellBase.color
        border.width: cellBase.border.width
        border.color: cellBase.border.color
        radius: cellBase.radius

        // A corner on the grid's edge is square: patches over the rounding, with the
        // border drawn only along the sides that stay visible.
        Repeater {
            model: [
                { square: cellBase._edgeLeft !== 0 || cellBase._edgeTop !== 0, right: false, bottom: false },
                { square: cellBase._edgeRight !== 0 || cellBase._edgeTop !== 0, right: true, bottom: false },
                { square: cellBase._edgeLeft !== 0 || cellBase._edgeBottom !== 0, right: false, bottom: true },
                { square: cellBase._edgeRight !== 0 || cellBase._edgeBottom !== 0, right: true, bottom: true }
            ]

            Rectangle {
                required property var modelData

                visible: modelData.square
                width: borderRect.radius
                height: borderRect.radius
                x: modelData.right ? borderRect.width - width : 0
                y: modelData.bottom ? borderRect.height - height : 0
                color: borderRect.border.color

                Rectangle {
                    x: parent.modelData.right ? 0 : borderRect.border.width
                    y: parent.modelData.bottom ? 0 : borderRect.border.width
                    width: parent.width - borderRect.border.width
                    height: parent.height - borderRect.border.width
                    color: borderRect.color
                }
            }
        }
    }

    Timer {
        id: dataTimer

        interval: cellBase.staleInterval
        running: true
        onTriggered: {
            const now = Date.now()
            // The clock is set from the display network: after a jump the age of the
            // last value is unknown, and it counts as stale until the next one.
            const jumped = Math.abs(now - cellBase._armedAt - interval) > 1000
            const left = cellBase._restartedAt + cellBase.staleInterval - now
            if (!jumped && left > 0)
                cellBase._arm(left)
            else
                cellBase.timedout = true
        }
    }

    states: [
        State {
            name: "STANDARD"
            when: sceneItem.state !== "SELECT"
        },
        State {
            name: "SELECTED"
            when: sceneItem.state === "SELECT" && windowMain.selectedCell === cellBase.cellIndex
        }
    ]
}
