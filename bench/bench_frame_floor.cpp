// What a Qt Quick window costs while something in it moves at the animation clock's rate,
// whatever that is: `bars` plain bars (4 by 69 pixels, a needle's size on the 800 by 480
// dials) turning at 25 degrees a second, as the rudder's needle does on a busy bus, and
// nothing else: no data, no text, no faces. The process's CPU time over a window, after
// a warm-up, is given in CPU-seconds a minute, as bench/stream_load.sh gives the
// program's. Run it on the platform and renderer to compare with:
//
//   QT_QUICK_BACKEND=software QT_QPA_PLATFORM=xcb bench_frame_floor 1      # Xvfb
//   QT_QUICK_BACKEND=software QT_QPA_PLATFORM=vnc:size=800x480 bench_frame_floor 1
//   QT_QUICK_BACKEND=software QT_QPA_PLATFORM=offscreen bench_frame_floor 1   # no screen
//
// Arguments: bars (0 to 9, default 1), seconds measured (default 20).

#include "bench/BenchPanel.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace {

const char kScene[] = R"qml(
import QtQuick

Window {
    id: scene

    property int bars: 1

    width: 800
    height: 480
    visible: true
    color: "black"

    Grid {
        columns: 3
        Repeater {
            model: scene.bars
            Item {
                width: 800 / 3
                height: 160
                Rectangle {
                    x: parent.width / 2 - 2
                    y: parent.height / 2 - height
                    width: 4
                    height: 69
                    color: "white"
                    transformOrigin: Item.Bottom
                    RotationAnimation on rotation {
                        from: 0
                        to: 360
                        duration: 14400
                        loops: Animation.Infinite
                    }
                }
            }
        }
    }
}
)qml";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int bars = qBound(0, arguments.value(1, QStringLiteral("1")).toInt(), 9);
    const int seconds = qMax(1, arguments.value(2, QStringLiteral("20")).toInt());

    QQmlApplicationEngine engine;
    engine.setInitialProperties({ { QStringLiteral("bars"), bars } });
    engine.loadData(kScene);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    int frames = 0;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);

    double startCpu = 0;
    int startFrames = 0;
    QTimer::singleShot(3000, &app, [&] {
        startCpu = processCpuSeconds();
        startFrames = frames;
        QTimer::singleShot(seconds * 1000, &app, [&] {
            const double cpu = processCpuSeconds() - startCpu;
            std::printf("%d bars: %.2f CPU-s per 60 s, %.1f frames/s\n", bars, cpu * 60 / seconds,
                        double(frames - startFrames) / seconds);
            QCoreApplication::quit();
        });
    });
    return QGuiApplication::exec();
}
