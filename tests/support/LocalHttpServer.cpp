#include "tests/support/LocalHttpServer.h"

#include <QRandomGenerator>
#include <QTcpSocket>

namespace {
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

// An address of its own in 127.1.0.0 to 127.255.255.254, clear of the 127.0.0.x that tests
// name. A client of another test aiming at a port this server happens to reuse finds
// nothing here, and the ports that finished connections hold in TIME_WAIT (the server
// closes first) stay on their own addresses: copies of a test run at once cannot use up
// the ports of one shared address.
QHostAddress ownLoopbackAddress()
{
    return QHostAddress(0x7F000000u | QRandomGenerator::global()->bounded(0x010000u, 0xFFFFFFu));
}
}

LocalHttpServer::LocalHttpServer()
{
    if (!m_server.listen(ownLoopbackAddress(), 0) && !m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("LocalHttpServer: cannot listen on the loopback interface: %s",
               qPrintable(m_server.errorString()));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString LocalHttpServer::hostAndPort() const
{
    return QStringLiteral("%1:%2").arg(m_server.serverAddress().toString()).arg(port());
}

QUrl LocalHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://%1%2").arg(hostAndPort(), path));
}

void LocalHttpServer::readRequest(QTcpSocket *socket)
{
    if (socket->property("answered").toBool())
        return;
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n")) {
        if (request.size() > kMaxRequestBytes)
            socket->abort();
        return;
    }
    socket->setProperty("answered", true);

    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
    m_requests << path;

    Reply reply;
    if (m_replies.contains(path))
        reply = m_replies.value(path);
    else
        reply = Reply { 404, "text/plain", "not found", true, false };
    if (reply.silent)
        return;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    if (reply.announceLength)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + reply.body);
    socket->disconnectFromHost();
}
