#pragma once

#include "network/NetworkTypes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <utility>

class MulticastSender;

// Sends this display's own Fastnet commands: man overboard, alarm silence, lighting,
// the race-timer commands and the remote-display commands. Commands that change
// something on the bus are repeated every 300 ms until their sequence byte is
// acknowledged.
class FastnetCompiler : public QObject
{
    Q_OBJECT

public:
    // Unacknowledged commands kept at most; man-overboard frames are never dropped.
    static constexpr int kMaxPending = 32;
    // A remote-display label longer than this would overflow the frame's length byte.
    static constexpr int kMaxLabelLength = 255 - 4;

    FastnetCompiler(MulticastSender *sender, QObject *parent);

    virtual void sendMOB(unsigned char action);
    virtual void sendLighting(unsigned char level);

    void SendChannelPacket(fastnet_node_t to, unsigned short channel, unsigned char command,
                           bool needsAck, unsigned short port, QList<unsigned char> data);
    void sendCalChangeAny(fastnet_node_t to, unsigned short channel, unsigned char command,
                          unsigned char format, short value, bool needsAck, unsigned short port);

    // The frames still waiting for their acknowledgement, oldest first.
    [[nodiscard]] QList<std::pair<unsigned char, QByteArray>> pending() const { return m_pending; }

public slots:
    virtual void TriggerMOB();
    virtual void SilenceMOB();
    virtual void ClearMOB();
    virtual void SilenceAlarm(unsigned char channel);
    virtual void HandleAck(unsigned char sequence);
    virtual void requestTimer();
    virtual void SendTimerValue(unsigned short time);
    virtual void StartTimer();
    virtual void StopTimer();
    virtual void SyncTimer();
    virtual void FreezeTimer();
    virtual void RemoteDisplayStart(fastnet_node_t to, unsigned char page);
    virtual void RemoteDisplaySet(fastnet_node_t to, unsigned char index, unsigned short origin,
                                  unsigned char channel, QString label);
    virtual void RemoteDisplayEnd(fastnet_node_t to);
    void ResendMessage();

private:
    // Header (destination, this node, length, command, checksum) and body.
    [[nodiscard]] static QByteArray frame(unsigned char to, unsigned char length,
                                          unsigned char command, const QByteArray &body);
    [[nodiscard]] unsigned char nextSequence() { return m_sequence++; }
    void send(const QByteArray &frame, unsigned short port, bool needsAck);
    void keepUntilAcknowledged(const QByteArray &frame);

    QTimer m_resendTimer; // a child too, so that tests can find it
    QList<std::pair<unsigned char, QByteArray>> m_pending;
    MulticastSender *m_sender;
    unsigned char m_sequence = 0;
};
