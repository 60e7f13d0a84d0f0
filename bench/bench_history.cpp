// The channel history at its largest: a week for every channel, six spans of 800 samples
// of the 247 recorded channels (257 less the ten never recorded). How much memory it
// holds, how large "graphdata.dat" grows, what the load at the first network time and
// the save every 756 s cost, and what a live value costs inside the store's emission.

#include "bench/BenchHome.h"
#include "data/DataStore.h"
#include "data/SafeSave.h"
#include "graphs/GraphDataStore.h"
#include "graphs/GraphHistoryFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr qint64 kSavedAt = 1'700'000'000'000;
const QList<int> kNotRecorded { 117, 118, 129, 205, 207, 220, 221, 251, 252, 256 };

// Resident set size of this process in bytes.
double residentBytes()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE));
}

GraphSample fullSample(int salt)
{
    GraphSample sample(257 - kNotRecorded.size());
    for (int channel = 0; channel <= 256; ++channel) {
        if (!kNotRecorded.contains(channel))
            sample.append(channel, channel + salt * 0.01);
    }
    return sample;
}

GraphHistoryFile::Spans fullWeek()
{
    GraphHistoryFile::Spans spans;
    for (QList<GraphSample> &samples : spans) {
        samples.reserve(GraphDataStore::cSamplesPerSpan);
        for (int i = 0; i < GraphDataStore::cSamplesPerSpan; ++i)
            samples.append(fullSample(i));
    }
    return spans;
}

// Memory of a full week in the store, loaded from a full file as after a restart.
void BM_FullWeekInMemory(benchmark::State &state)
{
    BenchHome home;
    DataStore store;
    const QByteArray file = GraphHistoryFile::write(kSavedAt, fullWeek());
    if (SafeSave::write(GraphDataStore::cFileName, file) != SafeSave::Result::Ok)
        state.SkipWithError("cannot write the history file");
    for (auto _ : state) {
        const double before = residentBytes();
        auto graphs = std::make_unique<GraphDataStore>(&store, nullptr);
        graphs->loadOldData(kSavedAt + 100);
        const double after = residentBytes();
        state.counters["history_MiB"] = (after - before) / (1024 * 1024);
        state.counters["file_MiB"] = double(file.size()) / (1024 * 1024);
        benchmark::DoNotOptimize(graphs->getGraph(PERIOD_WEEK, 1));
    }
}
BENCHMARK(BM_FullWeekInMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same week held as one ordered map per sample, for comparison.
void BM_FullWeekAsMaps(benchmark::State &state)
{
    for (auto _ : state) {
        const double before = residentBytes();
        QList<QList<QMap<int, double>>> spans(6);
        for (QList<QMap<int, double>> &samples : spans) {
            for (int i = 0; i < GraphDataStore::cSamplesPerSpan; ++i) {
                QMap<int, double> sample;
                const GraphSample full = fullSample(i);
                for (const GraphSample::Entry &entry : full.entries())
                    sample.insert(entry.channel, entry.value);
                samples.append(sample);
            }
        }
        state.counters["history_MiB"] = (residentBytes() - before) / (1024 * 1024);
        benchmark::DoNotOptimize(spans);
    }
}
BENCHMARK(BM_FullWeekAsMaps)->Iterations(1)->Unit(benchmark::kMillisecond);

// The load at the first network time: read, check and take a full file.
void BM_LoadFullWeek(benchmark::State &state)
{
    BenchHome home;
    DataStore store;
    if (SafeSave::write(GraphDataStore::cFileName, GraphHistoryFile::write(kSavedAt, fullWeek()))
        != SafeSave::Result::Ok)
        state.SkipWithError("cannot write the history file");
    GraphDataStore graphs(&store, nullptr);
    for (auto _ : state)
        graphs.loadOldData(kSavedAt + 100);
}
BENCHMARK(BM_LoadFullWeek)->Unit(benchmark::kMillisecond);

// The save every 756 s: the bytes of a full week, and writing them through the safe
// save (temporary file, flush, fsync, rename; without the whole-disk sync).
void BM_SaveFullWeek(benchmark::State &state)
{
    BenchHome home;
    const GraphHistoryFile::Spans spans = fullWeek();
    for (auto _ : state) {
        const QByteArray bytes = GraphHistoryFile::write(kSavedAt, spans);
        if (state.range(0)
            && SafeSave::write(GraphDataStore::cFileName, bytes) != SafeSave::Result::Ok)
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveFullWeek)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One live value, as it arrives inside DataStore::SetChannelData.
void BM_HandleData(benchmark::State &state)
{
    BenchHome home;
    DataStore store;
    GraphDataStore graphs(&store, nullptr);
    Backend::CellData data;
    int channel = 0;
    for (auto _ : state) {
        data.channel = channel;
        data.dataVal = 6.54;
        graphs.handleData(data);
        channel = (channel + 1) % 257;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleData);

// A web or graph-cell request for one channel of a full week span.
void BM_GetGraphFullSpan(benchmark::State &state)
{
    BenchHome home;
    DataStore store;
    if (SafeSave::write(GraphDataStore::cFileName, GraphHistoryFile::write(kSavedAt, fullWeek()))
        != SafeSave::Result::Ok)
        state.SkipWithError("cannot write the history file");
    GraphDataStore graphs(&store, nullptr);
    graphs.loadOldData(kSavedAt + 100);
    for (auto _ : state)
        benchmark::DoNotOptimize(graphs.getGraph(PERIOD_DAY, 81));
}
BENCHMARK(BM_GetGraphFullSpan)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
