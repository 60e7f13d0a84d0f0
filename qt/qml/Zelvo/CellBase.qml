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

    // When restartTimer() last ran, on the back end's monotonic clock: the wall clock is
    // set from the display network and steps, which must neither blank a live value nor
    // keep a dead one.
    property double _restartedAt: -Infinity
    // What is drawn: while selected the heading is shown inverted. Derived, not written,
    // so a colour that a rule writes during the selection is kept when it ends.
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
        _restartedAt = backend.monotonicMs()
        if (!dataTimer.running)
            _arm(staleInterval)
    }

    function _arm(interval) {
        dataTimer.interval = interval
        dataTimer.start()
    }

    // In the border colour, under the face: it fills the corners a rounded face leaves
    // open, so no gaps show between cells, and on a side at the grid's edge the face's
    // border row past the cell.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: cellBase._edgeTop
        anchors.bottomMargin: cellBase._edgeBottom
        anchors.leftMargin: cellBase._edgeLeft
        anchors.rightMargin: cellBase._edgeRight
        color: cellBase.border.color
    }

    // A corner on the grid's edge is square. The face reaches a corner radius further past
    // each side on the edge, and the cell's own edge cuts it there, so that its rounding and
    // its border on that side fall outside. The square corners thus cost no nodes of their
    // own, which the software renderer would visit on every frame. On the inner sides the
    // clip stands a little outside the face, which it never cuts.
    Item {
        id: faceClip

        readonly property real _room: 2
        readonly property real _reach: cellBase.border.width + cellBase.radius

        anchors.fill: parent
        anchors.topMargin: cellBase._edgeTop !== 0 ? 0 : -_room
        anchors.bottomMargin: cellBase._edgeBottom !== 0 ? 0 : -_room
        anchors.leftMargin: cellBase._edgeLeft !== 0 ? 0 : -_room
        anchors.rightMargin: cellBase._edgeRight !== 0 ? 0 : -_room
        clip: cellBase._edgeTop !== 0 || cellBase._edgeBottom !== 0
              || cellBase._edgeLeft !== 0 || cellBase._edgeRight !== 0

        Rectangle {
            id: borderRect

            objectName: "borderRect"
            anchors.fill: parent
            anchors.topMargin: cellBase._edgeTop !== 0 ? -faceClip._reach : faceClip._room
            anchors.bottomMargin: cellBase._edgeBottom !== 0 ? -faceClip._reach : faceClip._room
            anchors.leftMargin: cellBase._edgeLeft !== 0 ? -faceClip._reach : faceClip._room
            anchors.rightMargin: cellBase._edgeRight !== 0 ? -faceClip._reach : faceClip._room
            color: cellBase.color
            border.width: cellBase.border.width
            border.color: cellBase.border.color
            radius: cellBase.radius
        }
    }

    Timer {
        id: dataTimer

        interval: cellBase.staleInterval
        running: true
        onTriggered: {
            const left = cellBase._restartedAt + cellBase.staleInterval - backend.monotonicMs()
            if (left > 0)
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
