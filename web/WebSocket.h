#pragma once

#include "network/DisplayNetwork.h"
#include "web/HttpRequestReader.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class WebRequestHandler;

// The HTTP/1.0 responder of the control interface: one request and one reply per
// connection. The query is cut out of the request line, the handler turns it into the
// body, and the reply goes out as "HTTP/1.0 200 OK", an empty line and that body; then
// the connection is closed. No upgrade to the WebSocket protocol, despite the name.
//
// Only peers on the display subnet and loopback are served, at most kMaxConnections at
// once and at most kMaxConnectionsPerPeer of them from one address, so that a peer that
// opens connections as fast as it can leaves room for the others (one refused is closed
// before a socket is made of it: GatedTcpServer); a connection that sends nothing
// within kIdleTimeoutMs is dropped, and at most kMaxRequestBytes of a request are kept. A request
// is answered from its first read, unless it asks for a key that resets, restarts, installs or
// deletes: that one waits for its whole header block (HttpRequestReader). After the reply, what the
// peer still sends is read and dropped until it closes, for at most kIdleTimeoutMs.
class WebSocket : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 16;
    static constexpr int kMaxConnectionsPerPeer = kMaxConnections / 2;
    static constexpr qint64 kMaxRequestBytes = 16 * 1024;
    static constexpr int kIdleTimeoutMs = 5000;
    // Connections the kernel holds until they are accepted. A peer that floods them fills
    // a short queue between two passes of the event loop, and the kernel drops whoever
    // comes next; this many cover a pause of tens of milliseconds under such a flood.
    static constexpr int kListenBacklog = 1024;
    static constexpr int cDefaultPort = 8080;

    // The port of the control interface: $ZELVO_HTTP_PORT when set to a port number
    // (0 lets the system choose one), else cDefaultPort.
    [[nodiscard]] static int configuredPort();

    // handler may be null: every request is then answered with an empty body.
    WebSocket(WebRequestHandler *handler, int port,
              DisplayNetworkSettings network = DisplayNetworkSettings::fromEnvironment());
    ~WebSocket() override;

    // Listens on every IPv4 address; false (with a warning) when already listening or
    // the port cannot be bound.
    bool Start();

    // The query of a request: the text after the first "?" of its request line, up to the
    // next blank or the end of the line.
    [[nodiscard]] static QString GetHTTPQuery(const QString &request);
    // Whether a request comes from a web page in a browser: it carries an "Origin" header,
    // or a "Sec-Fetch-Site" other than "same-origin" or "none".
    [[nodiscard]] static bool IsFromWebPage(const QByteArray &request);
    [[nodiscard]] static QString GetHTTPStatus(int code);
    // Peers served: loopback and the display subnet.
    [[nodiscard]] static bool IsAllowedPeer(const DisplayNetworkSettings &network,
                                            const QHostAddress &peer);

    // The port actually listened on (the one given, or the system's choice for 0).
    [[nodiscard]] quint16 serverPort() const;
    // Connections accepted and not yet answered or dropped.
    [[nodiscard]] int openConnections() const { return m_connections; }

private slots:
    void HandleNewConnection();
    void HandleRequest();
    void HandleDisconnect();

private:
    // Whether the server takes a connection from peer: an allowed one with room left.
    [[nodiscard]] bool admits(const QHostAddress &peer) const;
    [[nodiscard]] bool hasRoomFor(const QHostAddress &peer) const;
    void answer(QTcpSocket *connection);
    void closeAfterReply(QTcpSocket *connection);
    // The deadline of a connection: an unfinished header block is answered, anything else
    // is dropped.
    void expire(QTcpSocket *connection);
    // The connection no longer counts against the limit; once per connection.
    void release(QTcpSocket *connection);
    // Everything kept about a connection that goes away.
    void forget(QTcpSocket *connection);

    QTcpServer *server;
    WebRequestHandler *handler;
    int port;
    DisplayNetworkSettings m_network;
    int m_connections = 0;
    // The peer of each connection that counts against the limits, and how many each
    // address holds (the address is gone from a socket once it is closed).
    QHash<QTcpSocket *, QHostAddress> m_peerOf;
    QHash<QHostAddress, int> m_connectionsOf;
    // Answered connections still reading what their peer sends.
    int m_lingering = 0;
    // Connections not answered yet.
    QHash<QTcpSocket *, HttpRequestReader> m_readers;
};
