import QtQuick
import Zelvo

// Depth in any unit, on two slopes: 0 to 10 from 8 o'clock to the top (12° a unit), 10 to
// 100 from the top to 4 o'clock (4/3° a unit); shallow water from 0 to 3 in red. The
// analogue cell maps the value itself; offset and multiplier are neutral.
Item {
    id: face

    property int offset: 0
    property double multiplier: 1
    property double deadstopLow: 0
    property double deadstopHigh: 110
    property color colourBackground: "black"
    property color colourData: "White"

    implicitWidth: 566
    implicitHeight: 566

    DialArtwork {
        frameWidth: 566.929
        frameHeight: 566.929
        diameter: 565
        shownWidth: face.width
        shownHeight: face.height
        discColour: face.colourBackground
        markColour: face.colourData
        // Every unit up to 10, then every 10 units from 20 to 100 (4/3° a unit past 10).
        ticks: DialGeometry.ticks(-120, 12, 11, 5).concat([
            { bearing: 10 * 4 / 3, kind: DialGeometry.Minor },
            { bearing: 20 * 4 / 3, kind: DialGeometry.Minor },
            { bearing: 30 * 4 / 3, kind: DialGeometry.Minor },
            { bearing: 40 * 4 / 3, kind: DialGeometry.Major },
            { bearing: 50 * 4 / 3, kind: DialGeometry.Minor },
            { bearing: 60 * 4 / 3, kind: DialGeometry.Minor },
            { bearing: 70 * 4 / 3, kind: DialGeometry.Minor },
            { bearing: 80 * 4 / 3, kind: DialGeometry.Minor },
            { bearing: 90 * 4 / 3, kind: DialGeometry.Major }
        ])
        labels: [
            { text: "0", bearing: -120, distance: 0.69 },
            { text: "5", bearing: -60, distance: 0.70 },
            { text: "10", bearing: 0, distance: 0.69 },
            { text: "50", bearing: 160 / 3, distance: 0.655 },
            { text: "100", bearing: 120, distance: 0.62 }
        ]
        bands: [{ from: -120, to: -84, colour: "#ffdb1500" }]
    }
}
