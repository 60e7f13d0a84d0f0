#pragma once

#include <QMap>
#include <QSettings>
#include <QString>
#include <QVariant>

// The settings file "config.ini". A settings object writes the changes it holds whenever
// it likes (at an update request it posts itself, when another object on the same file is
// made, when it is destroyed), but the file's saves are held back to the window's end
// (SaveCoalescer). So a change is kept here until save() has written it: the object that
// reads the file never holds one, and each save writes through a settings object of its
// own, which it hands the changes to and checks at once. After a refused save, Qt's copy
// of the file that its objects share still holds the changes, and the next save's object
// writes them as it is made: one extra write of the file per refused spell (save()).
class SettingsFile
{
public:
    explicit SettingsFile(const QString &path);

    // A change not saved yet, or the file's value.
    [[nodiscard]] QVariant value(const QString &key, const QVariant &fallback = {}) const;
    void setValue(const QString &key, const QVariant &value);
    // Writes the changes since the last good save into the file, renamed into place; true
    // on success. A failed save keeps them for the next one. The file is not synced to the
    // disk here.
    bool save();

    // Of reading the file.
    [[nodiscard]] QSettings::Status status() const { return m_settings.status(); }
    [[nodiscard]] QString fileName() const { return m_settings.fileName(); }

private:
    QSettings m_settings;
    QMap<QString, QVariant> m_changes;
};
