#pragma once

// A data store whose channel records are the real ones, but whose file-writing and
// device-setting operations only record their calls. Settings it is asked for come from
// public members, and the Fastnet origin map text is kept as given.

#include "data/DataStore.h"

#include <QList>
#include <QPair>
#include <QStringList>

class RecordingDataStore : public DataStore
{
    Q_OBJECT

public:
    bool SaveChannels(QString path) override;
    void SetGroupTitle(int group, QString name) override;
    QString GetGroupTitle(int group) override;
    void AddChannelToGroup(int group, int channel) override;

    void SetBearingMode(bool magnetic) override;
    bool GetIsBearingMagnetic() override { return bearingMagnetic; }
    bool UseNetworkLighting() override { return networkLighting; }
    void SetLightingLevel(unsigned char level, QString source) override;
    void DoFactoryReset() override { ++factoryResets; }

    void SetFastnetOriginMap(const QString &map) override;
    QString GetFastnetOriginMap() override { return originMap; }

    QStringList savedChannelFiles;
    QMap<int, QString> groupTitles;
    QList<QPair<int, int>> groupAdditions; // group, channel
    QList<bool> bearingModeCalls;
    bool bearingMagnetic = true;
    bool networkLighting = true;
    QList<QPair<int, QString>> lightingCalls; // level, source
    int factoryResets = 0;
    QString originMap;
    QStringList originMapWrites;

    // Keypad: lock, screensaver and orientation.
    bool IsKeypadLock() override { return keypadLock; }
    void SetKeypadLock(bool lock) override;
    bool IsScreensaverActive() override { return screensaverActive; }
    void toggleSplash(bool active) override;
    Qt::ScreenOrientation GetOrientation() override { return orientation; }

    bool keypadLock = false;
    QList<bool> keypadLockWrites;
    bool screensaverActive = false;
    QList<bool> splashToggles;
    Qt::ScreenOrientation orientation = Qt::LandscapeOrientation;
};
