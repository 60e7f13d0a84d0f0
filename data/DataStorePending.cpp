// Operations of the data store that are not built yet. Each one moves into the file of
// its concern when it is built; this file goes away with the last of them.

#include "data/DataStore.h"

bool DataStore::AddPage() { return false; }
bool DataStore::DeletePage(int) { return false; }
void DataStore::SetActivePage(unsigned char) {}
void DataStore::SetNextActivePage() {}
qint8 DataStore::GetActivePage(bool) { return 0; }

int DataStore::GetCellCount(int) { return 0; }
void DataStore::SetCellCount(int, int, QString) {}
QList<QString> DataStore::sortByAngle(const QList<QString> &) { return {}; }
void DataStore::SetPageLayout(int, QString) {}

void DataStore::SetChannel(int, int, int) {}
void DataStore::SetCellType(int, int, Backend::CellType) {}
void DataStore::SetGraphPeriod(int, int, GraphPeriod) {}
void DataStore::SetBarMax(int, int, double) {}
void DataStore::SetBarMin(int, int, double) {}

void DataStore::RemoveRule(int, int, int, bool) {}
void DataStore::AddRule(int, int, bool) {}
void DataStore::SetRuleCondition(int, int, int, Backend::Condition, bool) {}
void DataStore::SetRuleValue(int, int, int, double, bool) {}
void DataStore::ClearNightMode(int, int) {}
void DataStore::SetColour(int, int, cellColour, QColor, bool, int) {}
void DataStore::SetColourToPreset(int, int, cellColour, colourPreset, bool, int) {}
void DataStore::SetColourPreset(int, int, cellColour, QColor, bool, int) {}

QString DataStore::GetSOMVersion() { return m_hardwareModel; }
void DataStore::SetInstance(unsigned short instance) { m_instance = instance; }
unsigned short DataStore::GetInstance() { return m_instance; }
void DataStore::SetIPAddress(QString address) { m_ipAddress = address; }
QString DataStore::GetIPAddress() { return m_ipAddress; }
unsigned short DataStore::GetOSVersion() { return m_osVersion; }
void DataStore::SetSerialNumber(QString serial) { m_serialNumber = serial; }
QString DataStore::GetSerialNumber() { return m_serialNumber; }
QString DataStore::GetSoftwareVersion() { return softwareVersion; }
void DataStore::UpdateTimestamp(qint64) { emit TimestampUpdate(); }
void DataStore::UpdateTimestampEpoch(qint64 epochMs)
{
    m_timestampEpoch = epochMs;
    emit TimestampEpochUpdate(epochMs);
}
qint64 DataStore::GetTimestampEpoch() { return m_timestampEpoch; }
qint64 DataStore::GetUptime() { return 0; }


void DataStore::DoFactoryReset() {}

void DataStore::SetBearingMode(bool magnetic) { m_bearingMagnetic = magnetic; }
bool DataStore::GetIsBearingMagnetic() { return m_bearingMagnetic; }
void DataStore::SetShowMOB(bool) {}
bool DataStore::GetShowMOB() { return false; }
void DataStore::SetShowAlarm(bool) {}
bool DataStore::GetShowAlarm() { return false; }
void DataStore::SetSoundAlarm(bool) {}
bool DataStore::GetSoundAlarm() { return false; }
void DataStore::SetMenuTheme(bool) {}
bool DataStore::IsMenuThemeDark() { return true; }
void DataStore::SetLightingOverdrive(bool) {}
bool DataStore::IsLightingOverdrive() { return false; }
void DataStore::SetKeypadLock(bool) {}
bool DataStore::IsKeypadLock() { return false; }
void DataStore::SetKeySensitivty(unsigned char) {}
unsigned char DataStore::GetKeySensitivty() { return 4; }
bool DataStore::UseNetworkLighting() { return true; }
void DataStore::SetNetworkLighting(bool) {}
void DataStore::SetLightingLevel(unsigned char level, QString) { m_lightingLevel = level; }
void DataStore::SetNextLightingLevel() {}
unsigned char DataStore::GetLightingLevel() { return m_lightingLevel; }
void DataStore::SetLightingPercent(int, int) {}
int DataStore::GetLightingPercent(int) { return 100; }
unsigned char DataStore::GetButtonLightingLevel(int) { return 5; }
void DataStore::SetButtonLightingLevel(int, unsigned char) {}
ButtonLighting DataStore::GetButtonLightingColour(int) { return BUTTON_WHITE; }
void DataStore::SetButtonLightingColour(ButtonLighting) {}
void DataStore::SetButtonLightingColour(int, ButtonLighting) {}
unsigned char DataStore::GetNightModeLevel() { return 0; }
void DataStore::SetNightModeLevel(unsigned char) {}
void DataStore::SetFastnetOriginMap(const QString &) {}
QString DataStore::GetFastnetOriginMap() { return {}; }

Qt::ScreenOrientation DataStore::GetOrientation() { return Qt::LandscapeOrientation; }
void DataStore::SetOrientation(Qt::ScreenOrientation) {}

bool DataStore::IsNightModeActive() { return m_nightModeActive; }
bool DataStore::IsScreensaverActive() { return m_screensaverActive; }
bool DataStore::IsScreensaverInPowerSaveMode() { return m_powerSaveMode; }
void DataStore::SetScreensaverMode(bool powerSave) { m_powerSaveMode = powerSave; }

bool DataStore::IsContextSwitchingEnabled() const { return false; }
void DataStore::SetContextSwitchingEnabled(bool) {}
bool DataStore::IsContextSwitchingPreStartEnabled() const { return false; }
void DataStore::SetContextSwitchingPreStartEnabled(bool) {}
int DataStore::GetContextSwitchingTimerChannel() const { return 117; }
int DataStore::GetContextSwitchingTimeToDisplayTimer() const { return 5; }
void DataStore::SetContextSwitchingTimeToDisplayTimer(int) {}
int DataStore::GetSwitchingVariableChannel() const { return 89; }
void DataStore::SetSwitchingVariableChannel(int) {}
double DataStore::GetContextSwitchingMinLimit() const { return 60.0; }
void DataStore::SetContextSwitchingMinLimit(double) {}
double DataStore::GetContextSwitchingMaxLimit() const { return 135.0; }
void DataStore::SetContextSwitchingMaxLimit(double) {}
qint64 DataStore::GetContextSwitchingTransition0To1() const { return 1000; }
void DataStore::SetContextSwitchingTransition0To1(long long) {}
qint64 DataStore::GetContextSwitchingTransition1To0() const { return 1000; }
void DataStore::SetContextSwitchingTransition1To0(long long) {}
qint64 DataStore::GetContextSwitchingTransition1To2() const { return 1000; }
void DataStore::SetContextSwitchingTransition1To2(long long) {}
qint64 DataStore::GetContextSwitchingTransition2To1() const { return 1000; }
void DataStore::SetContextSwitchingTransition2To1(long long) {}

QString DataStore::getPICBootVersion() { return m_picBootVersion; }
QString DataStore::getPICMainVersion() { return m_picMainVersion; }

bool DataStore::LoadINI() { return true; }
bool DataStore::LoadHardwareVersion() { return false; }

void DataStore::reloadSplash() {}
void DataStore::toggleSplash(bool active) { m_screensaverActive = active; }
void DataStore::setPICBootVersion(QString version) { m_picBootVersion = version; }
void DataStore::setPICMainVersion(QString version) { m_picMainVersion = version; }
void DataStore::OnFileChanged(QString) {}
