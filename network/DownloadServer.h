#pragma once

#include <QString>

// The hub's HTTP download server, a setting of the installation: an IPv4 address, with
// an optional ":port", under the key "Download Server" of "config.ini" (the store's
// GetDownloadServer()). Only the hub may ask for downloads; a host name never matches a
// sender and is warned about.
namespace DownloadServer {

inline const QString cDefault = QStringLiteral("172.16.0.1");

// The server that setting names, or cDefault when it names none.
[[nodiscard]] QString configured(const QString &setting);

// True when the IPv4 address is the configured server's host.
[[nodiscard]] bool isServerHost(const QString &server, quint32 ipv4);

} // namespace DownloadServer
