import QtQuick
import "Digits.js" as Digits

// A text drawn at the largest size up to nominalPointSize that fits its box, as
// Text.Fit draws it, but fitted again only when the box, the font or the text's shape
// changes. Digits are all of one width in the fonts used here, so a value whose digits
// change keeps its size, and only the text itself is laid out again: Text.Fit would lay
// it out several times per value.
Text {
    id: fittedText

    property real nominalPointSize: 1000
    // Qt's own default minimum of Text.Fit.
    property real minimumFitPointSize: 12

    // The text last fitted; a JavaScript string, so that comparing costs no conversion.
    property var _fittedFor: null

    function _refit() {
        const current = text
        if (_fittedFor !== null && Digits.sameShape(current, _fittedFor))
            return
        _fittedFor = current
        fitProbe.text = current.replace(/[0-9]/g, "0")
    }

    font.pointSize: fitProbe.fontInfo.pointSize > 0 ? fitProbe.fontInfo.pointSize : 1
    fontSizeMode: Text.FixedSize
    textFormat: Text.PlainText

    onTextChanged: _refit()
    Component.onCompleted: _refit()

    Text {
        id: fitProbe

        visible: false
        width: fittedText.width
        height: fittedText.height
        leftPadding: fittedText.leftPadding
        rightPadding: fittedText.rightPadding
        topPadding: fittedText.topPadding
        bottomPadding: fittedText.bottomPadding
        textFormat: Text.PlainText
        wrapMode: fittedText.wrapMode
        font.family: fittedText.font.family
        font.weight: fittedText.font.weight
        font.styleName: fittedText.font.styleName
        font.pointSize: fittedText.nominalPointSize
        fontSizeMode: Text.Fit
        minimumPointSize: fittedText.minimumFitPointSize
    }
}
