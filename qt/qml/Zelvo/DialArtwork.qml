import QtQuick
import QtQuick.Shapes
import Zelvo

// The drawing of a dial face in the units of its design frame: the disc, one path with
// every tick, label and outline in the data colour, and up to two coloured bands, scaled
// to the size the face is shown at, in whole pixels. It is drawn once per size and
// colours and then only placed, so that a needle turning over the face does not fill its
// ticks and labels again: the software renderer keeps it as a painted picture (its own
// layers would be drawn whole on every frame), OpenGL as the paths in a multisampled
// layer, for smooth edges.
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
    // The face turns on the screen (the compass card). Turning a picture in software
    // would roughen its edges, and a turning card is drawn anew on every frame anyway, so
    // the software renderer fills its paths.
    property bool turning: false

    readonly property var _spec: ({
        width: frameWidth,
        height: frameHeight,
        diameter: diameter,
        ticks: ticks,
        labels: labels.map(label => Object.assign({ height: labelHeight }, label)),
        hull: hull
    })

    readonly property bool _software: GraphicsInfo.api === GraphicsInfo.Software
    readonly property bool _picture: _software && !turning

    // Whole pixels, so that the picture is placed one to one, never resampled.
    width: Math.max(1, Math.ceil(shownWidth))
    height: Math.max(1, Math.ceil(shownHeight))
    layer.enabled: !_software
    layer.samples: 4
    layer.smooth: true

    // The picture, created only where it is used: a hidden one would still be painted.
    Loader {
        anchors.fill: parent
        active: artwork._picture
        sourceComponent: Component {
            DialFaceImage {
                face: artwork._spec
                shownSize: Qt.size(artwork.shownWidth, artwork.shownHeight)
                discColour: artwork.discColour
                markColour: artwork.markColour
                bands: artwork.bands
            }
        }
    }

    // The paths, where the picture is not used: created only there.
    Loader {
        active: !artwork._picture
        sourceComponent: Component {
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
    }
}
