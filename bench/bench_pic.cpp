// The microcontroller link's two per-refresh paths: cutting one read of replies into
// replies, and building the serial log text that the keypad test page asks for every
// 100 ms (at most 50 entries).

#include "bench/BenchHome.h"
#include "app/PICCommunication.h"
#include "app/PICReplyParser.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void BM_ParseOneRead(benchmark::State &state)
{
    PICReplyParser parser;
    const QByteArray read("KB2\r\nHB\r\nMV1.05\r\nOFFSET 12 -3\r\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.parse(read));
}
BENCHMARK(BM_ParseOneRead);

// The link on one end of a pseudo-terminal, its log filled to the limit.
void BM_SerialLogText(benchmark::State &state)
{
    BenchHome home;
    termios raw {};
    cfmakeraw(&raw);
    int master = -1;
    int slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, &raw, nullptr) < 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    qputenv("ZELVO_SERIAL_DEVICE", name);
    {
        PICCommunication link;
        for (int i = 0; i < 60; ++i)
            link.sendScreenLighting(static_cast<unsigned char>(i), QStringLiteral("Menu"));
        for (auto _ : state)
            benchmark::DoNotOptimize(link.getLogText());
        state.counters["entries"] = double(link.getLogText().count(QLatin1Char('\n')) + 1);
    }
    ::close(slave);
    ::close(master);
}
BENCHMARK(BM_SerialLogText);

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
