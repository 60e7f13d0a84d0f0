#pragma once

// The display network's datagram format: a 16-byte little-endian header, the payload
// and, from version 2 on, two check bytes.

#include <QByteArrayView>
#include <QtGlobal>

namespace KVProtocol {
inline constexpr int cHeaderSize = 16;
inline constexpr int cCheckBytes = 2;
inline constexpr quint8 cVersion = 1; // every datagram this display sends

// Protocol class (byte 0).
inline constexpr quint8 cClassNative = 'A';
inline constexpr quint8 cClassFastnet = 'F';

// Message type (byte 11).
inline constexpr quint8 cTypeService = 'S';
inline constexpr quint8 cTypeData = 'D';
inline constexpr quint8 cTypeRequest = 'R';
inline constexpr quint8 cTypeStatus = 'W';

inline constexpr quint8 cRecipientAll = 0xFF;

// A payload larger than this is refused by the header builder.
inline constexpr int cMaxPayload = 0xFFFE;
// A header takes at most this many records.
inline constexpr int cMaxRecords = 32;

// The four ports of the multicast group.
inline constexpr quint16 cPortSplash = 2050;
inline constexpr quint16 cPortStatus = 2031;
inline constexpr quint16 cPortFastnet = 2040;
inline constexpr quint16 cPortFastnetAck = 2041;
} // namespace KVProtocol

struct KV_Protocol_Header
{
    quint8 protocolClass = 0;
    quint8 version = 0;
    quint32 timeOfDay = 0; // ms since local midnight, 0 without a valid clock
    quint8 sequence = 0;
    quint8 senderId = 0;
    quint8 senderInstance = 0;
    quint8 recipientId = KVProtocol::cRecipientAll;
    quint8 recipientInstance = KVProtocol::cRecipientAll;
    quint8 messageType = 0;
    quint8 subtype = 0;
    quint8 recordCount = 0;
    quint16 payloadLength = 0;

    // Decodes the first 16 bytes; false when fewer arrived.
    [[nodiscard]] static bool read(QByteArrayView bytes, KV_Protocol_Header &out);
    // Encodes into exactly 16 bytes at out.
    void write(uchar *out) const;
};

// Field identifiers of data records and of the status message.
enum eFieldId : quint16 {
    FIELD_CONTACT_CLOSURE_1 = 0x0991,
    FIELD_CONTACT_CLOSURE_2 = 0x0992,
    FIELD_STATUS_MESSAGES_RECEIVED = 0x5100,
    FIELD_STATUS_MESSAGES_SENT = 0x5101,
    FIELD_STATUS_TEMPERATURE = 0x5102,
    FIELD_STATUS_HUMIDITY = 0x5103,
    FIELD_STATUS_VOLTAGE = 0x5104,
    FIELD_STATUS_RESERVED = 0x5105,
    FIELD_STATUS_RUN_TIME = 0x5120,
    FIELD_STATUS_5121 = 0x5121,
    FIELD_STATUS_OS_VERSION = 0x5132,
    FIELD_STATUS_5133 = 0x5133,
    FIELD_WALL_CLOCK = 0xFE02,
    FIELD_NETWORK_TIMESTAMP = 0xFE03,
};

// One decoded field record.
struct Element
{
    quint16 identifier = 0;
    quint8 format = 0;
    qint64 value = 0;
};
