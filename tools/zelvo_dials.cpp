// Draws every dial face with its needle (or the compass card under its hull) at one size,
// offscreen, and saves the sheet as a PNG. The values are mapped to angles as the
// analogue cell maps them.
//
// Usage: zelvo_dials <output.png> <dial side in pixels>
// Run it through tools/screenshots.sh, which picks the renderer and the sizes.

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

// Registers the Zelvo QML module built into the program, so the sheet's "import Zelvo" and its qrc
// paths resolve.
Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

const char kSheet[] = R"qml(
import QtQuick
import Zelvo

Window {
    id: sheet

    readonly property int columns: 4
    readonly property int cellWidth: dialSide + 8
    readonly property int cellHeight: dialSide + 8 + label

    readonly property int label: Math.max(14, dialSide / 12)

    width: columns * cellWidth
    height: 3 * cellHeight
    visible: true
    color: "#202020"

    Grid {
        columns: sheet.columns
        Repeater {
            // Value, and the angle the cell turns the needle (or the card) to.
            model: [
                { face: "AWS", title: "AWS 18.4", angle: -120 + 4.8 * 18.4 },
                { face: "TWS", title: "TWS 60 (stop 55)", angle: -120 + 4.8 * 55 },
                { face: "BSP", title: "BSP 6.5", angle: -120 + 16 * 6.5 },
                { face: "Depth", title: "Depth 2.5", angle: -120 + 12 * 2.5 },
                { face: "RPM", title: "RPM 38", angle: -120 + 4.8 * 38 },
                { face: "AWA", title: "AWA -32", angle: -32 },
                { face: "TWA", title: "TWA 135", angle: 135 },
                { face: "Rudder", title: "Rudder 12", angle: 180 - 3 * 12 },
                { face: "Prop", title: "Prop 45", angle: 2 * 45 },
                { face: "Compass", title: "Compass 291", angle: 360 - 291 },
                { face: "TWD", title: "TWD 225", angle: 225 },
                { face: "Clock", title: "Clock 45", angle: 45 }
            ]

            Item {
                id: cell

                required property var modelData
                readonly property bool card: modelData.face === "Compass"

                width: sheet.cellWidth
                height: sheet.cellHeight

                Item {
                    x: 4
                    y: 4
                    width: dialSide
                    height: dialSide

                    Loader {
                        anchors.fill: parent
                        rotation: cell.card ? cell.modelData.angle : 0
                        source: "qrc:/qt/qml/Zelvo/" + cell.modelData.face + ".qml"
                        onLoaded: {
                            item.colourBackground = "black"
                            item.colourData = "white"
                        }
                    }
                    Loader {
                        anchors.fill: parent
                        rotation: cell.card ? 0 : cell.modelData.angle
                        source: "qrc:/qt/qml/Zelvo/" + (cell.card ? "Vessel" : "Pointer") + ".qml"
                        onLoaded: item.pointerColour = "#ffcc00"
                    }
                }
                Text {
                    x: 4
                    y: dialSide + 6
                    width: dialSide
                    height: sheet.label
                    color: "white"
                    font.pixelSize: sheet.label * 0.8
                    horizontalAlignment: Text.AlignHCenter
                    text: cell.modelData.title
                }
            }
        }
    }
}
)qml";

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output.png> <dial side in pixels>\n", argv[0]);
        return 2;
    }
    // decodeName turns the argument into a QString using the local file-name encoding.
    const QString output = QFile::decodeName(argv[1]);
    // Text that is not a number becomes 0, which the range check then rejects.
    const int side = QByteArray(argv[2]).toInt();
    if (side < 16 || side > 2000) {
        std::fprintf(stderr, "dial side out of range: %s\n", argv[2]);
        return 2;
    }

    // The application is created only after the arguments pass.
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // dialSide is set before loading, since the sheet's bindings read it as soon as they are
    // created.
    engine.rootContext()->setContextProperty(QStringLiteral("dialSide"), side);
    engine.loadData(kSheet);
    // When the sheet fails to load there is no root object, value(0) gives null and the exit code
    // is 1.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;

    // A few frames, so that every face is loaded and drawn.
    QElapsedTimer settle;
    // The wait is a fixed 500 ms of machine time in 20 ms slices; nothing signals that drawing has
    // finished.
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    // The file format comes from the output name's suffix.
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(output)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
