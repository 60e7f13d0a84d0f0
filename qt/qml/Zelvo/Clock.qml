import QtQuick
import Zelvo

// The fallback face for every channel without one of its own: twelve marks, the needle
// at the value's bearing in degrees.
Item {
    id: face

    property int offset: 0
    property double multiplier: 1
    property double deadstopLow: NaN
    property double deadstopHigh: NaN
    property color colourBackground: "black"
    property color colourData: "White"

    implicitWidth: 258
    implicitHeight: 258

    DialArtwork {
        frameWidth: 257.95
        frameHeight: 257.96
        diameter: 257
        shownWidth: face.width
        shownHeight: face.height
        discColour: face.colourBackground
        markColour: face.colourData
        ticks: DialGeometry.ticks(0, 30, 12, 1, [0, 90, 180, 270])
    }
}
