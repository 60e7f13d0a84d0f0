#pragma once

// Keys of the settings file "config.ini".

#include <QString>

namespace Settings {
inline const QString cCurrentPage = QStringLiteral("Current Page");
inline const QString cLightingLevel = QStringLiteral("Lighting Level");
inline const QString cBearingMode = QStringLiteral("Bearing Mode");
inline const QString cOSVersion = QStringLiteral("OS Version");
inline const QString cMenuTheme = QStringLiteral("Menu Theme");
inline const QString cLightingOverdrive = QStringLiteral("Lighting Overdrive");
inline const QString cKeyLock = QStringLiteral("Keypad Lock");
// An installation setting, written by hand; the program only reads it.
inline const QString cDownloadServer = QStringLiteral("Download Server");
} // namespace Settings
