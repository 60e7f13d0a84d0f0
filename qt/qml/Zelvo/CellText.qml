import QtQuick
import "Digits.js" as Digits

// A cell that shows its channel's title in a strip on top and the value below, both
// fitted to the cell. The value's size is taken from a digit pattern, not from the
// value itself, so it does not jump while the digits change.
CellBase {
    id: cellText

    property int textRatio: !selected && Qt.colorEqual(colorOne, color) ? -1 : 7
    property int textScaleFactor: 2
    property bool showText: true
    property alias headingAlignment: cellHeadingText.horizontalAlignment
    property alias underText: underTextItem.children
    property alias dataArea: dataAreaItem.children

    // Height of the 14-digit heading sample divided by its width.
    readonly property real _headingRatio: headingMetric.tightBoundingRect.width > 0
            ? headingMetric.tightBoundingRect.height / headingMetric.tightBoundingRect.width : 0
    readonly property real _stripHeight: textRatio < 0 ? 0
            : Math.max(20, Math.min(height / (textRatio + 1), _headingRatio * width))
    readonly property real _valueAreaHeight: height - _stripHeight
    readonly property real _valueRatio: textMetric.tightBoundingRect.width > 0
            ? textMetric.tightBoundingRect.height / textMetric.tightBoundingRect.width : _lastValueRatio
    property real _lastValueRatio: 0.3
    readonly property real _valueBoxHeight: Math.min(_valueAreaHeight,
            _valueRatio * (_twoLines ? 4 : 1) * width)
    property bool _twoLines: false
    // The text whose shape sized the value box, as a JavaScript string.
    property var _shapedFor: null

    // The box follows the text's shape, not its digits: read once per value and
    // compared by character, since every read from a binding and every regular
    // expression costs the script engine an allocation.
    onDataStringChanged: {
        const text = dataString
        if (_shapedFor !== null && Digits.sameShape(text, _shapedFor))
            return
        _shapedFor = text
        _twoLines = text.indexOf("\n") >= 0
        textMetric.text = text.length > 5 ? text.replace(/[0-9]/g, "0") : "000.0"
    }

    on_ValueRatioChanged: {
        if (textMetric.tightBoundingRect.width > 0)
            _lastValueRatio = _valueRatio
    }

    onDataStructUpdated: {
        restartTimer()
        dataString = dataStruct.dataText
    }

    Item {
        id: underTextItem

        anchors.fill: parent
    }

    Item {
        anchors.fill: parent

        Item {
            id: cellHeading

            objectName: "cellHeading"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: cellText._stripHeight
            visible: cellText.textRatio >= 0

            Rectangle {
                anchors.fill: parent
                color: cellText.shownContrastColour
            }

            TextMetrics {
                id: headingMetric

                font.pointSize: 100
                text: "12345678901234"
            }

            FittedText {
                id: cellHeadingText

                objectName: "cellHeadingText"
                anchors.centerIn: parent
                width: cellText.width
                height: Math.min(cellHeading.height, cellText._headingRatio * cellText.width)
                text: cellText.heading
                color: cellText.shownHeadingColour
                nominalPointSize: 100
                minimumFitPointSize: 1
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
                leftPadding: 5
                rightPadding: 5
                topPadding: 1
            }
        }

        Item {
            id: cellData

            objectName: "cellData"
            anchors.top: cellHeading.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right

            TextMetrics {
                id: textMetric

                font.pointSize: 500
                text: "000.0"
            }

            FittedText {
                id: dataLabel

                objectName: "dataLabel"
                anchors.centerIn: parent
                width: cellText.width
                height: cellText._valueBoxHeight
                text: !cellText.showText ? ""
                        : cellText.timedout && cellText.allowTimeout ? " OFF" : cellText.dataString
                color: cellText.colorTwo
                nominalPointSize: 500
                minimumFitPointSize: 1
                bottomPadding: 1
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
                transform: Scale {
                    origin.y: dataLabel.height / 2
                    yScale: dataLabel.height > 0
                            ? Math.min(cellData.height / dataLabel.height, cellText.textScaleFactor) : 1
                }
            }

            Item {
                id: dataAreaItem

                anchors.fill: parent
            }
        }
    }
}
