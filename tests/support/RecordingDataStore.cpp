/*
 * Overrides that record each call in public members for the test to read, and write no file and
 * touch no device; a setter with a matching getter also updates the value that getter answers.
 */
#include "tests/support/RecordingDataStore.h"

bool RecordingDataStore::SaveChannels(QString path)
{
    savedChannelFiles << path;
    return true;
}

void RecordingDataStore::SetGroupTitle(int group, QString name)
{
    groupTitles.insert(group, name);
}

QString RecordingDataStore::GetGroupTitle(int group)
{
    // A group that was never titled answers an empty string, and a later title replaces an earlier
    // one.
    return groupTitles.value(group);
}

void RecordingDataStore::AddChannelToGroup(int group, int channel)
{
    groupAdditions.append({ group, channel });
}

void RecordingDataStore::SetBearingMode(bool magnetic)
{
    bearingModeCalls << magnetic;
    bearingMagnetic = magnetic;
}

void RecordingDataStore::SetLightingLevel(unsigned char level, QString source)
{
    lightingCalls.append({ int(level), source });
}

void RecordingDataStore::SetFastnetOriginMap(const QString &map)
{
    originMapWrites << map;
    originMap = map;
}

void RecordingDataStore::SetKeypadLock(bool lock)
{
    keypadLockWrites << lock;
    keypadLock = lock;
}

void RecordingDataStore::toggleSplash(bool active)
{
    splashToggles << active;
    screensaverActive = active;
}
