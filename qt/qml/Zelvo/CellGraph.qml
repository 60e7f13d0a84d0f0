import QtQuick
import CustomGraphs
import Zelvo
import "Digits.js" as Digits

// A channel's recent history as a scrolling trace, with the value and the time span
// as captions. History comes from the back end on request; live values are appended.
CellText {
    id: cellGraph

    property int channel: channels.length > 0 && channels[0].channel !== undefined
            ? channels[0].channel : -1
    property int graphPeriod: 300
    property color graphColour: colorTwo
    property color textColour: colorThree

    readonly property int _captionSize: Math.max(15, Math.trunc(height / 16))
    readonly property string _periodText: ({
        300: "5 min", 900: "15 min", 3600: "1 hour", 43200: "12 hour", 86400: "24 hour",
        604800: "1 week"
    })[graphPeriod] || "error"

    function loadData(data) {
        graph.setData(data)
    }

    // Axis and drawing of the channels that need their own: angles wrap, depths fill.
    function _applyPreset(c) {
        const angles = [81, 82, 83, 89, 90]
        const fixedVertical = [11, 52]
        const fixedLevel = [155, 158]
        const headings = [73, 74, 105, 132]
        const depths = [193, 194, 195, 198, 199, 200]
        let preset
        if (angles.indexOf(c) >= 0)
            preset = { defaultMax: 180, defaultMin: -180, resizable: false, wrap: CustomGraph.WrapContinuous180, draw: CustomGraph.Line, vertical: true }
        else if (fixedVertical.indexOf(c) >= 0)
            preset = { max: 45, min: -45, resizable: false, wrap: CustomGraph.Wrap180, draw: CustomGraph.Line, vertical: true }
        else if (fixedLevel.indexOf(c) >= 0)
            preset = { max: 45, min: -45, resizable: false, wrap: CustomGraph.Wrap180, draw: CustomGraph.Line, vertical: false }
        else if (headings.indexOf(c) >= 0)
            preset = { defaultMax: 180, defaultMin: -180, resizable: false, wrap: CustomGraph.WrapContinuous360, draw: CustomGraph.Line, vertical: true }
        else if (c === 109)
            preset = { defaultMax: 45, defaultMin: -45, resizable: true, wrap: CustomGraph.WrapContinuous360, draw: CustomGraph.Line, vertical: false }
        else if (c === 134 || c === 135)
            preset = { defaultMax: NaN, defaultMin: NaN, resizable: true, wrap: CustomGraph.NoWrap, draw: CustomGraph.Line, vertical: false }
        else if (depths.indexOf(c) >= 0)
            preset = { defaultMax: 50, defaultMin: 0, resizable: true, wrap: CustomGraph.NoWrap, draw: CustomGraph.LineFill, vertical: false }
        else
            preset = { defaultMax: NaN, defaultMin: 0, resizable: true, wrap: CustomGraph.NoWrap, draw: CustomGraph.Line, vertical: false }
        if (preset.max !== undefined) {
            graph.max = preset.max
            graph.min = preset.min
        } else {
            graph.defaultMax = preset.defaultMax
            graph.defaultMin = preset.defaultMin
        }
        graph.resizable = preset.resizable
        graph.wrapMode = preset.wrap
        graph.drawMode = preset.draw
        graph.vertical = preset.vertical
        graph.polar = false
    }

    showText: false

    onChannelChanged: _applyPreset(channel)

    onDataStructUpdated: {
        if (Digits.hasDigit(dataStruct.dataText))
            graph.append(dataStruct.dataVal)
    }

    dataArea: [
        CustomGraph {
            id: graph

            objectName: "graph"
            anchors.fill: parent
            anchors.topMargin: 3
            period: cellGraph.graphPeriod
            colorBorder: cellGraph.graphColour
            colorText: cellGraph.textColour
            color: Qt.rgba(colorBorder.r, colorBorder.g, colorBorder.b, 0.3)
            // The captions lie over the graph: its labels keep clear of them.
            keepClear: [
                Qt.rect(textValue.x - x, textValue.y - y, textValue.width, textValue.height),
                Qt.rect(periodCaption.x - x, periodCaption.y - y, periodCaption.width,
                        periodCaption.height)
            ]

            // A new length of the time axis needs the history spread over it anew.
            onWidthChanged: if (!vertical) backend.requestNewGraph(cellGraph.cellIndex)
            onHeightChanged: if (vertical) backend.requestNewGraph(cellGraph.cellIndex)
        },
        Text {
            id: textValue

            objectName: "textValue"
            // Both captions are placed, not anchored: swapping a pair of anchors stretches
            // the item between both for a moment, and it keeps that size, beyond its text.
            x: graph.vertical ? 3 : parent.width - width - 3
            y: 3
            text: cellGraph.timedout ? " OFF" : cellGraph.dataString
            textFormat: Text.PlainText
            color: cellGraph.textColour
            font.pixelSize: cellGraph._captionSize
            style: Text.Outline
            styleColor: cellGraph.color
            horizontalAlignment: Text.AlignHCenter
        },
        Text {
            id: periodCaption

            objectName: "periodCaption"
            x: parent.width - width - 3
            y: graph.vertical ? 3 : parent.height - height - 3
            text: cellGraph._periodText
            textFormat: Text.PlainText
            color: cellGraph.textColour
            font.pixelSize: cellGraph._captionSize
            style: Text.Outline
            styleColor: cellGraph.color
            horizontalAlignment: Text.AlignHCenter
        }
    ]
}
