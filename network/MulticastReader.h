#pragma once

#include "network/DisplayNetwork.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

class ProtocolHandler;

// Listens on one port of the multicast group, on the interface that holds the
// display's address, and hands every datagram to the protocol handler.
class MulticastReader : public QObject
{
    Q_OBJECT

public:
    explicit MulticastReader(ProtocolHandler *handler,
                             DisplayNetworkSettings settings = DisplayNetworkSettings::fromEnvironment());
    ~MulticastReader() override;

    // Binds port on every IPv4 address and joins the group; the joined flag.
    bool InitNetwork(unsigned short port);

    [[nodiscard]] bool hasJoined() const { return m_joined; }

signals:
    // The set-up retries are used up.
    void NetworkError();

public slots:
    void InterfaceUp();
    void processPendingDatagrams();

private:
    void RetryInit();
    void scheduleInit();

    ProtocolHandler *m_handler;
    quint8 m_retryCount = 0;
    bool m_joined = false;
    quint16 m_port = 0;
    QUdpSocket m_socket;
    QHostAddress m_group;
    DisplayNetworkSettings m_settings;
    QTimer m_retryTimer;
    // Holds the largest datagram UDP can carry, so that one read takes any datagram whole.
    static constexpr int kLargestDatagram = 65536;
    QByteArray m_buffer;
};
