#pragma once

#include <QHostAddress>
#include <QTcpServer>

#include <functional>

// A listening TCP server that asks about a connection's peer before it builds a socket
// for it. A refused connection is closed on its bare descriptor: turning a peer away
// then costs a few system calls rather than a socket object and its notifiers, so a peer
// that opens connections as fast as it can no longer keeps the kernel's accept queue
// full, and the connections of others are accepted when they come.
class GatedTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    // Whether a connection from peer is taken. The peer is null when the connection was
    // reset before it was accepted.
    using Admits = std::function<bool(const QHostAddress &peer)>;

    explicit GatedTcpServer(Admits admits, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Admits m_admits;
};
