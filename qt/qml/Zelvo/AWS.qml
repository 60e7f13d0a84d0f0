import QtQuick
import Zelvo

// Wind speed, apparent and true alike, in knots or metres a second: 0 to 50 over 240°, from 8 o'clock over the top to 4 o'clock, 25 at the top. The
// bottom of the disc stays free for the value text.
Item {
    id: face

    property int offset: -120
    property double multiplier: 4.8
    property double deadstopLow: 0
    property double deadstopHigh: 55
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
        ticks: DialGeometry.ticks(-120, 9.6, 26, 5)
        labels: [
            { text: "0", bearing: -120, distance: 0.70 },
            { text: "10", bearing: -72, distance: 0.66 },
            { text: "20", bearing: -24, distance: 0.67 },
            { text: "30", bearing: 24, distance: 0.67 },
            { text: "40", bearing: 72, distance: 0.655 },
            { text: "50", bearing: 120, distance: 0.66 }
        ]
    }
}
