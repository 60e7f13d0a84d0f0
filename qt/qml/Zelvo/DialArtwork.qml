import QtQuick
import QtQuick.Shapes
import Zelvo

// The drawing of a dial face in the units of its design frame: the disc, one path with
// every tick, label and outline in the data colour, and up to two coloured bands, scaled
// to the size the face is shown at. The paths are drawn once into a layer of that size
// in whole pixels (multisampled on OpenGL, for smooth edges; the software renderer
// smooths them itself), and every later frame only places the layer's image, unscaled:
// a needle turning over the face no longer re-rasterises its ticks and labels. The
// layer is drawn anew when the size or a colour changes.
Item {
    id: artwork

    property real frameWidth: 257.95
    property real frameHeight: 257.96
    property real diameter: 257
    // The face's size on the screen.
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
    // The face turns on the screen (the compass card): its image is then resampled
    // smoothly. An upright face is placed pixel for pixel.
    property bool turning: false

    readonly property var _spec: ({
        width: frameWidth,
        height: frameHeight,
        diameter: diameter,
        ticks: ticks,
        labels: labels.map(label => Object.assign({ height: labelHeight }, label)),
        hull: hull
    })

    // Whole pixels, so that the layer's image is placed one to one, never resampled.
    width: Math.max(1, Math.ceil(shownWidth))
    height: Math.max(1, Math.ceil(shownHeight))
    layer.enabled: true
    layer.samples: 4
    layer.smooth: turning || GraphicsInfo.api !== GraphicsInfo.Software

    Shape {
        width: artwork.frameWidth
        height: artwork.frameHeight
        transform: Scale {
            xScale: artwork.shownWidth / artwork.frameWidth
            yScale: artwork.shownHeight / artwork.frameHeight
        }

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
}
