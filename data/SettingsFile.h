#pragma once

#include <QMap>
#include <QSettings>
#include <QString>
#include <QVariant>

// The settings file "config.ini", through the program's one settings object. A settings
// object writes the changes it holds whenever it likes (at an update request it posts
// itself, when another object on the same file is made, when it is destroyed), but the
// file's saves are held back to the window's end (SaveCoalescer). So a change is kept
// here, and reaches the settings object only in save(), which writes it at once.
class SettingsFile
{
public:
    explicit SettingsFile(const QString &path);

    // A change not saved yet, or the file's value.
    [[nodiscard]] QVariant value(const QString &key, const QVariant &fallback = {}) const;
    void setValue(const QString &key, const QVariant &value);
    // Writes the changes since the last save into the file, renamed into place; true on
    // success. The file is not synced to the disk here.
    bool save();

    // Of the last read or write.
    [[nodiscard]] QSettings::Status status() const { return m_settings.status(); }
    [[nodiscard]] QString fileName() const { return m_settings.fileName(); }

private:
    QSettings m_settings;
    QMap<QString, QVariant> m_changes;
};
