// The route-netlink parser over one received datagram.

#include "network/NetlinkReader.h"

#include <cstddef>
#include <cstdint>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Installs the silent handler once, because a static's initializer runs only on the first
    // input.
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
    (void)NetlinkReader::HandleDatagram(
            QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)),
            [](int index) { return index == 3 ? QStringLiteral("v0") : QString(); });
    // The parse result is dropped: only a crash or an abort during parsing fails an input.
    return 0;
}
