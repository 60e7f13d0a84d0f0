// Cost of decoding received Fastnet data frames into the store: the work done for every
// datagram of a busy instrument bus.

#include "bench/BenchHome.h"
#include "data/DataStore.h"
#include "network/FastNetUtils.h"
#include "network/FastnetHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One frame as an instrument server sends it several times a second: boat speed, wind,
// heading, depth, a direction with its arrow marker, the race timer and the time of day.
const std::vector<quint8> kDataFrame = [] {
    const std::vector<quint8> body = {
        0x41, 0x81, 0x02, 0x8A, // 65 boat speed 6.50
        0x4D, 0x41, 0x00, 0x7B, // 77 apparent wind speed 12.3
        0x51, 0x43, 0x0C, 0x19, // 81 apparent wind angle 2.5 with arrow
        0x49, 0x01, 0x01, 0x23, // 73 heading 291
        0xC1, 0x41, 0x00, 0x5C, // 193 depth 9.2
        0x6D, 0x42, 0x00, 0xE1, // 109 true wind direction 22.5 with marker
        0x75, 0x05, 0x00, 0x00, 0x04, 0x1E, // 117 race timer, count-down 04:30
        0xDC, 0x05, 0x01, 0x0A, 0x1E, 0x05, // 220 time of day 10:30:05
    };
    std::vector<quint8> frame = { 0xFF, 0x05, quint8(body.size()), 0x01, 0x00 };
    frame[4] = FastNetUtils::CalculateHeaderChecksum({ frame[0], frame[1], frame[2], frame[3] });
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}();
constexpr int kRecordsPerFrame = 8;

struct Receiver : QObject
{
    double sum = 0;
    void onUpdate(const Backend::CellData &data) { sum += data.dataVal; }
};

void BM_DecodeDataFrame(benchmark::State &state)
{
    BenchHome home;
    DataStore store;
    FastnetHandler handler(&store);
    Receiver receivers[3];
    for (int i = 0; i < int(state.range(0)); ++i)
        QObject::connect(&store, &DataStore::DataUpdate, &receivers[i], &Receiver::onUpdate);

    for (auto _ : state)
        handler.HandleMessage(kDataFrame.data(), uchar(kDataFrame.size()), SENDER_ID_DISPLAY, 0);

    benchmark::DoNotOptimize(receivers[0].sum);
    state.SetItemsProcessed(state.iterations() * kRecordsPerFrame);
    state.counters["records/frame"] = kRecordsPerFrame;
}
BENCHMARK(BM_DecodeDataFrame)->Arg(0)->Arg(3);

void BM_FormatData(benchmark::State &state)
{
    const auto format = uchar(state.range(0));
    const int raw = int(state.range(1));
    double value = 0;
    for (auto _ : state) {
        QString text = FastNetUtils::FormatData(value, raw, format, 10);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatData)
    ->Args({ 0x81, 0x028A }) // two decimals
    ->Args({ 0x43, 0x0C19 }) // segment arrow
    ->Args({ 0x05, 0x010A1E05 }); // time of day

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
