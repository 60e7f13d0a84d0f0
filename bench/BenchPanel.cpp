/*
 * Shared set-up for the panel benchmarks. A screen description file selects an offscreen 800 by
 * 480 screen through QT_QPA_PLATFORM, which has to be set before the QGuiApplication is built.
 * Process CPU time is read from the POSIX process clock.
 */
#include "bench/BenchPanel.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <ctime>

bool usePanelScreen(const QTemporaryDir &dir)
{
    const QString screens = dir.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({ "screens": [ { "name": "panel", "x": 0, "y": 0, "width": 800,
                          "height": 480, "logicalDpi": 96, "logicalBpi": 96, "dpr": 1 } ] })")
            <= 0)
        return false;
    file.close();
    // A platform already chosen in the environment wins, and the file written above then goes
    // unused.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM",
                QFile::encodeName(QStringLiteral("offscreen:configfile=") + screens));
    return true;
}

int runPanelBenchmarks(int argc, char **argv)
{
    // Declared before the application, so the screen file still exists while the application runs.
    QTemporaryDir config;
    if (!usePanelScreen(config))
        return 1;

    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
