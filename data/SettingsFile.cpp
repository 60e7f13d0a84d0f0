#include "data/SettingsFile.h"

SettingsFile::SettingsFile(const QString &path)
    : m_settings(path, QSettings::IniFormat)
{
}

QVariant SettingsFile::value(const QString &key, const QVariant &fallback) const
{
    const auto change = m_changes.constFind(key);
    return change != m_changes.cend() ? *change : m_settings.value(key, fallback);
}

void SettingsFile::setValue(const QString &key, const QVariant &value)
{
    m_changes.insert(key, value);
}

bool SettingsFile::save()
{
    for (auto change = m_changes.cbegin(); change != m_changes.cend(); ++change)
        m_settings.setValue(change.key(), change.value());
    m_changes.clear();
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}
