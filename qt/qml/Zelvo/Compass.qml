import QtQuick
import Zelvo

// The compass card, north at the top. The analogue cell turns it under the fixed Vessel,
// so every label is turned to face the rim and reads upright when it comes to the top.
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
        turning: true
        ticks: DialGeometry.ticks(0, 10, 36, 3, [0, 90, 180, 270])
        labels: [
            { text: "N", bearing: 0, distance: 0.63, height: 0.111, turned: true },
            { text: "E", bearing: 90, distance: 0.63, height: 0.111, turned: true },
            { text: "S", bearing: 180, distance: 0.63, height: 0.111, turned: true },
            { text: "W", bearing: 270, distance: 0.63, height: 0.111, turned: true },
            { text: "030", bearing: 30, distance: 0.70, height: 0.075, turned: true },
            { text: "060", bearing: 60, distance: 0.70, height: 0.075, turned: true },
            { text: "120", bearing: 120, distance: 0.70, height: 0.075, turned: true },
            { text: "150", bearing: 150, distance: 0.70, height: 0.075, turned: true },
            { text: "210", bearing: 210, distance: 0.70, height: 0.075, turned: true },
            { text: "240", bearing: 240, distance: 0.70, height: 0.075, turned: true },
            { text: "300", bearing: 300, distance: 0.70, height: 0.075, turned: true },
            { text: "330", bearing: 330, distance: 0.70, height: 0.075, turned: true }
        ]
    }
}
