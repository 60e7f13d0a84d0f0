#pragma once

#include "graphs/GraphSample.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The byte layout of "graphdata.dat": a Qt data stream (big-endian, 64-bit doubles) of
// a format marker 0, the network time of the save in ms, then the six spans' sample
// lists (count, then per sample a count of channel id and value pairs). The file comes
// from the disk of a device that may have lost power mid-write, so every count is
// bounded before anything is allocated and any fault rejects the whole file.
namespace GraphHistoryFile {

constexpr int cSpanCount = 6;
constexpr quint32 cMaxSamples = 800;
constexpr qint32 cMaxChannel = 256;
// The largest file the format can hold: every sample of every span holding all channels.
constexpr qint64 cMaxFileSize
    = 1 + 8 + cSpanCount * (4 + qint64(cMaxSamples) * (4 + (cMaxChannel + 1) * 12));

using Spans = std::array<QList<GraphSample>, cSpanCount>;

struct Content
{
    qint64 epoch = 0;
    Spans spans;
};

[[nodiscard]] QByteArray write(qint64 epoch, const Spans &spans);

// The saved history, or nothing with the reason in error when the bytes are not a
// complete file of this format.
[[nodiscard]] std::optional<Content> read(QByteArrayView bytes, QString *error);

} // namespace GraphHistoryFile
