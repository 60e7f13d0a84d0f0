// Feeds arbitrary bytes to the reader of the graph history file "graphdata.dat".
// Whatever it accepts is bounded as the format promises and is written back to the
// same bytes.

#include "graphs/GraphHistoryFile.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<GraphHistoryFile::Content> content = GraphHistoryFile::read(bytes, &error);
    if (!content) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    for (const QList<GraphSample> &samples : content->spans) {
        if (samples.size() > qsizetype(GraphHistoryFile::cMaxSamples))
            std::abort();
        for (const GraphSample &sample : samples) {
            qint32 previous = -1;
            for (const GraphSample::Entry &entry : sample.entries()) {
                if (entry.channel <= previous || entry.channel > GraphHistoryFile::cMaxChannel)
                    std::abort();
                previous = entry.channel;
            }
        }
    }
    if (GraphHistoryFile::write(content->epoch, content->spans) != bytes)
        std::abort();
    return 0;
}
