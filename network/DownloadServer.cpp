#include "network/DownloadServer.h"

#include <QDebug>
#include <QHostAddress>
#include <QUrl>

QString DownloadServer::configured(const QString &setting)
{
    const QString server = setting.trimmed();
    if (server.isEmpty())
        return cDefault;
    // Requests are matched by the sender's address; names are not looked up.
    if (QHostAddress(QUrl(QStringLiteral("http://") + server).host()).isNull())
        qWarning().noquote() << "DownloadServer: \"" + server
                + "\" is not an address; update and splash requests will be refused. "
                  "Only an IPv4 address (with an optional :port) works.";
    // A name that is not an address is still returned, so every later isServerHost check fails for
    // it.
    return server;
}

bool DownloadServer::isServerHost(const QString &server, quint32 ipv4)
{
    const QHostAddress host(QUrl(QStringLiteral("http://") + server).host());
    return !host.isNull() && host.isEqual(QHostAddress(ipv4), QHostAddress::ConvertV4MappedToIPv4);
}
