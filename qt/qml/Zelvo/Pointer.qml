import QtQuick
import QtQuick.Shapes
import Zelvo

// The needle with its hub, drawn pointing to 12 o'clock; the analogue cell turns the whole
// item about its centre. The needle takes the pointer colour, the hub keeps its own.
Item {
    id: pointer

    property color pointerColour: "white"

    readonly property var _spec: ({ width: 257.95, height: 257.96, diameter: 257 })
    readonly property real _r: 128.5
    readonly property real _cx: 257.95 / 2
    readonly property real _cy: 257.96 / 2

    implicitWidth: 258
    implicitHeight: 258
    transform: Scale {
        xScale: pointer.width / 257.95
        yScale: pointer.height / 257.96
    }

    Shape {
        id: drawing

        width: 257.95
        height: 257.96
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.smooth: true
        layer.textureSize: Qt.size(Math.max(1, Math.ceil(pointer.width)), Math.max(1, Math.ceil(pointer.height)))

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillColor: pointer.pointerColour
            PathSvg { path: DialGeometry.needlePath(pointer._spec) }
        }
    }

    // The hub looks the same at every angle of the needle: drawn once into a small layer
    // that turns with the needle, so that a frame does not fill its three discs and their
    // gradients again. The layer is laid out in screen pixels, a whole and even number of
    // them across, centred on the dial's centre: the software renderer maps a layer's
    // rectangle onto its texture in whole units, so a layer of fractional size (as the
    // design frame's units give) would draw the hub off the centre, more so as it turns.
    Item {
        id: hub

        readonly property real _sx: Math.max(1, pointer.width) / 257.95
        readonly property real _sy: Math.max(1, pointer.height) / 257.96
        // The cap's 0.133 R and a pixel for its smoothed edge, each way.
        readonly property int _w: 2 * Math.ceil(0.133 * pointer._r * _sx + 1)
        readonly property int _h: 2 * Math.ceil(0.133 * pointer._r * _sy + 1)

        x: pointer._cx - _w / 2 / _sx
        y: pointer._cy - _h / 2 / _sy
        width: _w
        height: _h
        transform: Scale {
            xScale: 1 / hub._sx
            yScale: 1 / hub._sy
        }
        layer.enabled: true
        layer.samples: 4
        layer.smooth: true
        layer.textureSize: Qt.size(_w, _h)

        // The discs in the design frame's units, scaled back to the screen's.
        Shape {
            x: -hub.x * hub._sx
            y: -hub.y * hub._sy
            width: 257.95
            height: 257.96
            transform: Scale {
                xScale: hub._sx
                yScale: hub._sy
            }

            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillColor: "#ff000000"
                PathSvg { path: DialGeometry.circlePath(pointer._spec, 0.132) }
            }
            // A dark ring, lighter across its middle...
            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillGradient: LinearGradient {
                    x1: pointer._cx - 0.064 * pointer._r
                    y1: pointer._cy - 0.113 * pointer._r
                    x2: pointer._cx + 0.070 * pointer._r
                    y2: pointer._cy + 0.106 * pointer._r
                    GradientStop { position: 0; color: "#ff212122" }
                    GradientStop { position: 0.39; color: "#ff494649" }
                    GradientStop { position: 0.82; color: "#ff2c2829" }
                }
                PathSvg { path: DialGeometry.circlePath(pointer._spec, 0.133) }
            }
            // ... around a dark button lit from above.
            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillGradient: LinearGradient {
                    x1: pointer._cx
                    y1: pointer._cy - 0.095 * pointer._r
                    x2: pointer._cx
                    y2: pointer._cy + 0.087 * pointer._r
                    GradientStop { position: 0; color: "#ff434644" }
                    GradientStop { position: 0.81; color: "#ff1d1c1d" }
                }
                PathSvg { path: DialGeometry.circlePath(pointer._spec, 0.095) }
            }
        }
    }
}
