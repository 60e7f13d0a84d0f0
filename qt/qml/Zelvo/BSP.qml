import QtQuick
import Zelvo

// Boat speed in knots: 0 to 15 over 240°, from 8 o'clock over the top to 4 o'clock. The
// bottom of the disc stays free for the value text.
Item {
    id: face

    property int offset: -120
    property double multiplier: 16
    property double deadstopLow: 0
    property double deadstopHigh: 16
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
        ticks: DialGeometry.ticks(-120, 16, 16, 3)
        labels: [
            { text: "0", bearing: -120, distance: 0.69 },
            { text: "3", bearing: -72, distance: 0.70 },
            { text: "6", bearing: -24, distance: 0.68 },
            { text: "9", bearing: 24, distance: 0.68 },
            { text: "12", bearing: 72, distance: 0.66 },
            { text: "15", bearing: 120, distance: 0.66 }
        ]
    }
}
