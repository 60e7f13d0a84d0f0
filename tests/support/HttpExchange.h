#pragma once

// A plain HTTP client for tests of the control interface: one request over real TCP to
// 127.0.0.1, everything the server sends until it closes. The event loop runs while it
// waits, so the server may live in the test's own thread.

#include <QByteArray>
#include <QList>
#include <QString>

// The bytes received until the server closed the connection; timedOut tells whether
// it was still open after timeoutMs.
struct HttpExchange
{
    QByteArray received;
    bool timedOut = false;
    // Segments the client had to send again by the time the reply began (the kernel's
    // TCP_INFO): a connection dropped at a full accept queue, or its request after it.
    // -1 when no reply came.
    int resent = -1;
};

[[nodiscard]] HttpExchange exchangeHttp(quint16 port, const QByteArray &request,
                                        int timeoutMs = 5000);
// The same with the request in several writes, pauseMs apart, so that the server reads
// each on its own.
[[nodiscard]] HttpExchange exchangeHttp(quint16 port, const QList<QByteArray> &segments,
                                        int timeoutMs, int pauseMs);

// "GET /?<query> HTTP/1.0" with a Host header and the extra header lines given (each
// ending in CR LF), as curl sends it.
[[nodiscard]] QByteArray httpGetRequest(const QString &query, const QByteArray &headers = {});

// The reply to httpGetRequest(query): the body after the fixed status line, or the whole
// reply when it does not start with it.
[[nodiscard]] QByteArray httpBody(quint16 port, const QString &query,
                                  const QByteArray &headers = {}, int timeoutMs = 5000);
