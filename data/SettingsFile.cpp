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
    // A settings object keeps the first error it meets for good, so a save writes through
    // an object of its own, whose status is this save's result alone. The changes are let
    // go only once they are in the file. What a refused write leaves in Qt's shared copy
    // of the file is no more than they hold: making the next save's object writes it
    // (the extra write the header names), and that save writes it with them.
    QSettings writer(m_settings.fileName(), QSettings::IniFormat);
    for (auto change = m_changes.cbegin(); change != m_changes.cend(); ++change)
        writer.setValue(change.key(), change.value());
    writer.sync();
    if (writer.status() != QSettings::NoError)
        return false;
    m_changes.clear();
    return true;
}
