// How the store fills itself at start, adopts a configuration, follows "config.json"
// on disk and restores the factory files.

#include "data/DataStore.h"

#include "data/ConfigHandler.h"
#include "data/SafeSave.h"
#include "data/SaveCoalescer.h"
#include "data/Seams.h"
#include "data/SettingsFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QTimer>

#include <utility>

namespace {
// How long a program writing "config.json" in place may take before a file that is
// still broken is overwritten with the configuration in use.
constexpr int kConfigRestoreDelayMs = 1500;
// Changes within this long of a save are saved together at its end: what a power cut
// can lose of a burst from the display network.
constexpr int kHeldBackSaveMs = 1000;

// $ZELVO_SAVE_HOLD_MS, where set, replaces it (0: every change saved at once), so that
// tests of single edits read their file at once.
int heldBackSaveMs()
{
    bool ok = false;
    const int configured = qEnvironmentVariableIntValue("ZELVO_SAVE_HOLD_MS", &ok);
    return ok && configured >= 0 ? configured : kHeldBackSaveMs;
}
} // namespace

QString DataStore::orientationReason(Qt::ScreenOrientation orientation)
{
    return QStringLiteral("Display orientation ")
        + (orientation == Qt::LandscapeOrientation ? QStringLiteral("Landscape.")
                                                   : QStringLiteral("Portrait."));
}

DataStore::DataStore()
{
    Backend::registerMetaTypes();
    qInfo() << "Software Version: " << softwareVersion;

    m_heldBackSaves = std::make_unique<SaveCoalescer>(heldBackSaveMs());
    m_heldBackSaves->addFile(DataFiles::cConfig, [this] { return writeConfig(); });
    m_heldBackSaves->addFile(DataFiles::cSettings, [this] { return writeSettings(); });
    m_heldBackSaves->addFile(DataFiles::cChannels,
                             [this] { return writeChannels(DataFiles::cChannels); });

    m_watcher = std::make_unique<QFileSystemWatcher>();
    m_configRestore = std::make_unique<QTimer>();
    m_configRestore->setSingleShot(true);
    m_configRestore->setInterval(kConfigRestoreDelayMs);
    connect(m_configRestore.get(), &QTimer::timeout, this, &DataStore::restoreBrokenConfig);

    // The display is the only writer of its home: what a killed run left behind is
    // removed before anything is read, so that nothing waits on a dead lock.
    if (QLockFile(DataFiles::cSettings + QStringLiteral(".lock")).removeStaleLockFile())
        qWarning("DataStore: Removed the settings lock left by an earlier run.");
    if (const int leftovers
        = SafeSave::removeLeftovers({ DataFiles::cConfig, DataFiles::cChannels,
                                      DataFiles::cSettings, DataFiles::cGraphHistory }))
        qWarning() << "DataStore: Removed" << leftovers << "temporary files of unfinished saves.";
    m_settings = std::make_unique<SettingsFile>(DataFiles::cSettings);

    LoadHardwareVersion();
    if (LoadINI())
        qInfo("Loaded previous settings from INI.");
    else
        qWarning("Could not find settings from previous boot.");

    LoadConfig(DataFiles::cConfig, DataFiles::cDefaultConfig);

    if (LoadChannels(DataFiles::cChannels)) {
        qInfo("Loaded saved channel headings.");
    } else {
        keepRejected(DataFiles::cChannels);
        if (LoadChannels(DataFiles::cDefaultChannels)) {
            qInfo("Loaded default channel headings.");
            SaveChannels(DataFiles::cChannels);
        }
    }

    m_watcher->addPath(DataFiles::cConfig);
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, &DataStore::OnFileChanged);

    m_uptimeStartMs = Clock::current().monotonicMs();
}

void DataStore::LoadConfig(QString path, QString fallbackPath)
{
    bool ok = false;
    QJsonDocument document = LoadJson(path, ok);
    // Validation may add "orientation" to what it checks; the adopted document stays as read.
    QJsonObject checked = document.object();
    if (ok && ConfigHandler::IsValidConfig(checked)) {
        UpdateConfig(document);
        return;
    }

    checked = document.object();
    if (!ConfigHandler::IsValidConfig(checked))
        qWarning("DataStore: Invalid config");
    qWarning() << "DataStore: Failed to load config" << path << "reverting to" << fallbackPath;
    keepRejected(path);

    document = LoadJson(fallbackPath, ok);
    checked = document.object();
    if (!ok || !ConfigHandler::IsValidConfig(checked))
        qFatal("DataStore: Failed to load fallback config.");

    UpdateConfig(document);
    SaveConfig();
}

void DataStore::keepRejected(const QString &path)
{
    if (!QFile::exists(path))
        return;
    if (SafeSave::keepRejected(path))
        qWarning().noquote() << "DataStore: Kept the rejected" << path << "as"
                             << QFileInfo(path + QStringLiteral(".rejected")).absoluteFilePath();
    else
        qWarning().noquote() << "DataStore: Could not keep the rejected" << path;
}

void DataStore::UpdateConfig(QJsonDocument document)
{
    if (!document.isObject())
        return;
    const QJsonObject adopted = document.object();
    const Qt::ScreenOrientation orientation = ConfigHandler::GetOrientation(adopted);
    // The first configuration, at start, sets the orientation the scene is laid out for.
    if (m_config.isEmpty() || orientation == ConfigHandler::GetOrientation(m_config)) {
        m_config = adopted;
    } else {
        // The scene is laid out for one orientation only: the program starts again.
        AppLifecycle::quitBecause(orientationReason(orientation));
        m_config = adopted;
        SetOrientation(orientation);
        emit OrientationUpdate(orientation);
    }

    if (GetLightingPercent(0) > 100)
        SetLightingOverdrive(true);
    emit MenuTheme(IsMenuThemeDark());
    emit LightingOverdrive(IsLightingOverdrive());
    emit KeySensitivty(GetKeySensitivty());
    SetLightingLevel(GetLightingLevel(), QStringLiteral("Reload"));
    emit ConfigUpdate(GetCellDefinitions(GetActivePage(false)));
    emit MOBPageUpdate(ConfigHandler::GetShowMOB(m_config), GetMOBDefinitions());
    emit AlarmUpdate(ConfigHandler::GetShowAlarm(m_config));
    reloadSplash();
    qInfo("Configuration Loaded.");
}

bool DataStore::adoptChangedConfig(const QString &path)
{
    bool ok = false;
    const QJsonDocument document = LoadJson(path, ok);
    QJsonObject checked = document.object();
    if (ok && ConfigHandler::IsValidConfig(checked)) {
        m_configRestore->stop();
        UpdateConfig(document);
        return true;
    }
    if (ok)
        qWarning("DataStore: Invalid config");
    qWarning() << "DataStore: Failed to reload config" << path
               << "keeping the configuration in use";
    return false;
}

void DataStore::OnFileChanged(QString path)
{
    const QFileInfo file(path);
    // A file replaced as a whole ends the program below; one changed in place does not.
    const bool replaced = !m_watcher->files().contains(path);
    // What the reload logs on the way out reaches the log.
    if (replaced)
        AppLifecycle::beginShutDown();
    bool broken = false;
    if (file.exists() && file.size() > 0) {
        qInfo() << path << "changed, reloading";
        broken = !adoptChangedConfig(path);
    } else {
        // Emptied in place or deleted: not reloaded, and not left so for the next start
        // either, which would otherwise begin from the built-in pages.
        broken = true;
    }

    if (broken) {
        // A file replaced as a whole is complete; one written in place may still grow.
        if (replaced)
            SaveConfig();
        else
            m_configRestore->start();
    }
    if (replaced) {
        m_watcher->addPath(path);
        AppLifecycle::quitBecause(
            QStringLiteral("DataStore: %1 was replaced, restarting.").arg(path));
    }
}

void DataStore::restoreBrokenConfig()
{
    bool ok = false;
    QJsonObject checked = LoadJson(DataFiles::cConfig, ok).object();
    if (ok && ConfigHandler::IsValidConfig(checked))
        return;
    qWarning("DataStore: Restoring config.json from the configuration in use");
    SaveConfig();
}

void DataStore::DoFactoryReset()
{
    if (std::exchange(m_factoryResetDone, true))
        return;
    // The program ends below; the restored files are read by the next start. Nothing
    // held back or changed from here on may be written over them.
    AppLifecycle::beginShutDown();
    m_heldBackSaves->retire();
    m_watcher->blockSignals(true);
    m_configRestore->stop();

    bool ok = false;
    QJsonObject defaults = LoadJson(DataFiles::cDefaultConfig, ok).object();
    if (ok) {
        ConfigHandler::SetOrientation(defaults, ConfigHandler::GetOrientation(m_config));
        (void)SafeSave::write(DataFiles::cConfig,
                              QJsonDocument(defaults).toJson(QJsonDocument::Indented));
    }

    QFile titles(DataFiles::cDefaultChannels);
    if (titles.open(QIODevice::ReadOnly))
        (void)SafeSave::write(DataFiles::cChannels, titles.readAll());

    QFile::remove(Home::resolve(DataFiles::cSplash.mid(QStringLiteral("file:///").size())));

    m_settings->setValue(Settings::cCurrentPage, 0);
    m_settings->setValue(Settings::cKeyLock, false);
    m_settings->setValue(Settings::cLightingLevel, 0);
    (void)writeSettings();

    AppLifecycle::quitBecause(QStringLiteral("Display reset to finish factory reset."));
}
