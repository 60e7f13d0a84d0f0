/*
 * Converts the 16-byte datagram header between its byte layout and the header struct. Most fields
 * are single bytes; the time of day sits at bytes 2 to 5 and the payload length at bytes 14 and
 * 15, both little-endian.
 */
#include "network/KVProtocol.h"

#include <QtEndian>

bool KV_Protocol_Header::read(QByteArrayView bytes, KV_Protocol_Header &out)
{
    if (bytes.size() < KVProtocol::cHeaderSize)
        return false;
    const auto *b = reinterpret_cast<const uchar *>(bytes.data());
    out.protocolClass = b[0];
    out.version = b[1];
    out.timeOfDay = qFromLittleEndian<quint32>(b + 2);
    out.sequence = b[6];
    out.senderId = b[7];
    out.senderInstance = b[8];
    out.recipientId = b[9];
    out.recipientInstance = b[10];
    out.messageType = b[11];
    out.subtype = b[12];
    out.recordCount = b[13];
    out.payloadLength = qFromLittleEndian<quint16>(b + 14);
    return true;
}

void KV_Protocol_Header::write(uchar *out) const
{
    out[0] = protocolClass;
    out[1] = version;
    // All 16 bytes are written, so the caller's buffer must hold at least cHeaderSize bytes.
    qToLittleEndian<quint32>(timeOfDay, out + 2);
    out[6] = sequence;
    out[7] = senderId;
    out[8] = senderInstance;
    out[9] = recipientId;
    out[10] = recipientInstance;
    out[11] = messageType;
    out[12] = subtype;
    out[13] = recordCount;
    qToLittleEndian<quint16>(payloadLength, out + 14);
}
