import QtQuick
import Zelvo

// A number of a menu row as a row of boxes: an optional sign, the digits, a decimal point
// or time colons, then the unit. It marks the position or the digit under edit from the
// controller's properties and takes no input.
Item {
    id: field

    property int tens: 0
    property int decimal: 0
    property bool allowNegative: false
    property bool time: false
    property string unit: ""
    property int active: 0
    // The row's own index and the view's bindings of the controller's properties.
    property int rowIndex: -1
    property int selectedMenu: -1
    property int menuOpenDropdown: -1
    property int menuOpenDigit: -1
    property string fontFamily: ""

    // The sign, then one text per digit, most significant first.
    property var digits: []
    property bool negative: false

    readonly property int _sign: allowNegative ? 1 : 0
    readonly property int _clock: time && tens > 2 ? 1 : 0
    readonly property int decimalIndex: tens + _sign + _clock
    readonly property int timeIndex: _clock === 1 ? tens - 2 + _sign : decimalIndex + decimal + 1
    readonly property int boxCount: tens + decimal + (decimal > 0 ? 1 : 0) + _sign + _clock
    readonly property bool open: menuOpenDropdown === rowIndex
    // Open, moving along the positions.
    readonly property bool selected: open && menuOpenDigit < 0
    // Open, one digit under edit.
    readonly property bool anySelected: open && menuOpenDigit >= 0
    readonly property int value: anySelected ? selectedMenu : 0
    readonly property real boxWidth: height / 2

    function setDigits(number) {
        const shown = []
        negative = number < 0
        if (allowNegative)
            shown.push(negative ? "-" : "+")
        const magnitude = Math.abs(number)
        for (let p = tens + decimal - 1; p >= 0; --p)
            shown.push(String(Math.floor(magnitude / Math.pow(10, p)) % 10))
        digits = shown
    }

    function digitIndexOf(box) {
        return (box < decimalIndex ? box : box - 1) - _sign - (box < timeIndex ? 0 : 1)
    }

    function textOf(box) {
        if (box === decimalIndex)
            return time ? ":" : "."
        if (box === timeIndex)
            return ":"
        const position = digitIndexOf(box)
        if (anySelected) {
            const v = selectedMenu
            if (position < 0)
                return v >= 0 ? "+" : "-"
            const place = Math.pow(10, tens + decimal - 1 - position)
            return String(Math.floor(Math.abs(v) / place) % 10)
        }
        const entry = digits[position + _sign]
        return entry === undefined ? "" : entry
    }

    onValueChanged: {
        if (anySelected)
            setDigits(selectedMenu)
    }

    Row {
        id: boxes

        objectName: "boxes"
        height: field.height

        Repeater {
            model: field.boxCount

            Rectangle {
                id: box

                required property int index
                readonly property bool separator: index === field.decimalIndex
                                                  || index === field.timeIndex
                readonly property int digitIndex: field.digitIndexOf(index)
                readonly property bool hovered: field.selected && !separator
                                                && field.selectedMenu === digitIndex
                readonly property bool marked: field.open && !separator && digitIndex >= 0
                                               && digitIndex === field.menuOpenDigit
                readonly property string shown: {
                    // Re-read whenever the digits or the value under edit change.
                    void field.digits
                    void field.selectedMenu
                    void field.anySelected
                    return field.textOf(index)
                }

                objectName: "box" + index
                width: field.boxWidth
                height: field.height
                radius: 4
                border.width: 2
                border.color: hovered || marked ? Style.backgroundColour : "transparent"
                color: marked ? Style.backgroundColour : "transparent"

                Text {
                    anchors.fill: parent
                    text: box.shown
                    textFormat: Text.PlainText
                    color: Style.textColour
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.family: field.fontFamily
                    font.pointSize: 100
                    minimumPointSize: 1
                    fontSizeMode: Text.Fit
                    elide: Text.ElideRight
                }
            }
        }
    }

    Text {
        objectName: "unit"
        x: boxes.width
        width: field.width
        height: field.height
        text: field.unit
        textFormat: Text.PlainText
        color: Style.textColour
        verticalAlignment: Text.AlignVCenter
        font.family: field.fontFamily
        font.pointSize: 100
        minimumPointSize: 1
        fontSizeMode: Text.Fit
        elide: Text.ElideRight
    }

    Component.onCompleted: setDigits(active)
}
