// Cost of storing one channel value, the step every received Fastnet value takes.

#include "bench/BenchHome.h"
#include "data/DataStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Adds up each delivered value, so a connected slot does work that cannot be optimised away.
struct Receiver : QObject
{
    double sum = 0;
    void onUpdate(const Backend::CellData &data) { sum += data.dataVal; }
};

void BM_SetChannelData(benchmark::State &state)
{
    BenchHome home;
    DataStore store;
    Receiver receivers[3];
    // The argument is 0, 1 or 3 receivers, which shows what each connected slot adds to storing a
    // value.
    const int connected = int(state.range(0));
    for (int i = 0; i < connected; ++i)
        QObject::connect(&store, &DataStore::DataUpdate, &receivers[i], &Receiver::onUpdate);

    const QString text = QStringLiteral(" 6.54");
    int channel = 0;
    for (auto _ : state) {
        store.SetChannelData(channel, 6.54, text, 0x12, 5);
        // Cycles through channels 0 to 255 (255 wraps to 0), so each call stores a different
        // channel from the one before it.
        channel = (channel + 1) & 0xFF;
    }
    benchmark::DoNotOptimize(receivers[0].sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetChannelData)->Arg(0)->Arg(1)->Arg(3);

} // namespace

int main(int argc, char **argv)
{
    // The application exists before the benchmarks build their BenchHome and DataStore.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
