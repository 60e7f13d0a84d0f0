// Frame time of a page of nine analogue dials whose values change ten times a second:
// each needle (and the compass card) follows its value with the analogue cell's smoothed
// 1000-ms movement, so every frame turns nine overlays over their faces. Frames are drawn
// by the window's own render loop (run it with QT_QUICK_BACKEND=software for the 32-bit
// board); each iteration is one frame, timed from the scene graph's synchronisation to
// the frame's hand-over.

#include "bench/BenchPanel.h"
#include "qt/qml/Zelvo/DialGeometry.h"
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

// Nine cells on a 3 by 3 page of 800 by 480, each with its dial square (side min(w, h) - 4)
// in the middle. Angles count sixteenths of a degree and move as the analogue cell's do.
// `cardTurns` false holds the compass card still; `plain` draws no faces and turns a plain
// bar in each cell instead of a needle: what any frame that turns nine things costs the
// renderer, whatever they are.
const char kPage[] = R"qml(
import QtQuick
import Zelvo

Window {
    id: page

    width: 800
    height: 480
    visible: true
    color: "black"

    property int tick: 0
    property bool cardTurns: true
    property bool plain: false

    Timer {
        interval: 100
        repeat: true
        running: true
        onTriggered: tick++
    }

    Grid {
        columns: 3
        Repeater {
            model: [
                { face: "AWS", overlay: "Pointer", low: -120, high: 120 },
                { face: "AWA", overlay: "Pointer", low: -180, high: 180 },
                { face: "Compass", overlay: "Vessel", low: 0, high: 360 },
                { face: "TWA", overlay: "Pointer", low: -180, high: 180 },
                { face: "BSP", overlay: "Pointer", low: -120, high: 120 },
                { face: "TWD", overlay: "Pointer", low: 0, high: 360 },
                { face: "Depth", overlay: "Pointer", low: -120, high: 120 },
                { face: "Rudder", overlay: "Pointer", low: 60, high: 300 },
                { face: "RPM", overlay: "Pointer", low: -120, high: 120 }
            ]

            Item {
                id: cell

                required property var modelData
                required property int index
                property real dataAngleOuter: 0
                readonly property bool card: modelData.face === "Compass"

                width: 800 / 3
                height: 160

                Behavior on dataAngleOuter { SmoothedAnimation { duration: 1000 } }

                // As the cell draws it: a new angle once the move shows at the rim.
                DrawnAngle {
                    id: drawnAngle

                    angle: cell.dataAngleOuter
                    rimRadius: (Math.min(cell.width, cell.height) - 4) / 2
                    unitsPerDegree: 16
                }

                // A new value every 100 ms: a wandering needle, swinging over its scale.
                Connections {
                    target: page
                    function onTickChanged() {
                        const t = page.tick / 10 + cell.index
                        const span = cell.card && !page.cardTurns
                                ? 0 : cell.modelData.high - cell.modelData.low
                        const a = cell.modelData.low + span * (0.5 + 0.45 * Math.sin(t / 3)
                                  + 0.05 * Math.sin(7 * t))
                        drawnAngle.restAngle = 16 * a
                        cell.dataAngleOuter = 16 * a
                    }
                }

                Item {
                    anchors.centerIn: parent
                    width: Math.min(cell.width, cell.height) - 4
                    height: width

                    Loader {
                        anchors.fill: parent
                        z: 1
                        active: !page.plain
                        rotation: cell.card ? drawnAngle.drawn / 16 : 0
                        source: "qrc:/qt/qml/Zelvo/" + cell.modelData.face + ".qml"
                        onLoaded: {
                            item.colourBackground = "black"
                            item.colourData = "white"
                        }
                    }
                    Loader {
                        anchors.fill: parent
                        z: 2
                        active: !page.plain
                        rotation: cell.card ? 0 : drawnAngle.drawn / 16
                        source: "qrc:/qt/qml/Zelvo/" + cell.modelData.overlay + ".qml"
                        onLoaded: item.pointerColour = "white"
                    }
                    // A bar from the centre to the rim, as wide as a needle's root.
                    Item {
                        anchors.fill: parent
                        visible: page.plain
                        rotation: drawnAngle.drawn / 16

                        Rectangle {
                            x: parent.width / 2 - 2
                            y: parent.height * 0.057
                            width: 4
                            height: parent.height * 0.443
                            color: "white"
                        }
                    }
                }
            }
        }
    }
}
)qml";

// CPU time of the calling thread: the software render loop draws on the GUI thread, so
// this is a frame's cost without the time the machine's other work takes from it.
double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

enum class Scene { Dials, CardAtRest, PlainBars };

void turnNine(benchmark::State &state, Scene scene)
{
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({ { QStringLiteral("cardTurns"), scene == Scene::Dials },
                                  { QStringLiteral("plain"), scene == Scene::PlainBars } });
    engine.loadData(kPage);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) {
        state.SkipWithError("the page did not load");
        return;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 started = -1;
    double startedCpu = 0;
    double startedProcessCpu = 0;
    int frames = 0;
    std::vector<double> times;
    std::vector<double> cpuTimes;
    std::vector<double> processCpuTimes;
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [&] {
            started = clock.nsecsElapsed();
            startedCpu = threadSeconds();
            startedProcessCpu = processCpuSeconds();
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (started >= 0) {
                times.push_back(double(clock.nsecsElapsed() - started) / 1e9);
                cpuTimes.push_back(threadSeconds() - startedCpu);
                processCpuTimes.push_back(processCpuSeconds() - startedProcessCpu);
            }
            started = -1;
            ++frames;
        },
        Qt::DirectConnection);

    // Let the page settle: every face created and drawn once, the needles moving.
    QElapsedTimer warmUp;
    warmUp.start();
    while (warmUp.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    times.clear();
    cpuTimes.clear();
    processCpuTimes.clear();

    for (auto _ : state) {
        const int before = frames;
        QElapsedTimer wait;
        wait.start();
        while (frames == before && wait.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (frames == before || times.empty()) {
            state.SkipWithError("no frame drawn");
            break;
        }
        state.SetIterationTime(times.back());
    }
    state.counters["p50 ms"] = percentile(times, 0.50) * 1e3;
    state.counters["p95 ms"] = percentile(times, 0.95) * 1e3;
    state.counters["max ms"] = percentile(times, 1.0) * 1e3;
    state.counters["cpu p50 ms"] = percentile(cpuTimes, 0.50) * 1e3;
    state.counters["cpu p95 ms"] = percentile(cpuTimes, 0.95) * 1e3;
    state.counters["process cpu p50 ms"] = percentile(processCpuTimes, 0.50) * 1e3;
    state.counters["process cpu p95 ms"] = percentile(processCpuTimes, 0.95) * 1e3;
    state.counters["frames"] = double(times.size());
}

void BM_NineDialsTurning(benchmark::State &state)
{
    turnNine(state, Scene::Dials);
}
BENCHMARK(BM_NineDialsTurning)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

// The same page with the compass card still: eight needles turning over their faces.
void BM_NineDialsCardAtRest(benchmark::State &state)
{
    turnNine(state, Scene::CardAtRest);
}
BENCHMARK(BM_NineDialsCardAtRest)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

// Nine plain bars turning as the needles do, no faces: the renderer's own cost of a frame
// that moves nine things.
void BM_NinePlainBarsTurning(benchmark::State &state)
{
    turnNine(state, Scene::PlainBars);
}
BENCHMARK(BM_NinePlainBarsTurning)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

// Creating one face, as a page change does for every analogue cell: the shared geometry
// builds the paths and the shape parses them.
void BM_CreateFace(benchmark::State &state)
{
    static const char *const kFaces[] = { "AWS",     "Depth", "RPM",   "AWA",     "Rudder",
                                          "Compass", "TWD",   "Clock", "Pointer", "Vessel" };
    const QString face = QString::fromLatin1(kFaces[state.range(0)]);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Zelvo/%1.qml").arg(face)));
    for (auto _ : state) {
        std::unique_ptr<QObject> item(component.create());
        if (!item) {
            state.SkipWithError("the face was not created");
            break;
        }
    }
    state.SetLabel(face.toStdString());
}
BENCHMARK(BM_CreateFace)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// The compass card alone at 156 px, turned a third of a degree further each time, drawn
// into a picture of its size by the raster engine: its paths (disc, then marks), the same
// marks flattened into polygons once beforehand, or a picture of the card painted once and
// drawn turned and smoothed.
void BM_CompassCardTurned(benchmark::State &state)
{
    enum Way { Paths, Flattened, TurnedPicture };
    const auto way = Way(state.range(0));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Zelvo/Compass.qml")));
    std::unique_ptr<QObject> compass(component.create());
    QObject *artwork
        = compass ? compass->findChild<QObject *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    const QVariantMap face = artwork ? artwork->property("_spec").toMap() : QVariantMap();
    if (face.isEmpty()) {
        state.SkipWithError("the card's description was not found");
        return;
    }
    const QPainterPath disc = DialGeometry::disc(DialGeometry::frameOf(face));
    QPainterPath marks = DialGeometry::marksOf(face);
    if (way == Flattened) {
        QPainterPath polygons;
        polygons.setFillRule(marks.fillRule());
        for (const QPolygonF &polygon : marks.toSubpathPolygons())
            polygons.addPolygon(polygon);
        marks = polygons;
    }
    const int side = 156;
    const auto turned = [&](double angle, bool scaled) {
        QTransform t;
        t.translate(side / 2.0, side / 2.0);
        t.rotate(angle);
        t.translate(-side / 2.0, -side / 2.0);
        if (scaled)
            t.scale(side / face.value(QStringLiteral("width")).toDouble(),
                    side / face.value(QStringLiteral("height")).toDouble());
        return t;
    };
    QImage card(side, side, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::transparent);
    {
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(turned(0, true));
        painter.fillPath(disc, Qt::black);
        painter.fillPath(marks, Qt::white);
    }
    QImage target(card.size(), QImage::Format_ARGB32_Premultiplied);
    double angle = 0;
    for (auto _ : state) {
        angle += 0.33;
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        if (way == TurnedPicture) {
            painter.setTransform(turned(angle, false));
            painter.drawImage(0, 0, card);
        } else {
            painter.setTransform(turned(angle, true));
            painter.fillPath(disc, Qt::black);
            painter.fillPath(marks, Qt::white);
        }
    }
    static const char *const kWays[] = { "paths", "paths flattened", "picture turned" };
    state.SetLabel(kWays[way]);
}
BENCHMARK(BM_CompassCardTurned)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runPanelBenchmarks(argc, argv);
}
