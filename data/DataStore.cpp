#include "data/DataStore.h"

#include "data/Seams.h"

#include <QFileSystemWatcher>
#include <QSettings>

DataStore::DataStore()
{
    Backend::registerMetaTypes();
    m_uptimeStartMs = Clock::current().monotonicMs();
}

DataStore::~DataStore() = default;
