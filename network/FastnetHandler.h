#pragma once

#include "network/FastnetOriginMap.h"
#include "network/NetworkTypes.h"

#include <QObject>

class DataStore;
class FastnetFrame;

// Decodes the Fastnet frames that arrive inside display-network datagrams.
class FastnetHandler : public QObject
{
    Q_OBJECT

public:
    explicit FastnetHandler(DataStore *store);

public slots:
    // message: byte 0 of the frame; length: the frame bytes that actually arrived
    // (never more than the datagram holds); senderId/senderInstance: from the header
    // of the enclosing datagram.
    void HandleMessage(const quint8 *message, uchar length, eSenderId senderId,
                       uchar senderInstance);

signals:
    void TriggerMOB();
    void ClearMOB();
    void TriggerAlarm(int channel);
    void SilentAlarm();
    void TimerValue(ushort time);
    void RecievedAck(uchar sequence);
    void RemoteDisplay(s_RemoteDisplay display);

private:
    void HandleDataCmd(const FastnetFrame &frame);
    void HandleSetLabel(const FastnetFrame &frame);
    void HandleLatLongData(const FastnetFrame &frame);
    void HandleMOB(const FastnetFrame &frame);
    void HandleLighting(const FastnetFrame &frame);
    void HandleCal1Set(const FastnetFrame &frame);
    void HandleCal2Set(const FastnetFrame &frame);
    void HandleAlarm(const FastnetFrame &frame);
    void HandleRemoteDisplay(const FastnetFrame &frame, eSenderId senderId, uchar senderInstance);
    void HandleSubset(const FastnetFrame &frame);
    void HandleAck(const FastnetFrame &frame);
    void HandleFactoryReset(const FastnetFrame &frame);

    // Reads one record value that starts at data, of which remaining bytes arrived;
    // returns the value's length by its format (value unchanged when it has none or
    // was cut off).
    static uchar GetFastnetData(uchar format, const quint8 *data, int remaining, int &value);

    DataStore *m_store;
    FastnetOriginMap m_origins;
};
