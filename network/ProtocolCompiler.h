#pragma once

#include "network/KVProtocol.h"

#include <QByteArray>

class DataStore;
class Statistics;

// Builds the display-network datagrams this display sends. One sequence counter serves
// every datagram, whatever its class, type or port.
class ProtocolCompiler
{
public:
    ProtocolCompiler(DataStore *store, Statistics *statistics);

    // Writes a complete 16-byte header (recipient 255/255) into out, drawing the next
    // sequence number; returns 16.
    int BuildHeader(unsigned char protocolClass, unsigned char *out, unsigned char count,
                    unsigned short length, unsigned char senderId, unsigned char type,
                    unsigned char subtype);
    // Copies payload directly behind a built header, so the buffer at header must hold
    // 16 + payload.size() bytes. Adds one record and sets the payload length. Returns
    // the datagram size, or 0 when the payload was refused (header unchanged).
    int AddData(unsigned char *header, QByteArray &payload);
    // Addresses a built header to one device type and instance; returns 16.
    int AddRecipient(unsigned char *header, unsigned char id, unsigned char instance);

    // The status message: header and payload appended to out.
    bool BuildStatusMessage(QByteArray &out);

    static void AddField_uint8(QByteArray &out, eFieldId id, unsigned char decimals,
                               unsigned char value);
    static void AddField_uint16(QByteArray &out, eFieldId id, unsigned char decimals,
                                unsigned short value);
    static void AddField_uint32(QByteArray &out, eFieldId id, unsigned char decimals,
                                unsigned int value);
    static void AddField_int8(QByteArray &out, eFieldId id, unsigned char decimals,
                              signed char value);
    static void AddField_int16(QByteArray &out, eFieldId id, unsigned char decimals,
                               short value);
    static void AddField_int32(QByteArray &out, eFieldId id, unsigned char decimals, int value);
    static void AddTextField(QByteArray &out, char const *text, unsigned char length);
    [[nodiscard]] static unsigned char MakeFormatByte(unsigned char decimals, bool isSigned,
                                                      unsigned char size);

private:
    // Local time of day in ms since midnight, 0 without a valid clock.
    [[nodiscard]] static quint32 timeOfDay();

    quint8 m_sequence = 0;
    DataStore *m_store;
    Statistics *m_statistics;
};
