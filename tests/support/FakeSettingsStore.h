#pragma once

#include "data/DataStore.h"

#include <QList>

// A data store whose device settings are plain fields: keypad lock, screensaver and
// orientation, with a record of what the code under test wrote. Construct it inside a
// TempHome.
class FakeSettingsStore : public DataStore
{
public:
    bool IsKeypadLock() override { return keypadLock; }
    void SetKeypadLock(bool lock) override
    {
        keypadLock = lock;
        keypadLockWrites << lock;
    }
    bool IsScreensaverActive() override { return screensaverActive; }
    void toggleSplash(bool active) override
    {
        screensaverActive = active;
        splashToggles << active;
    }
    Qt::ScreenOrientation GetOrientation() override { return orientation; }

    bool keypadLock = false;
    bool screensaverActive = false;
    Qt::ScreenOrientation orientation = Qt::LandscapeOrientation;
    QList<bool> keypadLockWrites;
    QList<bool> splashToggles;
};
