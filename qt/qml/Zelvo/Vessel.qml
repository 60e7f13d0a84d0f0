import QtQuick
import QtQuick.Shapes
import Zelvo

// The hull seen from above, bow up, with the lubber mark at 12 o'clock: laid unturned
// over the compass card, whose heading is read under the mark.
Item {
    id: vessel

    property color pointerColour: "white"

    implicitWidth: 257
    implicitHeight: 257
    transform: Scale {
        xScale: vessel.width / 257
        yScale: vessel.height / 257
    }

    Shape {
        id: drawing

        readonly property var _spec: ({
            width: 257,
            height: 257,
            diameter: 257,
            hull: { halfLength: 0.53, beam: 0.38, beamBehindCentre: 0.09, transom: 0.25, line: 0.012 },
            lubber: true
        })

        width: 257
        height: 257
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.smooth: true
        layer.textureSize: Qt.size(Math.max(1, Math.ceil(vessel.width)), Math.max(1, Math.ceil(vessel.height)))

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillColor: vessel.pointerColour
            PathSvg { path: DialGeometry.marksPath(drawing._spec) }
        }
    }
}
