import QtQuick
import Zelvo

// The Prop scale, -30 to 90 at 2° a unit: zero at the top, 90 at the bottom, nothing on
// the lower left.
Item {
    id: face

    property int offset: 0
    property double multiplier: 2
    property double deadstopLow: -35
    property double deadstopHigh: 95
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
        ticks: DialGeometry.ticks(-60, 10, 25, 3, [0, 180])
        labelHeight: 0.117
        labels: [
            { text: "30", bearing: -60, distance: 0.685 },
            { text: "0", bearing: 0, distance: 0.67 },
            { text: "30", bearing: 60, distance: 0.685 },
            { text: "60", bearing: 120, distance: 0.685 },
            { text: "90", bearing: 180, distance: 0.68 }
        ]
    }
}
