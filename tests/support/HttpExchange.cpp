/*
 * Sends HTTP requests to a loopback port over a real TCP socket and gathers every byte until the
 * server closes, spinning a local event loop so a server in the same thread can answer. The
 * segmented overload writes the first piece on connect and each later piece when a single-shot
 * pause timer fires, while a second timer bounds the whole wait. The first reply bytes also sample
 * the kernel's retransmission count. httpBody builds a GET with httpGetRequest and strips a fixed
 * status prefix from the reply.
 */
#include "tests/support/HttpExchange.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// Reads the TCP_INFO total retransmission counter for the socket's descriptor; -1 when getsockopt
// fails.
int resentSegments(const QTcpSocket &socket)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    if (::getsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return -1;
    return int(info.tcpi_total_retrans);
}

} // namespace

HttpExchange exchangeHttp(quint16 port, const QByteArray &request, int timeoutMs)
{
    return exchangeHttp(port, QList<QByteArray> { request }, timeoutMs, 0);
}

HttpExchange exchangeHttp(quint16 port, const QList<QByteArray> &segments, int timeoutMs,
                          int pauseMs)
{
    HttpExchange result;
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    // A timeout still returns whatever arrived before it, and the bytes left in the buffer are
    // drained below.
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        result.timedOut = true;
        loop.quit();
    });
    QTimer pause;
    qsizetype next = 0;
    // Each call writes at most one segment and rearms the pause while segments remain. For
    // example, with three segments and pauseMs 100, segment 0 goes out on connect, 1 about 100 ms
    // later and 2 about 200 ms later. A tick while the socket is not connected writes nothing and
    // retries after another pause.
    const auto writeNext = [&] {
        if (next < segments.size() && socket.state() == QAbstractSocket::ConnectedState)
            socket.write(segments.at(next++));
        if (next < segments.size())
            pause.start(pauseMs);
    };
    pause.setSingleShot(true);
    QObject::connect(&pause, &QTimer::timeout, &loop, writeNext);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, writeNext);
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop,
                     [&] {
                         // Only the first readyRead samples the counter, so resent shows the state
                         // when the reply began.
                         if (result.resent < 0)
                             result.resent = resentSegments(socket);
                         result.received += socket.readAll();
                     });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop,
                     [&](QAbstractSocket::SocketError error) {
                         // RemoteHostClosedError is the normal end of a reply, and disconnected
                         // quits the loop for it; any other error quits at once.
                         if (error != QAbstractSocket::RemoteHostClosedError)
                             loop.quit();
                     });
    timeout.start(timeoutMs);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    // Bytes that arrived with the close, after the last readyRead, are only collected here.
    result.received += socket.readAll();
    return result;
}

QByteArray httpGetRequest(const QString &query, const QByteArray &headers)
{
    // The headers argument must end each line in CR LF, because only one more CR LF follows to end
    // the head.
    return "GET /?" + query.toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n"
        + headers + "\r\n";
}

QByteArray httpBody(quint16 port, const QString &query, const QByteArray &headers, int timeoutMs)
{
    // Matches a bare "\n\n" ending, not CR LF. For example, "HTTP/1.0 200 OK\n\nabc" yields "abc",
    // and any other reply comes back whole.
    static const QByteArray status("HTTP/1.0 200 OK\n\n");
    const QByteArray reply = exchangeHttp(port, httpGetRequest(query, headers), timeoutMs).received;
    return reply.startsWith(status) ? reply.sliced(status.size()) : reply;
}
