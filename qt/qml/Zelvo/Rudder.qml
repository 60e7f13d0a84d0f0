import QtQuick
import Zelvo

// Rudder angle, -40 to +40 around the bottom of the dial: zero at 6 o'clock, starboard to
// the right in green, port to the left in red. The top stays free for the value text.
Item {
    id: face

    property int offset: 180
    property double multiplier: -3
    property double deadstopLow: -41
    property double deadstopHigh: 41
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
        ticks: DialGeometry.ticks(60, 15, 17, 2, [180])
        labelHeight: 0.117
        labels: [
            { text: "10", bearing: 150, distance: 0.68 },
            { text: "20", bearing: 120, distance: 0.66 },
            { text: "30", bearing: 90, distance: 0.665 },
            { text: "10", bearing: 210, distance: 0.68 },
            { text: "20", bearing: 240, distance: 0.65 },
            { text: "30", bearing: 270, distance: 0.665 }
        ]
        bands: [
            { from: 60, to: 180, colour: "#ff00892c" },
            { from: 180, to: 300, colour: "#ffdb1500" }
        ]
    }
}
