#pragma once

// A small HTTP server on a loopback address of its own with an ephemeral port, for tests
// of everything that downloads. Each path answers with a chosen status, type and body, or
// never answers.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        QByteArray body;
        bool announceLength = true; // false: no Content-Length, the end is the close
        bool silent = false; // accept the request and never answer
    };

    LocalHttpServer();

    void serve(const QString &path, const Reply &reply) { m_replies.insert(path, reply); }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    // Its IPv4 address, for a test that sends as the hub this server stands for.
    [[nodiscard]] quint32 ipv4() const { return m_server.serverAddress().toIPv4Address(); }
    // "127.a.b.c:<port>"
    [[nodiscard]] QString hostAndPort() const;
    [[nodiscard]] QUrl url(const QString &path) const;
    // The paths requested so far, in order.
    [[nodiscard]] QStringList requests() const { return m_requests; }

private:
    void readRequest(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, Reply> m_replies;
    QStringList m_requests;
};
