#pragma once

// Constants shared by the data store and the network decoder.

#include <QString>
#include <QStringList>

namespace DataFiles {
// Plain names are relative to the working directory; ":/" and "qrc:" are built in.
inline const QString cChannels = QStringLiteral("headings.json");
inline const QString cDefaultChannels = QStringLiteral(":/config/headings.default.json");
inline const QString cConfig = QStringLiteral("config.json");
inline const QString cDefaultConfig = QStringLiteral(":/config/config.default.json");
inline const QString cSettings = QStringLiteral("config.ini");
inline const QString cGraphHistory = QStringLiteral("graphdata.dat");
inline const QString cSplash = QStringLiteral("file:////opt/Zelvo/images/splash");
inline const QString cSplashDefault = QStringLiteral("qrc:images/logo.png");
} // namespace DataFiles

// 257 rows, indexed by channel number 0..256 (256 is the boat position).
extern const QStringList CHANNEL_NAME_SHORT;

// 256 one-character texts, indexed by a 7-segment pattern byte (bits f g e d a b c and the
// decimal point in bit 0). Patterns that form no character, and every odd index, are " ".
extern const QStringList segment_char;
