/*
 * Fills the 16-byte header of outgoing display-network datagrams, then adds a payload or a
 * recipient to a header already built. BuildHeader must run first, because AddData and
 * AddRecipient patch its bytes in place: the record count at 13, the payload length at 14–15 and
 * the recipient at 9–10. AddData also copies the payload directly behind the header. Each built
 * header takes the next value of the one 8-bit sequence counter.
 */
#include "network/ProtocolCompiler.h"

#include "data/DataStore.h"
#include "data/Seams.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

ProtocolCompiler::ProtocolCompiler(DataStore *store, Statistics *statistics)
    : m_store(store)
    , m_statistics(statistics)
{
}

quint32 ProtocolCompiler::timeOfDay()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(Clock::current().wallMs());
    return now.isValid() ? quint32(now.time().msecsSinceStartOfDay()) : 0;
}

int ProtocolCompiler::BuildHeader(unsigned char protocolClass, unsigned char *out,
                                  unsigned char count, unsigned short length,
                                  unsigned char senderId, unsigned char type,
                                  unsigned char subtype)
{
    KV_Protocol_Header header;
    header.protocolClass = protocolClass;
    header.version = KVProtocol::cVersion;
    header.timeOfDay = timeOfDay();
    // Pre-increment on a quint8, so the first header carries 1 and the value after 255 wraps to 0.
    header.sequence = ++m_sequence;
    header.senderId = senderId;
    header.senderInstance = quint8(m_store ? m_store->GetInstance() : 0);
    header.messageType = type;
    header.subtype = subtype;
    header.recordCount = count;
    header.payloadLength = length;
    header.write(out);
    return KVProtocol::cHeaderSize;
}

int ProtocolCompiler::AddData(unsigned char *header, QByteArray &payload)
{
    if (payload.size() > KVProtocol::cMaxPayload)
        return 0;
    // Byte 13 is the record count. At the limit the call refuses the payload rather than wrapping
    // the count.
    if (header[13] >= KVProtocol::cMaxRecords)
        return 0;
    header[13] = header[13] + 1;
    qToLittleEndian<quint16>(quint16(payload.size()), header + 14);
    if (!payload.isEmpty())
        std::memcpy(header + KVProtocol::cHeaderSize, payload.constData(), size_t(payload.size()));
    return KVProtocol::cHeaderSize + int(payload.size());
}

int ProtocolCompiler::AddRecipient(unsigned char *header, unsigned char id, unsigned char instance)
{
    header[9] = id;
    header[10] = instance;
    return KVProtocol::cHeaderSize;
}
