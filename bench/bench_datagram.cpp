// Cost of the display-network receive path for one datagram: header and check bytes,
// the port filter, the counters and the Fastnet decoder into the store. The datagrams are
// the bus simulator's own.

#include "bench/BenchHome.h"
#include "data/DataStore.h"
#include "network/KVProtocol.h"
#include "network/ProtocolHandler.h"
#include "tools/bussim/BoatModel.h"
#include "tools/bussim/Wire.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Must match the number of record16 and record32 calls in dataDatagram. It only feeds the
// "records" counter, so it has to be kept in step by hand.
constexpr int kRecords = 12;

// One data frame of the simulator: twelve channels from node 5.
QByteArray dataDatagram(bool checkBytes)
{
    const BoatState boat = BoatModel().at(10.0, QTime(10, 30, 5));
    QByteArray records;
    // One-decimal records carry the value times ten: 6.5 knots is sent as 65.
    records += Wire::record16(65, Wire::kOneDecimal, qint16(boat.boatSpeedKt * 10));
    records += Wire::record16(73, Wire::kWholeNumber, qint16(boat.headingDeg));
    records += Wire::record16(77, Wire::kOneDecimal, qint16(boat.apparentWindSpeedKt * 10));
    records += Wire::record32(81, Wire::kArrowAngle, Wire::arrowAngle(int(boat.apparentWindAngleDeg)));
    records += Wire::record16(85, Wire::kOneDecimal, qint16(boat.trueWindSpeedKt * 10));
    records += Wire::record32(89, Wire::kArrowAngle, Wire::arrowAngle(int(boat.trueWindAngleDeg)));
    records += Wire::record16(109, Wire::kWholeNumber, qint16(boat.trueWindDirectionDeg));
    records += Wire::record16(193, Wire::kOneDecimal, qint16(boat.depthM * 10));
    records += Wire::record16(233, Wire::kWholeNumber, qint16(boat.courseOverGroundDeg));
    records += Wire::record16(235, Wire::kOneDecimal, qint16(boat.speedOverGroundKt * 10));
    records += Wire::record16(56, Wire::kOneDecimal, qint16(boat.engineRevsHundreds * 10));
    records += Wire::record32(220, Wire::kTimeOfDay, Wire::timeOfDay(boat.localTime));
    Wire::DatagramHeader header;
    // The two data benchmarks differ only in this flag.
    header.checkBytes = checkBytes;
    return Wire::fastnetDatagram(header, Wire::frame(Wire::kBroadcast, 5, Wire::kCommandData, records));
}

// Members are built in declaration order, so the application and the temporary home exist before
// the store and the handler are built.
struct Fixture
{
    // argc and argv live in the struct because QCoreApplication keeps a reference to argc and uses
    // argv for as long as it exists.
    int argc = 1;
    char name[6] = "bench";
    char *argv[2] = { name, nullptr };
    QCoreApplication app { argc, argv };
    BenchHome home;
    DataStore store;
    ProtocolHandler handler { &store, nullptr };
};

Fixture &fixture()
{
    // Built on the first call and shared by all four benchmarks, so the store's contents carry
    // over from one benchmark to the next.
    static Fixture f;
    return f;
}

void receive(benchmark::State &state, QByteArray datagram, quint16 port, int records)
{
    ProtocolHandler &handler = fixture().handler;
    for (auto _ : state)
        handler.HandleMessage(datagram, 0x7F000001, 40000, port);
    // One item per datagram, so the items-per-second figure is datagrams per second.
    state.SetItemsProcessed(state.iterations());
    // Zero for the cases whose datagram is expected to be dropped before decoding.
    state.counters["records"] = records;
    state.counters["bytes"] = double(datagram.size());
}

void BM_DataDatagram(benchmark::State &state)
{
    receive(state, dataDatagram(false), KVProtocol::cPortFastnet, kRecords);
}

void BM_DataDatagramWithCheckBytes(benchmark::State &state)
{
    receive(state, dataDatagram(true), KVProtocol::cPortFastnet, kRecords);
}

// A data frame on the acknowledgement port: checked, counted and dropped.
void BM_DataDatagramFilteredByPort(benchmark::State &state)
{
    receive(state, dataDatagram(false), KVProtocol::cPortFastnetAck, 0);
}

void BM_DatagramWithBadCheckBytes(benchmark::State &state)
{
    QByteArray datagram = dataDatagram(true);
    // Flips the lowest bit of the last byte, so the datagram keeps its size but no longer matches
    // its check bytes.
    datagram[datagram.size() - 1] = char(datagram[datagram.size() - 1] ^ 1);
    receive(state, datagram, KVProtocol::cPortFastnet, 0);
}

} // namespace

BENCHMARK(BM_DataDatagram);
BENCHMARK(BM_DataDatagramWithCheckBytes);
BENCHMARK(BM_DataDatagramFilteredByPort);
BENCHMARK(BM_DatagramWithBadCheckBytes);
// Supplies main. The fixture's QCoreApplication is created on first use, not here.
BENCHMARK_MAIN();
