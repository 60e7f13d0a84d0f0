#pragma once

#include "network/DisplayNetwork.h"
#include "network/NetworkTypes.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

class DataStore;
class ProtocolCompiler;
class Statistics;

// The one sending socket of the display network: bound to the display's own address on
// the display subnet, it writes every datagram to the multicast group.
class MulticastSender : public QObject
{
    Q_OBJECT

public:
    MulticastSender(DataStore *store, Statistics *statistics,
                    DisplayNetworkSettings settings = DisplayNetworkSettings::fromEnvironment());
    ~MulticastSender() override;

    // Writes a complete datagram to the group on port.
    virtual bool SendMessage(QByteArray &datagram, unsigned short port);
    virtual bool SendRegistration();
    // Wraps a service text into a native datagram.
    virtual bool SendServiceMessage(QByteArray &payload, unsigned short port);
    // Wraps one Fastnet frame into a Fastnet datagram.
    virtual bool SendFastnetMessage(QByteArray &frame, unsigned short port);
    // Finds the display's address, publishes it, binds and registers; the bound flag.
    virtual bool InitSocket();

    [[nodiscard]] bool isBound() const { return m_bound; }

    // Datagrams written since the last status message.
    static quint32 g_KVPMessages_Sent;

public slots:
    virtual void InterfaceUp();
    virtual bool SendStatusMessage();
    virtual bool SendSerialRequest(eSenderId id, unsigned char instance);
    virtual bool SendSplashMessage(bool show);
    void OnBytesWritten();

private:
    // Builds a header around payload and writes the datagram; warning names the kind of
    // message in the log when the socket is not bound.
    bool sendWithHeader(unsigned char protocolClass, unsigned char senderId, unsigned char type,
                        unsigned char subtype, QByteArray &payload, unsigned short port,
                        const char *notBoundWarning);
    bool write(const QByteArray &datagram, unsigned short port);
    void scheduleInit();

    quint8 m_retryCount = 0;
    bool m_bound = false;
    QUdpSocket m_socket;
    QHostAddress m_group;
    QString m_ownAddress;
    std::unique_ptr<ProtocolCompiler> m_compiler;
    DataStore *m_store;
    DisplayNetworkSettings m_settings;
    QTimer m_retryTimer;
};
