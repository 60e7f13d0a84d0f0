#pragma once

#include <QByteArray>
#include <QtGlobal>

// A bounded read-only view of one received Fastnet frame: destination, source, body
// length, command and header checksum, then the body. Every read is checked against
// the bytes that arrived, never against the lengths the frame claims.
class FastnetFrame
{
public:
    FastnetFrame(const quint8 *data, int length)
        : m_data(data)
        , m_length(data ? qMax(0, length) : 0)
    {
    }

    [[nodiscard]] int length() const { return m_length; }
    // True when bytes 0..count-1 arrived.
    [[nodiscard]] bool has(int count) const { return count <= m_length; }
    // Byte index, which the caller has checked with has().
    [[nodiscard]] quint8 at(int index) const
    {
        Q_ASSERT(index >= 0 && index < m_length);
        return m_data[index];
    }
    // Byte index, or fallback when it did not arrive.
    [[nodiscard]] quint8 value(int index, quint8 fallback) const
    {
        return index >= 0 && index < m_length ? m_data[index] : fallback;
    }
    [[nodiscard]] const quint8 *data() const { return m_data; }

    [[nodiscard]] quint8 destination() const { return at(0); }
    [[nodiscard]] quint8 source() const { return at(1); }
    [[nodiscard]] int bodyLength() const { return at(2); }
    [[nodiscard]] quint8 command() const { return at(3); }

    // Up to count bytes from index on, none past the end; a negative count takes
    // everything to the end.
    [[nodiscard]] QByteArray bytes(int index, int count) const
    {
        if (index < 0 || index >= m_length)
            return {};
        const int available = m_length - index;
        const int taken = count < 0 ? available : qMin(count, available);
        return QByteArray(reinterpret_cast<const char *>(m_data + index), taken);
    }

private:
    const quint8 *m_data;
    int m_length;
};
