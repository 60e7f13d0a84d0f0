// Feeds arbitrary bytes to the Fastnet frame decoder as one received frame.
// Input layout: byte 0 the datagram's sender id, byte 1 its sender instance, then the
// frame (at most 255 bytes are passed, as the datagram's length byte allows).

#include "data/DataStore.h"
#include "fuzz/OffTheMachine.h"
#include "network/FastnetHandler.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Keeps everything in memory: no file written, no setting applied, no quit.
class InMemoryStore final : public DataStore
{
public:
    bool SaveChannels(QString) override { return true; }
    void SetGroupTitle(int, QString) override { }
    void AddChannelToGroup(int, int) override { }
    void SetBearingMode(bool magnetic) override { m_magnetic = magnetic; }
    bool GetIsBearingMagnetic() override { return m_magnetic; }
    bool UseNetworkLighting() override { return true; }
    void SetLightingLevel(unsigned char, QString) override { }
    void DoFactoryReset() override { }
    void SetFastnetOriginMap(const QString &map) override { m_originMap = map; }
    QString GetFastnetOriginMap() override { return m_originMap; }

private:
    bool m_magnetic = true;
    QString m_originMap = QStringLiteral("73:5,256:7");
};

struct Target
{
    Target()
    {
        // The store's start writes its files.
        const InHome inHome(machine);
        store = std::make_unique<InMemoryStore>();
        handler = std::make_unique<FastnetHandler>(store.get());
        QObject::connect(store.get(), &DataStore::DataUpdate, [](const Backend::CellData &update) {
            // Every stored value carries a text to show.
            if (update.dataString.isEmpty())
                std::abort();
        });
    }
    OffTheMachine machine;
    std::unique_ptr<InMemoryStore> store;
    std::unique_ptr<FastnetHandler> handler;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Target target;
    if (size < 2)
        return 0;
    const auto id = eSenderId(data[0]);
    const uchar instance = data[1];
    const size_t length = std::min<size_t>(size - 2, 255);
    // A buffer of exactly the frame's bytes, so that any read past them is caught.
    const auto frame = std::make_unique<quint8[]>(length ? length : 1);
    std::copy(data + 2, data + 2 + length, frame.get());
    target.handler->HandleMessage(length ? frame.get() : nullptr, uchar(length), id, instance);
    return 0;
}
