import QtQuick
import Zelvo
import "Digits.js" as Digits

// A channel as a bar between two limits, growing from the zero mark (or the end of the
// axis nearer to zero) to the value, with marks at a quarter, a half and three quarters.
// The layout is worked out once per set-up; a value only moves one edge of the bar.
CellBase {
    id: cellBar

    property double barMax: 100
    property double barMin: 0
    property double barVal: 0
    property double barValueRange: barMax - barMin
    property double barPercent: timedout ? 0 : Math.abs(barVal / barValueRange)
    property bool animate: false
    property int textRatioMax: 7
    property int textRatio: !selected && Qt.colorEqual(colorOne, color) ? -1 : textRatioMax
    property bool horizontalCell: false
    property bool horizontalBar: false

    // The rest of the set-up waits for the end of the event-loop pass. It is reached
    // through a signal: the page grid may let go of the view before then (the page changed
    // again within the pass), which takes the view's context at once and deletes the view
    // later; Qt.callLater skips a function only once its object is deleted, and the
    // function would read the view's items through the context that is gone. A handler
    // whose context is gone is not run.
    signal _setupSettled()

    function _label(fraction) {
        return String(barMin + (barMax - barMin) * fraction)
    }

    function setupBar() {
        horizontalCell = width > 1.5 * height
        textCell.setup()
        dataCell.setup()
        barBorder.setup()
        Qt.callLater(_setupSettled)
    }

    // Once the anchors of the first steps have settled.
    function _finishSetup() {
        horizontalBar = barBorder.width > barBorder.height
        bar.setup()
        markers.setup()
        dataStructUpdated()
        animate = true
    }

    on_SetupSettled: _finishSetup()
    onDataStructUpdated: {
        restartTimer()
        const text = dataStruct.dataText
        dataString = text
        if (!Digits.hasDigit(text))
            return
        const v = Number(dataStruct.dataVal)
        barVal = barMax > barMin ? Math.max(Math.min(v, barMax), barMin) - barMin
                                 : Math.max(Math.min(v, barMin), barMax) - barMin
        bar.offsetPosition = (barMax > barMin && v < 0) || (barMax < barMin && v > 0)
    }

    Behavior on barPercent {
        enabled: cellBar.animate

        SmoothedAnimation {
            duration: 100
            easing.type: Easing.InOutSine
        }
    }

    Rectangle {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: textCell.height
        color: cellBar.shownContrastColour
    }

    Item {
        id: textCell

        objectName: "textCell"

        property int showHeight: 0

        function setup() {
            anchors.right = cellBar.horizontalCell ? dataCell.left : cellBar.right
            headingMetric.text = cellBar.horizontalCell ? cellBar.heading : "12345678901234"
            const box = headingMetric.tightBoundingRect
            const q = box.width > 0 ? box.height / box.width : 0
            const w = cellBar.horizontalCell ? cellBar.width - dataCell.width : cellBar.width
            showHeight = Math.trunc(Math.max(20, Math.min(cellBar.height / (cellBar.textRatioMax + 1), q * w)))
        }

        anchors.top: parent.top
        anchors.left: parent.left
        height: cellBar.textRatio < 0 ? 0 : showHeight
        visible: cellBar.textRatio >= 0

        TextMetrics {
            id: headingMetric
        }

        FittedText {
            id: cellHeadingText

            objectName: "cellHeadingText"
            anchors.fill: parent
            text: cellBar.heading
            color: cellBar.shownHeadingColour
            nominalPointSize: 1000
            minimumFitPointSize: 1
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
            leftPadding: 5
            rightPadding: 5
        }
    }

    Item {
        id: dataCell

        objectName: "dataCell"

        function setup() {
            if (cellBar.horizontalCell) {
                anchors.bottom = barBorder.top
                anchors.bottomMargin = Qt.binding(() => barBorder.anchors.topMargin)
                height = textCell.height
                width = cellBar.width / 3
                cellDataText.horizontalAlignment = Text.AlignRight
            } else {
                anchors.bottom = cellBar.bottom
                anchors.bottomMargin = 2
                height = 2 * textCell.height
                width = cellBar.width
                cellDataText.horizontalAlignment = Text.AlignHCenter
            }
        }

        anchors.right: parent.right
        width: 0
        height: 0

        FittedText {
            id: cellDataText

            objectName: "dataLabel"
            anchors.fill: parent
            text: cellBar.timedout ? " OFF" : cellBar.dataString
            color: cellBar.shownHeadingColour
            nominalPointSize: 200
            minimumFitPointSize: 1
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
            leftPadding: 5
            rightPadding: 5
        }
    }

    Rectangle {
        id: barBorder

        objectName: "barBorder"

        property real margin: 0

        function setup() {
            margin = Math.min(cellBar.width / 10, cellBar.height / 10)
            if (cellBar.horizontalCell) {
                anchors.bottom = cellBar.bottom
                anchors.bottomMargin = margin
            } else {
                anchors.bottom = dataCell.top
                anchors.bottomMargin = dataCell.height <= 0 ? margin : 0
            }
        }

        anchors.top: textCell.bottom
        anchors.topMargin: cellBar.textRatio < 0 ? margin : margin / 2
        anchors.left: parent.left
        anchors.leftMargin: margin
        anchors.right: parent.right
        anchors.rightMargin: margin
        color: "transparent"
        radius: 4
        border.width: 4
        border.color: cellBar.colorThree

        Item {
            id: bar

            objectName: "bar"

            property int barEdge: Math.trunc(cellBar.barPercent * barRange)
            property int barRange: 0
            property int zeroPosition: 0
            property bool offsetPosition: false
            // False while a limit is not a number: there is no axis to draw on.
            property bool zeroValid: true

            function setup() {
                barRange = Math.trunc(cellBar.horizontalBar ? width : height)
                const zero = Math.trunc((0 - cellBar.barMin) / (cellBar.barMax - cellBar.barMin) * barRange)
                zeroPosition = isNaN(zero) ? 0 : zero
                zeroValid = !isNaN(zero)
                if (cellBar.horizontalBar) {
                    zeroItem.x = Math.max(0, Math.min(zeroPosition, width))
                    zeroItem.y = 0
                } else {
                    zeroItem.x = 0
                    zeroItem.y = Math.max(0, Math.min(height - zeroPosition, height))
                }
            }

            anchors.fill: parent
            anchors.margins: 4

            Item {
                id: zeroItem

                objectName: "zeroItem"
                width: 0
                height: 0
            }

            Item {
                id: barEdgeItem

                objectName: "barEdgeItem"
                x: cellBar.horizontalBar ? bar.barEdge : 0
                y: cellBar.horizontalBar ? 0 : bar.height - bar.barEdge
                width: 0
                height: 0
            }

            Rectangle {
                id: barRect

                objectName: "barRect"

                readonly property real _start: cellBar.horizontalBar
                        ? (bar.offsetPosition ? barEdgeItem.x : zeroItem.x)
                        : (bar.offsetPosition ? zeroItem.y : barEdgeItem.y)
                readonly property real _end: cellBar.horizontalBar
                        ? (bar.offsetPosition ? zeroItem.x : barEdgeItem.x)
                        : (bar.offsetPosition ? barEdgeItem.y : zeroItem.y)
                readonly property real _extent: !bar.zeroValid || isNaN(cellBar.barPercent)
                        ? 0 : Math.max(0, _end - _start)

                x: cellBar.horizontalBar ? (_extent > 0 ? _start : 0) : 0
                y: cellBar.horizontalBar ? 0 : (_extent > 0 ? _start : 0)
                width: cellBar.horizontalBar ? _extent : bar.width
                height: cellBar.horizontalBar ? bar.height : _extent
                visible: _extent > 0
                color: cellBar.colorTwo
            }

            TextMetrics {
                id: axisLabelMetric

                font.pixelSize: 10
                text: cellBar._label(0.75)
            }

            Repeater {
                id: markers

                objectName: "markers"

                function setup() {
                    for (let i = 0; i < count; ++i)
                        itemAt(i).setup()
                }

                model: [0.25, 0.5, 0.75]

                Rectangle {
                    id: marker

                    required property real modelData
                    readonly property real pos: modelData

                    function setup() {
                        const lw = axisLabelMetric.tightBoundingRect.width
                        const lh = axisLabelMetric.tightBoundingRect.height
                        const lc = axisLabelMetric.height
                        const labelled = !Qt.colorEqual(cellBar.colorTwo, cellBar.colorThree)
                        ticText.text = cellBar._label(pos)
                        if (cellBar.horizontalBar) {
                            width = 6
                            height = 9
                            x = bar.barRange * pos - 3
                            y = bar.height - 8
                            tickRect.x = 1
                            tickRect.y = 1
                            tickRect.width = 4
                            tickRect.height = 8
                            ticText.x = 8
                            ticText.y = 8 - lc
                            ticText.visible = labelled && bar.width / 4 - 8 > lw && bar.height > lh
                        } else {
                            width = 9
                            height = 6
                            x = -1
                            y = bar.height * (1 - pos) - 3
                            tickRect.x = 0
                            tickRect.y = 1
                            tickRect.width = 8
                            tickRect.height = 4
                            ticText.x = 2
                            ticText.y = -lc
                            ticText.visible = labelled && bar.width > lw && bar.height / 4 - 8 > lh
                        }
                    }

                    width: 0
                    height: 0
                    color: Qt.colorEqual(cellBar.colorTwo, cellBar.colorThree) ? cellBar.color : "transparent"

                    Rectangle {
                        id: tickRect

                        x: 0
                        y: 1
                        width: 0
                        height: 0
                        color: cellBar.colorThree
                    }

                    Text {
                        id: ticText

                        objectName: "ticText"
                        x: 0
                        y: 0
                        text: ""
                        textFormat: Text.PlainText
                        color: cellBar.colorThree
                        font.pixelSize: axisLabelMetric.font.pixelSize
                    }
                }
            }
        }
    }
}
