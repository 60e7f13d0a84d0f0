#include "web/WebSocket.h"

#include "web/WebRequestHandler.h"

#include <QDebug>
#include <QException>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char kCounted[] = "zelvoCounted";
const char kAnswered[] = "zelvoAnswered";

} // namespace

WebSocket::WebSocket(WebRequestHandler *handler, int port, DisplayNetworkSettings network)
    : server(new QTcpServer(this))
    , handler(handler)
    , port(port)
    , m_network(std::move(network))
{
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

void WebSocket::HandleNewConnection()
{
    while (server->hasPendingConnections()) {
        QTcpSocket *connection = server->nextPendingConnection();
        const QHostAddress peer = connection->peerAddress();
        const bool allowed = IsAllowedPeer(m_network, peer);
        if (!allowed || m_connections >= kMaxConnections) {
            if (!allowed && m_refusalsLogged.take(peer.toString()))
                qWarning() << "WebSocket: Refused connection from" << peer.toString();
            connection->abort();
            connection->deleteLater();
            continue;
        }

        ++m_connections;
        connection->setProperty(kCounted, true);
        // A request bigger than this is cut; the query sits in its first line anyway.
        connection->setReadBufferSize(kMaxRequestBytes);
        connect(connection, &QTcpSocket::readyRead, this, &WebSocket::HandleRequest);
        connect(connection, &QTcpSocket::disconnected, this, &WebSocket::HandleDisconnect);
        // A peer that sends nothing, or never takes its reply, does not keep its place.
        QTimer::singleShot(kIdleTimeoutMs, connection, [this, connection] {
            release(connection);
            connection->abort();
            connection->deleteLater();
        });
    }
}

void WebSocket::HandleRequest()
{
    auto *connection = qobject_cast<QTcpSocket *>(sender());
    if (!connection || connection->property(kAnswered).toBool())
        return;
    connection->setProperty(kAnswered, true);

    QString reply = QStringLiteral("HTTP/1.0 200 OK\n\n");
    if (handler) {
        const QByteArray request = connection->read(kMaxRequestBytes);
        try {
            handler->HandleRequest(GetHTTPQuery(QString::fromUtf8(request)), reply,
                                   IsFromWebPage(request));
        } catch (const QException &e) {
            qWarning() << "WebSocket: Exception thrown when handling request, "
                       << QString::fromUtf8(e.what());
        }
    }
    connection->write(reply.toUtf8());
    release(connection);
    connection->disconnectFromHost();
}

void WebSocket::HandleDisconnect()
{
    auto *connection = qobject_cast<QTcpSocket *>(sender());
    if (!connection)
        return;
    release(connection);
    connection->deleteLater();
}

void WebSocket::release(QTcpSocket *connection)
{
    if (!connection->property(kCounted).toBool())
        return;
    connection->setProperty(kCounted, false);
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
