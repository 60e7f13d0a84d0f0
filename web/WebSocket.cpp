#include "web/WebSocket.h"

#include "data/Logger.h"
#include "web/GatedTcpServer.h"
#include "web/WebRequestHandler.h"

#include <QDebug>
#include <QException>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

const char kAnswered[] = "zelvoAnswered";
const char kLingering[] = "zelvoLingering";
const char kDeadline[] = "zelvoDeadline";
constexpr qint64 kDrainChunkBytes = 256 * 1024;

} // namespace

WebSocket::WebSocket(WebRequestHandler *handler, int port, DisplayNetworkSettings network)
    : server(new GatedTcpServer([this](const QHostAddress &peer) { return admits(peer); }, this))
    , handler(handler)
    , port(port)
    , m_network(std::move(network))
{
    server->setListenBacklogSize(kListenBacklog);
}

WebSocket::~WebSocket()
{
    server->close();
    server->deleteLater();
}

bool WebSocket::Start()
{
    if (!server->isListening() && server->listen(QHostAddress::AnyIPv4, quint16(port))) {
        connect(server, &QTcpServer::newConnection, this, &WebSocket::HandleNewConnection);
        return true;
    }
    qWarning() << QStringLiteral("WebSocket: Could not start TCP server on port %1").arg(port);
    return false;
}

int WebSocket::configuredPort()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("ZELVO_HTTP_PORT", &ok);
    return ok && fromEnvironment >= 0 && fromEnvironment <= 65535 ? fromEnvironment : cDefaultPort;
}

quint16 WebSocket::serverPort() const
{
    return server->serverPort();
}

bool WebSocket::IsAllowedPeer(const DisplayNetworkSettings &network, const QHostAddress &peer)
{
    return peer.isLoopback() || network.contains(peer);
}

bool WebSocket::admits(const QHostAddress &peer) const
{
    if (peer.isNull())
        return false; // reset before it was accepted: there is no one to answer
    if (!IsAllowedPeer(m_network, peer)) {
        // Once a minute per address, however often it tries, and not even formatted when
        // the budget leaves it out.
        const LogKey aboutPeer(peer.toString());
        qCWarning(lcHttpPeers) << "WebSocket: Refused connection from" << peer.toString();
        return false;
    }
    return hasRoomFor(peer);
}

bool WebSocket::hasRoomFor(const QHostAddress &peer) const
{
    return m_connections < kMaxConnections
        && m_connectionsOf.value(peer) < kMaxConnectionsPerPeer;
}

void WebSocket::HandleNewConnection()
{
    // The server asked admits() before it built each of these; one that was reset since
    // has no peer left.
    while (server->hasPendingConnections()) {
        QTcpSocket *connection = server->nextPendingConnection();
        const QHostAddress peer = connection->peerAddress();
        if (peer.isNull() || !hasRoomFor(peer)) {
            connection->abort();
            connection->deleteLater();
            continue;
        }

        ++m_connections;
        ++m_connectionsOf[peer];
        m_peerOf.insert(connection, peer);
        // A request bigger than this is cut; the query sits in its first line anyway.
        connection->setReadBufferSize(kMaxRequestBytes);
        m_readers.insert(connection, HttpRequestReader(kMaxRequestBytes));
        connect(connection, &QTcpSocket::readyRead, this, &WebSocket::HandleRequest);
        connect(connection, &QTcpSocket::disconnected, this, &WebSocket::HandleDisconnect);
        // A peer that sends nothing, never ends a header block that must end, or never
        // takes its reply does not keep its place.
        auto *deadline = new QTimer(connection);
        deadline->setObjectName(QLatin1String(kDeadline));
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, connection] { expire(connection); });
        deadline->start(kIdleTimeoutMs);
    }
}

void WebSocket::HandleRequest()
{
    auto *connection = qobject_cast<QTcpSocket *>(sender());
    if (!connection)
        return;
    if (connection->property(kAnswered).toBool()) {
        (void)connection->readAll(); // what follows the request is dropped
        return;
    }
    const auto reader = m_readers.find(connection);
    if (reader == m_readers.end())
        return;
    // Without a handler no key can run, so there is nothing to wait for.
    if (reader->add(connection->read(reader->room())) || !handler)
        answer(connection);
}

void WebSocket::HandleDisconnect()
{
    auto *connection = qobject_cast<QTcpSocket *>(sender());
    if (!connection)
        return;
    forget(connection);
    connection->deleteLater();
}

void WebSocket::expire(QTcpSocket *connection)
{
    const auto reader = m_readers.find(connection);
    if (reader != m_readers.end() && !reader->bytes().isEmpty()) {
        // Its header block did not end in time: answered as unverified.
        reader->expire();
        answer(connection);
        return;
    }
    forget(connection);
    connection->abort();
    connection->deleteLater();
}

void WebSocket::answer(QTcpSocket *connection)
{
    connection->setProperty(kAnswered, true);
    const HttpRequestReader reader = m_readers.take(connection);

    QString reply = QStringLiteral("HTTP/1.0 200 OK\n\n");
    if (handler) {
        try {
            handler->HandleRequest(reader.query(), reply, reader.fromWebPage());
        } catch (const QException &e) {
            qWarning() << "WebSocket: Exception thrown when handling request, "
                       << QString::fromUtf8(e.what());
        }
    }
    connection->write(reply.toUtf8());
    release(connection);
    closeAfterReply(connection);
}

void WebSocket::closeAfterReply(QTcpSocket *connection)
{
    // Closing a connection that still holds unread bytes resets it, and the peer may then
    // lose the reply. So once the reply has left whole, only our direction is ended and
    // whatever the peer still sends is read and dropped, until it closes or the time is
    // up. A reply that has not left at once, or one connection too many lingering, closes
    // as it always did.
    (void)connection->flush();
    if (connection->bytesToWrite() > 0 || m_lingering >= kMaxConnections
        || ::shutdown(int(connection->socketDescriptor()), SHUT_WR) != 0) {
        connection->disconnectFromHost();
        return;
    }
    ++m_lingering;
    connection->setProperty(kLingering, true);
    // What is dropped may come in bigger pieces than a request is read in.
    connection->setReadBufferSize(kDrainChunkBytes);
    if (auto *deadline
        = connection->findChild<QTimer *>(QLatin1String(kDeadline), Qt::FindDirectChildrenOnly))
        deadline->start(kIdleTimeoutMs);
    (void)connection->readAll();
}

void WebSocket::forget(QTcpSocket *connection)
{
    release(connection);
    m_readers.remove(connection);
    if (connection->property(kLingering).toBool()) {
        connection->setProperty(kLingering, false);
        --m_lingering;
    }
}

void WebSocket::release(QTcpSocket *connection)
{
    const auto counted = m_peerOf.constFind(connection);
    if (counted == m_peerOf.cend())
        return;
    const auto held = m_connectionsOf.find(counted.value());
    if (held != m_connectionsOf.end() && --held.value() <= 0)
        m_connectionsOf.erase(held);
    m_peerOf.erase(counted);
    --m_connections;
}

QString WebSocket::GetHTTPQuery(const QString &request)
{
    // Only the request line: a query in a header (a Referer, say) is not the request's.
    qsizetype lineEnd = request.size();
    for (qsizetype i = 0; i < request.size(); ++i) {
        if (request.at(i) == QLatin1Char('\r') || request.at(i) == QLatin1Char('\n')) {
            lineEnd = i;
            break;
        }
    }
    const QStringView line = QStringView(request).first(lineEnd);

    const qsizetype start = line.indexOf(QLatin1Char('?'));
    if (start < 0)
        return {};
    const QStringView rest = line.sliced(start + 1);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    return (blank < 0 ? rest : rest.first(blank)).toString();
}

bool WebSocket::IsFromWebPage(const QByteArray &request)
{
    const QList<QByteArray> lines = request.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            break; // the end of the header
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.first(colon).trimmed().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed().toLower();
        if (name == "origin")
            return true;
        if (name == "sec-fetch-site" && value != "same-origin" && value != "none")
            return true;
    }
    return false;
}

QString WebSocket::GetHTTPStatus(int code)
{
    if (code >= 200 && code <= 205)
        return QStringLiteral("OK");
    switch (code) {
    case 401:
        return QStringLiteral("Unauthorized");
    case 404:
        return QStringLiteral("Not Found");
    case 418:
        return QStringLiteral("I'm a teapot");
    default:
        return QStringLiteral("Bad Request");
    }
}
