// The display-network receive path from the raw datagram through the Fastnet decoder into
// the data store. The first input byte chooses the port the datagram arrived on.

#include "data/DataStore.h"
#include "data/Seams.h"
#include "network/KVProtocol.h"
#include "network/ProtocolHandler.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Whatever a datagram asks for, the fuzzer's machine is left alone.
class InertLifecycle final : public AppLifecycle
{
public:
    void quit() override {}
    void exit(int) override {}
};
class InertSync final : public DiskSync
{
public:
    void syncAll() override {}
};
class InertCommands final : public CommandRunner
{
public:
    Result run(const QString &, const QStringList &, int) override { return {}; }
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The store writes its files relative to the working directory; the fuzzer's own
// directory (where it keeps its corpus) is given back after every input.
class InHome
{
public:
    explicit InHome(const QString &home)
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(home);
    }
    ~InHome() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

struct ReceivePath
{
    ReceivePath()
    {
        qInstallMessageHandler(quiet);
        AppLifecycle::install(&lifecycle);
        DiskSync::install(&sync);
        CommandRunner::install(&commands);
        qputenv("ZELVO_HOME", QFile::encodeName(home.path()));
        // The board's model file is looked for in the home, where there is none.
        qputenv("ZELVO_DEVICE_TREE_MODEL", QFile::encodeName(home.filePath("model")));
        const InHome inHome(home.path());
        store = new DataStore();
        handler = new ProtocolHandler(store, nullptr);
    }

    int argc = 1;
    char name[8] = "fuzzer";
    char *argv[2] = { name, nullptr };
    QCoreApplication app { argc, argv };
    QTemporaryDir home;
    InertLifecycle lifecycle;
    InertSync sync;
    InertCommands commands;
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
    const InHome inHome(path.home.path());
    path.handler->HandleMessage(datagram, 0x7F000001, 40000, port);
    return 0;
}
