#include "bench/BenchPanel.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

int runPanelBenchmarks(int argc, char **argv)
{
    QTemporaryDir config;
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({ "screens": [ { "name": "panel", "x": 0, "y": 0, "width": 800,
                          "height": 480, "logicalDpi": 96, "logicalBpi": 96, "dpr": 1 } ] })")
            <= 0)
        return 1;
    file.close();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM",
                QFile::encodeName(QStringLiteral("offscreen:configfile=") + screens));

    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
