// Device settings: lighting, night mode, keypad, alarms, bearing mode, screensaver and
// the settings file "config.ini".

#include "data/DataStore.h"

#include "data/ConfigHandler.h"
#include "data/SafeSave.h"
#include "data/SaveCoalescer.h"
#include "data/Seams.h"
#include "data/SettingsFile.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>

namespace {

// SetLightingLevel acts on an unchanged level only for the Reload and Menu sources, and passes
// levels to the network only for the Button and Menu sources.
const QString kReload = QStringLiteral("Reload");
const QString kMenu = QStringLiteral("Menu");
const QString kButton = QStringLiteral("Button");
// Cut off DataFiles::cSplash by length to get a path Home::resolve accepts, and put back in front
// of the resolved path to make the splash image URL.
const QString kUrlScheme = QStringLiteral("file:///");
// Settings key of the origin map text. It has no default, so an unset key reads as an empty
// string.
const QString kFastnetNodes = QStringLiteral("fastnet/nodes");

// The channels whose titles follow the bearing mode.
constexpr int kBearingChannels[] = { 73, 109, 132, 154, 211, 213 };

// The resolved local path of the splash image, without the URL scheme.
QString splashImagePath()
{
    return Home::resolve(DataFiles::cSplash.mid(kUrlScheme.size()));
}

} // namespace

// Setting writes go through here: the value is set in memory, then the settings file is requested
// from m_heldBackSaves, which calls writeSettings for it.
void DataStore::writeSetting(const QString &key, const QVariant &value)
{
    // After a factory reset the defaults on disk stay, and reads answer them.
    if (m_heldBackSaves->retired())
        return;
    m_settings->setValue(key, value);
    commitSettings();
}

// The request's result is dropped. writeSettings, the writer registered for this file, logs its
// own failure.
void DataStore::commitSettings()
{
    (void)m_heldBackSaves->request(DataFiles::cSettings);
}

// If save() fails, syncInPlace is not tried. Either failure gives false with one warning.
bool DataStore::writeSettings()
{
    // QSettings renames its file into place but syncs neither the folder nor the disk.
    if (!m_settings->save() || !SafeSave::syncInPlace(m_settings->fileName())) {
        qWarning() << "DataStore: Failed to save settings" << m_settings->fileName();
        return false;
    }
    return true;
}

// fallback is returned when the key is absent.
bool DataStore::readSetting(const QString &key, bool fallback) const
{
    return m_settings->value(key, fallback).toBool();
}

// Numbers are read as 64-bit and narrowed, so a stored page of 257 becomes 1. The bearing mode
// goes through SetBearingMode, which rewrites channel titles and writes the setting back. The
// result reflects only the QSettings status, not whether the keys existed.
bool DataStore::LoadINI()
{
    m_activePage
        = static_cast<unsigned char>(m_settings->value(Settings::cCurrentPage, 0).toLongLong());
    m_lightingLevel
        = static_cast<unsigned char>(m_settings->value(Settings::cLightingLevel, 0).toLongLong());
    SetBearingMode(readSetting(Settings::cBearingMode, true));
    m_osVersion
        = static_cast<unsigned short>(m_settings->value(Settings::cOSVersion, 0).toLongLong());
    return m_settings->status() == QSettings::NoError;
}

// An unchanged level is ignored unless the source is Reload or Menu. Those sources re-send the
// outputs after the config or a percent has changed underneath the same level.
void DataStore::SetLightingLevel(unsigned char level, QString source)
{
    if (level == m_lightingLevel && source != kReload && source != kMenu)
        return;

    // Decided from the new level before it is stored. Only a day/night flip re-emits the page and
    // MOB definitions.
    const bool night = ConfigHandler::IsNightModeEnabled(m_config, level);
    m_lightingLevel = level;
    writeSetting(Settings::cLightingLevel, int(level));

    if (night != m_nightModeActive) {
        qInfo() << "Changed to " << (night ? "Night" : "Day") << " mode for lighting level "
                << int(level);
        m_nightModeActive = night;
        emit ConfigUpdate(GetCellDefinitions(m_activePage));
        emit MOBPageUpdate(GetShowMOB(), GetMOBDefinitions());
    }

    const int percent = GetLightingPercent(level);
    const unsigned char buttonLevel = GetButtonLightingLevel(level);
    const ButtonLighting colour = GetButtonLightingColour(level);
    // Levels from the network, the web interface or a reload are never passed on.
    if ((source == kButton || source == kMenu) && UseNetworkLighting())
        emit LightingUpdateForNetwork(level);
    emit LightingUpdate(percent, source);
    emit ButtonLightingUpdate(buttonLevel, colour);
}

// Cycles 0 → 4 → 2 → 1 → 0; any other level, such as 3, goes to 0. The step counts as a button
// press, so it may be passed on to the network.
void DataStore::SetNextLightingLevel()
{
    unsigned char next = 0;
    switch (m_lightingLevel) {
    case 0:
        next = 4;
        break;
    case 4:
        next = 2;
        break;
    case 2:
        next = 1;
        break;
    default:
        next = 0;
        break;
    }
    SetLightingLevel(next, kButton);
}

unsigned char DataStore::GetLightingLevel()
{
    return m_lightingLevel;
}

void DataStore::SetLightingPercent(int level, int percent)
{
    // Clamped to 1..100, or 1..105 with overdrive. For example, 120 is stored as 100 without
    // overdrive, and 0 as 1.
    const int highest = IsLightingOverdrive() ? 105 : 100;
    ConfigHandler::SetLightingPercent(m_config, level, qBound(1, percent, highest));
    SaveConfig();
    // Re-applying the current level as Menu sends the new percent out even though the level has
    // not changed.
    SetLightingLevel(m_lightingLevel, kMenu);
}

int DataStore::GetLightingPercent(int level)
{
    return ConfigHandler::GetLightingPercent(m_config, level);
}

// The setting is written first because SetLightingPercent reads it for its upper bound. Turning
// overdrive off pulls level 0 down to at most 100: 105 becomes 100, 80 stays 80.
void DataStore::SetLightingOverdrive(bool overdrive)
{
    writeSetting(Settings::cLightingOverdrive, overdrive);
    if (overdrive)
        SetLightingPercent(0, 105);
    else
        SetLightingPercent(0, qMin(GetLightingPercent(0), 100));
    emit LightingOverdrive(overdrive);
}

bool DataStore::IsLightingOverdrive()
{
    return readSetting(Settings::cLightingOverdrive, false);
}

unsigned char DataStore::GetButtonLightingLevel(int level)
{
    return ConfigHandler::GetButtonLightingLevel(m_config, level);
}

void DataStore::SetButtonLightingLevel(int level, unsigned char buttonLevel)
{
    ConfigHandler::SetButtonLightingLevel(m_config, level, buttonLevel);
    SaveConfig();
    // Only a change to the level in use reaches the buttons at once.
    if (level == m_lightingLevel)
        emit ButtonLightingUpdate(GetButtonLightingLevel(m_lightingLevel),
                                  GetButtonLightingColour(m_lightingLevel));
}

ButtonLighting DataStore::GetButtonLightingColour(int level)
{
    return ConfigHandler::GetButtonLightingColour(m_config, level);
}

void DataStore::SetButtonLightingColour(ButtonLighting colour)
{
    // The four levels the lighting cycle visits.
    for (int level : { 0, 1, 2, 4 })
        ConfigHandler::SetButtonLightingColour(m_config, level, colour);
    SaveConfig();
    emit ButtonLightingUpdate(GetButtonLightingLevel(m_lightingLevel),
                              GetButtonLightingColour(m_lightingLevel));
}

void DataStore::SetButtonLightingColour(int level, ButtonLighting colour)
{
    ConfigHandler::SetButtonLightingColour(m_config, level, colour);
    SaveConfig();
    if (level == m_lightingLevel)
        emit ButtonLightingUpdate(GetButtonLightingLevel(m_lightingLevel),
                                  GetButtonLightingColour(m_lightingLevel));
}

unsigned char DataStore::GetNightModeLevel()
{
    return ConfigHandler::GetNightModeLevel(m_config);
}

void DataStore::SetNightModeLevel(unsigned char level)
{
    ConfigHandler::SetNightModeLevel(m_config, level);
    SaveConfig();
    // Re-applying the current level rechecks night mode against the new night-mode level, so a
    // day/night switch takes effect at once.
    SetLightingLevel(m_lightingLevel, kMenu);
}

bool DataStore::IsNightModeActive()
{
    return m_nightModeActive;
}

bool DataStore::UseNetworkLighting()
{
    return ConfigHandler::NetworkLightingEnabled(m_config);
}

void DataStore::SetNetworkLighting(bool on)
{
    ConfigHandler::SetNetworkLightingEnabled(m_config, on);
    SaveConfig();
}

void DataStore::SetKeySensitivty(unsigned char sensitivity)
{
    ConfigHandler::SetKeypadSensitivity(m_config, sensitivity);
    // The signal goes out before the config is saved.
    emit KeySensitivty(sensitivity);
    SaveConfig();
}

unsigned char DataStore::GetKeySensitivty()
{
    return ConfigHandler::GetKeypadSensitivity(m_config);
}

void DataStore::SetKeypadLock(bool lock)
{
    // Kept in the settings file, not in the configuration.
    writeSetting(Settings::cKeyLock, lock);
}

bool DataStore::IsKeypadLock()
{
    return readSetting(Settings::cKeyLock, false);
}

void DataStore::SetShowMOB(bool show)
{
    ConfigHandler::SetShowMOB(m_config, show);
    SaveConfig();
    emit MOBPageUpdate(show, GetMOBDefinitions());
}

bool DataStore::GetShowMOB()
{
    return ConfigHandler::GetShowMOB(m_config);
}

void DataStore::SetShowAlarm(bool show)
{
    ConfigHandler::SetShowAlarm(m_config, show);
    SaveConfig();
    emit AlarmUpdate(show);
}

bool DataStore::GetShowAlarm()
{
    return ConfigHandler::GetShowAlarm(m_config);
}

void DataStore::SetSoundAlarm(bool sound)
{
    ConfigHandler::SetSoundAlarm(m_config, sound);
    SaveConfig();
}

bool DataStore::GetSoundAlarm()
{
    return ConfigHandler::GetSoundAlarm(m_config);
}

void DataStore::SetMenuTheme(bool dark)
{
    writeSetting(Settings::cMenuTheme, dark);
    emit MenuTheme(dark);
}

bool DataStore::IsMenuThemeDark()
{
    return readSetting(Settings::cMenuTheme, true);
}

// Swaps the bearing marker in the titles of the kBearingChannels: magnetic replaces %T with %M,
// true does the reverse. Channels absent from m_channels are skipped.
void DataStore::SetBearingMode(bool magnetic)
{
    const QString from = magnetic ? QStringLiteral("%T") : QStringLiteral("%M");
    const QString to = magnetic ? QStringLiteral("%M") : QStringLiteral("%T");
    for (int channel : kBearingChannels) {
        QString title;
        {
            // Only the copy of the title is taken under the lock. The lock is released before
            // SetChannelTitle and SaveChannels run.
            QMutexLocker lock(&m_channelLock);
            const auto it = m_channels.constFind(channel);
            if (it == m_channels.constEnd())
                continue;
            title = it->title;
        }
        SetChannelTitle(channel, title.replace(from, to));
        SaveChannels(DataFiles::cChannels);
    }

    // Definitions are re-emitted only on a real change. The titles and the setting are written on
    // every call, including the one from LoadINI at start.
    if (magnetic != m_bearingMagnetic) {
        m_bearingMagnetic = magnetic;
        emit ConfigUpdate(GetCellDefinitions(m_activePage));
        emit MOBPageUpdate(GetShowMOB(), GetMOBDefinitions());
    }
    writeSetting(Settings::cBearingMode, magnetic);
    qInfo() << "Bearing mode set to" << (magnetic ? "Magnetic." : "True.");
}

bool DataStore::GetIsBearingMagnetic()
{
    return m_bearingMagnetic;
}

void DataStore::SetFastnetOriginMap(const QString &map)
{
    writeSetting(kFastnetNodes, map);
}

QString DataStore::GetFastnetOriginMap()
{
    return m_settings->value(kFastnetNodes, QString()).toString();
}

QString DataStore::GetDownloadServer()
{
    return m_settings->value(Settings::cDownloadServer).toString();
}

void DataStore::toggleSplash(bool active)
{
    // Repeats of the current state are ignored, so each change is emitted once.
    if (active == m_screensaverActive)
        return;
    m_screensaverActive = active;
    emit splashToggled(active);
    // Hiding always reaches the microcontroller; showing only in power-save mode.
    if (m_powerSaveMode || !active)
        emit powerSaveToggled(active);
}

void DataStore::toggleSplashFromNetwork(bool active)
{
    // Set only for the duration of toggleSplash, so code reached during that call can tell the
    // request came from the network.
    m_splashToggleFromNetwork = true;
    toggleSplash(active);
    m_splashToggleFromNetwork = false;
}

void DataStore::reloadSplash()
{
    m_powerSaveMode = ConfigHandler::GetPowerSaveEnabled(m_config);
    // Power-save mode shows plain black with no image.
    if (m_powerSaveMode) {
        emit SplashUpdate(QStringLiteral("#000000"), QString());
        return;
    }
    const QString colour
        = ConfigHandler::GetSplashBackgroundColour(m_config, QColor(Qt::black)).name();
    const QString image = QFile::exists(splashImagePath()) ? kUrlScheme + splashImagePath()
                                                           : DataFiles::cSplashDefault;
    emit SplashUpdate(colour, image);
}

void DataStore::SetScreensaverMode(bool powerSave)
{
    m_powerSaveMode = powerSave;
    // Stored in m_config before reloadSplash, which reads the mode back from it.
    ConfigHandler::SetPowerSaveEnabled(m_config, powerSave);
    reloadSplash();
}

bool DataStore::IsScreensaverActive()
{
    return m_screensaverActive;
}

bool DataStore::IsScreensaverInPowerSaveMode()
{
    return m_powerSaveMode;
}
