/*
 * Serialises the graph history into one big-endian buffer and parses it back with checks. The
 * layout is a marker byte of 0, the 8-byte epoch, then for each span a 4-byte sample count and its
 * samples. Each sample is a 4-byte entry count followed by entries of a 4-byte channel and the 8
 * bytes of a double's bit pattern. read walks the buffer with Cursor through readSpan and
 * readSample, and on any overrun, oversize count, misordered channel or non-finite value it
 * returns nothing, with a message through error.
 */
#include "graphs/GraphHistoryFile.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Reads big-endian fields from a bounded view; the first short read sticks.
class Cursor
{
public:
    explicit Cursor(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    template<typename T> bool read(T &value)
    {
        if (m_bytes.size() - m_pos < qsizetype(sizeof(T)))
            return false;
        value = qFromBigEndian<T>(m_bytes.data() + m_pos);
        m_pos += sizeof(T);
        return true;
    }

    bool readDouble(double &value)
    {
        quint64 bits = 0;
        if (!read(bits))
            return false;
        // The double travels as an integer's bytes so that the byte swap works on an integer type,
        // and memcpy moves the bits without aliasing.
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }

    [[nodiscard]] qsizetype remaining() const { return m_bytes.size() - m_pos; }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

constexpr qsizetype kEntryBytes = 4 + 8;

bool readSample(Cursor &cursor, GraphSample &sample, QString *error)
{
    quint32 count = 0;
    if (!cursor.read(count)) {
        *error = QStringLiteral("file ends inside a sample");
        return false;
    }
    // Strictly ascending channels from 0 to cMaxChannel allow at most cMaxChannel + 1 entries. The
    // byte check guarantees that every entry is present, so a count of 10 needs 120 bytes left.
    if (count > quint32(GraphHistoryFile::cMaxChannel + 1)
        || qsizetype(count) * kEntryBytes > cursor.remaining()) {
        *error = QStringLiteral("sample of %1 entries").arg(count);
        return false;
    }
    sample = GraphSample(qsizetype(count));
    // Starting at -1 lets channel 0 come first and makes the order check reject negative channels.
    qint32 previous = -1;
    for (quint32 i = 0; i < count; ++i) {
        qint32 channel = 0;
        double value = 0;
        // These reads cannot fall short, because the check above already found count * 12 bytes
        // left.
        cursor.read(channel);
        cursor.readDouble(value);
        // The writer keeps channels ascending and records only finite values.
        if (channel <= previous || channel > GraphHistoryFile::cMaxChannel) {
            *error = QStringLiteral("channel %1 out of order or range").arg(channel);
            return false;
        }
        if (!std::isfinite(value)) {
            *error = QStringLiteral("value of channel %1 not finite").arg(channel);
            return false;
        }
        sample.append(channel, value);
        previous = channel;
    }
    return true;
}

bool readSpan(Cursor &cursor, QList<GraphSample> &samples, QString *error)
{
    quint32 count = 0;
    if (!cursor.read(count)) {
        *error = QStringLiteral("file ends before a sample list");
        return false;
    }
    // Each sample takes at least its 4-byte count.
    if (count > GraphHistoryFile::cMaxSamples || qsizetype(count) * 4 > cursor.remaining()) {
        *error = QStringLiteral("sample list of %1 samples").arg(count);
        return false;
    }
    // The count was bounded by the bytes left before this reserve, so a forged count cannot
    // reserve far beyond the file.
    samples.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        GraphSample sample;
        if (!readSample(cursor, sample, error))
            return false;
        samples.append(std::move(sample));
    }
    return true;
}

} // namespace

QByteArray GraphHistoryFile::write(qint64 epoch, const Spans &spans)
{
    // Laid out by hand into one buffer of the exact size: a full week is over a million
    // entries, and the save runs on the GUI thread.
    qsizetype size = 1 + 8;
    for (const QList<GraphSample> &samples : spans) {
        size += 4;
        for (const GraphSample &sample : samples)
            size += 4 + sample.size() * kEntryBytes;
    }
    QByteArray bytes(size, Qt::Uninitialized);
    char *out = bytes.data();
    const auto put = [&out](auto value) {
        qToBigEndian(value, out);
        out += sizeof(value);
    };
    put(qint8(0));
    put(epoch);
    for (const QList<GraphSample> &samples : spans) {
        put(quint32(samples.size()));
        for (const GraphSample &sample : samples) {
            put(quint32(sample.size()));
            for (const GraphSample::Entry &entry : sample.entries()) {
                put(entry.channel);
                quint64 bits;
                std::memcpy(&bits, &entry.value, sizeof bits);
                put(bits);
            }
        }
    }
    // In debug builds this catches a size sum that disagrees with the bytes actually put.
    Q_ASSERT(out == bytes.data() + bytes.size());
    return bytes;
}

std::optional<GraphHistoryFile::Content> GraphHistoryFile::read(QByteArrayView bytes,
                                                                QString *error)
{
    QString ignored;
    // A null error is allowed, and messages then go to a local string.
    if (!error)
        error = &ignored;
    // Reading cMaxFileSize + 1 bytes lets an oversized file reach this check instead of being cut
    // silently.
    if (bytes.size() > cMaxFileSize) {
        *error = QStringLiteral("file of %1 bytes").arg(bytes.size());
        return std::nullopt;
    }
    Cursor cursor(bytes);
    qint8 marker = 0;
    Content content;
    if (!cursor.read(marker) || !cursor.read(content.epoch)) {
        *error = QStringLiteral("file ends inside its header");
        return std::nullopt;
    }
    if (marker != 0) {
        *error = QStringLiteral("unknown format marker %1").arg(marker);
        return std::nullopt;
    }
    for (QList<GraphSample> &samples : content.spans) {
        if (!readSpan(cursor, samples, error))
            return std::nullopt;
    }
    // Leftover bytes mean the counts did not describe the whole file, so it is treated as damaged
    // rather than partly used.
    if (cursor.remaining() != 0) {
        *error = QStringLiteral("%1 bytes after the last sample list").arg(cursor.remaining());
        return std::nullopt;
    }
    return content;
}
