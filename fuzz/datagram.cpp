// The display-network receive path from the raw datagram through the Fastnet decoder into
// the data store. The first input byte chooses the port the datagram arrived on.

#include "data/DataStore.h"
#include "fuzz/OffTheMachine.h"
#include "network/KVProtocol.h"
#include "network/ProtocolHandler.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Whatever a datagram asks for, the fuzzer's machine is left alone.
struct ReceivePath
{
    ReceivePath()
    {
        qInstallMessageHandler(quiet);
        const InHome inHome(machine);
        store = new DataStore();
        handler = new ProtocolHandler(store, nullptr);
    }

    int argc = 1;
    char name[8] = "fuzzer";
    char *argv[2] = { name, nullptr };
    QCoreApplication app { argc, argv };
    OffTheMachine machine;
    DataStore *store = nullptr;
    ProtocolHandler *handler = nullptr;
};

const quint16 kPorts[] = { KVProtocol::cPortSplash, KVProtocol::cPortStatus,
                           KVProtocol::cPortFastnet, KVProtocol::cPortFastnetAck };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ReceivePath path;
    if (size < 1)
        return 0;
    const quint16 port = kPorts[data[0] % 4];
    QByteArray datagram(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const InHome inHome(path.machine);
    path.handler->HandleMessage(datagram, 0x7F000001, 40000, port);
    return 0;
}
