// How the store fills itself at start, adopts a configuration, follows "config.json"
// on disk and restores the factory files.

#include "data/DataStore.h"

#include "data/ConfigHandler.h"
#include "data/Seams.h"

#include <QDebug>
#include <QFileSystemWatcher>
#include <QSettings>

DataStore::DataStore()
{
    Backend::registerMetaTypes();
    qInfo() << "Software Version: " << softwareVersion;

    m_watcher = std::make_unique<QFileSystemWatcher>();
    m_settings = std::make_unique<QSettings>(DataFiles::cSettings, QSettings::IniFormat);

    LoadHardwareVersion();
    if (LoadINI())
        qInfo("Loaded previous settings from INI.");
    else
        qWarning("Could not find settings from previous boot.");

    LoadConfig(DataFiles::cConfig, DataFiles::cDefaultConfig);

    if (LoadChannels(DataFiles::cChannels)) {
        qInfo("Loaded saved channel headings.");
    } else if (LoadChannels(DataFiles::cDefaultChannels)) {
        qInfo("Loaded default channel headings.");
        SaveChannels(DataFiles::cChannels);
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

    document = LoadJson(fallbackPath, ok);
    checked = document.object();
    if (!ok || !ConfigHandler::IsValidConfig(checked))
        qFatal("DataStore: Failed to load fallback config.");

    UpdateConfig(document);
    SaveConfig();
}

void DataStore::UpdateConfig(QJsonDocument document)
{
    if (!document.isObject())
        return;
    m_config = document.object();

    emit ConfigUpdate(GetCellDefinitions(GetActivePage(false)));
    emit MOBPageUpdate(GetShowMOB(), GetMOBDefinitions());
    emit AlarmUpdate(GetShowAlarm());
    qInfo("Configuration Loaded.");
}
