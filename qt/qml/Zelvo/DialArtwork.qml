import QtQuick
import QtQuick.Shapes
import Zelvo

// The drawing of a dial face in the units of its design frame: the disc, one path with
// every tick, label and outline in the data colour, and up to two coloured bands. The
// face scales it to its own size. On OpenGL the paths are drawn into a multisampled layer
// at the size the face is shown, for smooth edges; the software renderer smooths them
// itself and draws them directly.
Shape {
    id: artwork

    property real frameWidth: 257.95
    property real frameHeight: 257.96
    property real diameter: 257
    // The face's size on the screen, for the layer's resolution.
    property real shownWidth: frameWidth
    property real shownHeight: frameHeight
    property color discColour: "black"
    property color markColour: "white"
    property var ticks: []
    // {text, bearing, distance[, height, width, turned]} or {text, x, y, height, width}.
    property var labels: []
    property real labelHeight: 0.116
    property var hull: ({})
    // Up to two {from, to, colour}: the ticks from `from` clockwise to `to` bound the band.
    property var bands: []

    readonly property var _spec: ({
        width: frameWidth,
        height: frameHeight,
        diameter: diameter,
        ticks: ticks,
        labels: labels.map(label => Object.assign({ height: labelHeight }, label)),
        hull: hull
    })

    width: frameWidth
    height: frameHeight
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4
    layer.smooth: true
    layer.textureSize: Qt.size(Math.max(1, Math.ceil(shownWidth)), Math.max(1, Math.ceil(shownHeight)))

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillColor: artwork.discColour
        PathSvg { path: DialGeometry.discPath(artwork._spec) }
    }
    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillColor: artwork.markColour
        PathSvg { path: DialGeometry.marksPath(artwork._spec) }
    }
    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillColor: artwork.bands.length > 0 ? artwork.bands[0].colour : "transparent"
        PathSvg {
            path: artwork.bands.length > 0
                  ? DialGeometry.bandPath(artwork._spec, artwork.bands[0].from, artwork.bands[0].to) : ""
        }
    }
    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillColor: artwork.bands.length > 1 ? artwork.bands[1].colour : "transparent"
        PathSvg {
            path: artwork.bands.length > 1
                  ? DialGeometry.bandPath(artwork._spec, artwork.bands[1].from, artwork.bands[1].to) : ""
        }
    }
}
