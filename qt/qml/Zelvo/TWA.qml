import QtQuick
import Zelvo

// True wind angle: a full circle of marks around the hull, bow up; red bands to port
// (negative angles), green to starboard.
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
        frameWidth: 257.96
        frameHeight: 257.96
        diameter: 257
        shownWidth: face.width
        shownHeight: face.height
        discColour: face.colourBackground
        markColour: face.colourData
        ticks: DialGeometry.ticks(0, 10, 36, 3, [0, 90, 180, 270])
        hull: ({ halfLength: 0.72, beam: 0.51, beamBehindCentre: 0.13, transom: 0.31, line: 0.016 })
        bands: [
            { from: 240, to: 300, colour: "#ffdb1500" },
            { from: 60, to: 120, colour: "#ff00892c" }
        ]
    }
}
