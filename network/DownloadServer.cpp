#include "network/DownloadServer.h"

#include "data/Seams.h"
#include "data/SharedTables.h"

#include <QHostAddress>
#include <QSettings>
#include <QUrl>

QString DownloadServer::configured()
{
    const QSettings settings(Home::resolve(QStringLiteral("/opt/Zelvo/") + DataFiles::cSettings),
                             QSettings::IniFormat);
    const QString server = settings.value(cSettingKey).toString().trimmed();
    return server.isEmpty() ? cDefault : server;
}

bool DownloadServer::isServerHost(const QString &server, quint32 ipv4)
{
    const QHostAddress host(QUrl(QStringLiteral("http://") + server).host());
    return !host.isNull() && host.isEqual(QHostAddress(ipv4), QHostAddress::ConvertV4MappedToIPv4);
}
