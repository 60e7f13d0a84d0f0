import QtQuick
import Zelvo

// A text of the menu views: plain, in the menu font, fitted to its box.
Text {
    property string fontFamily: ""

    textFormat: Text.PlainText
    color: Style.textColour
    leftPadding: 5
    verticalAlignment: Text.AlignVCenter
    font.family: fontFamily
    font.pointSize: 100
    minimumPointSize: 1
    fontSizeMode: Text.Fit
    elide: Text.ElideRight
}
