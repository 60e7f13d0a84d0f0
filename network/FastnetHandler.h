#pragma once

#include "network/NetworkTypes.h"

#include <QMap>
#include <QMutex>
#include <QObject>

class DataStore;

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
    DataStore *m_store;
    QMap<int, uchar> m_originMap;
    QMutex m_originMutex;
};
