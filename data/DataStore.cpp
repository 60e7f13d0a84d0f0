// The data store object and its configuration document in memory and on disk.

#include "data/DataStore.h"

#include "data/ConfigHandler.h"
#include "data/SafeSave.h"
#include "data/SaveCoalescer.h"
#include "data/SettingsFile.h"

#include <QDebug>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTimer>

DataStore::~DataStore() = default;

// ok stays false when the file is missing, cannot be opened or does not parse. In each case a
// warning is logged and an empty document is returned.
QJsonDocument DataStore::LoadJson(QString path, bool &ok)
{
    ok = false;
    QFile file(path);
    if (!file.exists()) {
        qWarning() << "DataStore: File doesnt exist:" << path;
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "DataStore:Cant Open:" << path;
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    ok = !document.isNull();
    return document;
}

bool DataStore::SaveConfig()
{
    // Writes nothing itself: the request goes to the coalescer, and the result is its answer.
    return m_heldBackSaves->request(DataFiles::cConfig);
}

bool DataStore::writeConfig()
{
    // Our own write must not look like another program replacing the file.
    const bool watched = m_watcher && m_watcher->files().contains(DataFiles::cConfig);
    // The watch is lifted only if it was there, so a store without a watcher, or one not watching
    // this file, writes without touching it.
    if (watched)
        m_watcher->removePath(DataFiles::cConfig);

    const SafeSave::Result result = SafeSave::write(
        DataFiles::cConfig, QJsonDocument(m_config).toJson(QJsonDocument::Indented));

    // The watch is restored even when the write failed, so later changes by other programs are
    // still seen.
    if (watched)
        m_watcher->addPath(DataFiles::cConfig);
    if (result != SafeSave::Result::Ok) {
        qWarning("Datastore: Failed to save config");
        return false;
    }
    return true;
}

QJsonObject DataStore::GetConfig()
{
    return m_config;
}

QString DataStore::GetConfigString()
{
    // An empty document gives an empty string rather than "{}".
    if (m_config.isEmpty())
        return {};
    return QString::fromUtf8(QJsonDocument(m_config).toJson(QJsonDocument::Compact));
}

int DataStore::GetNumberPages()
{
    return ConfigHandler::GetPageCount(m_config);
}
