#pragma once

#include "app/Backend.h"
#include "data/SettingsKeys.h"
#include "data/SharedTables.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <memory>
#include <optional>

class QFileSystemWatcher;
class QTimer;
class SaveCoalescer;
class SettingsFile;

// The record of one channel.
struct ChannelConfig
{
    unsigned char format = 0;
    unsigned char node = 0;
    qint64 timestamp = 0; // ms since the Unix epoch when the value was stored
    // When the value was stored on the monotonic clock, by which its age is measured:
    // the wall clock is set from the network and steps. Empty: no value yet.
    std::optional<qint64> storedMonotonicMs;
    double data = 0;
    QString title; // raw: "%" stands for the degree sign, "@" for a percent sign
    QString text = kNoValueText;
};

// The record of one channel group.
struct ChannelGroup
{
    QString name = QStringLiteral("Unnamed");
    int id = 0;
    QList<int> channels;
};

inline const QString defaultSerialNumber = QStringLiteral("PNZ4471K209");
inline const QString softwareVersion = QStringLiteral("1.22");

// The one object that holds the display's state: channel values and titles, groups,
// the page configuration, the settings and the device facts. Every operation is
// virtual so that other subsystems and their tests can stand in for it.
class DataStore : public QObject
{
    Q_OBJECT

public:
    DataStore();
    ~DataStore() override;

    // Titles file and groups.
    virtual bool LoadChannels(QString path);
    virtual bool SaveChannels(QString path);
    virtual ChannelGroup &GetGroupConfig(int group);
    virtual void SetGroupTitle(int group, QString name);
    virtual QString GetGroupTitle(int group);
    virtual void AddChannelToGroup(int group, int channel);
    virtual void RemoveChannelFromGroup(int group, int channel);
    virtual int GetGroup(int channel);
    virtual QList<int> GetGroupKeys();

    // Channel records and titles.
    virtual ChannelConfig &GetChannelConfig(int channel);
    virtual unsigned char GetChannelFormat(int channel);
    virtual unsigned char GetChannelNode(int channel);
    virtual void SetChannelTitle(int channel, QString title);
    virtual QString GetChannelTitle(int channel, bool shortForm);
    virtual void SetChannelData(int channel, double value, QString text, unsigned char format,
                                unsigned char node);
    virtual double GetChannelData(int channel);
    virtual QString GetChannelText(int channel);
    virtual qint64 GetChannelTimestamp(int channel);
    virtual bool HasChannelDataAged(int channel);

    virtual int GetNumberPages();

    // Pages.
    virtual bool AddPage();
    virtual bool DeletePage(int page);
    virtual void SetActivePage(unsigned char page);
    virtual void SetNextActivePage();
    // The page before the shown one; the first page steps back to the last.
    virtual void SetPreviousActivePage();
    virtual qint8 GetActivePage(bool mob);

    // Layouts.
    virtual int GetCellCount(int page);
    virtual void SetCellCount(int page, int count, QString layout);
    virtual QList<QString> sortByAngle(const QList<QString> &rectangles);
    virtual void SetPageLayout(int page, QString layout);

    // Cells.
    virtual QList<Backend::Cell> GetCellDefinitions(int page);
    virtual QList<Backend::Cell> GetMOBDefinitions();
    virtual void SetChannel(int page, int cell, int channel);
    virtual int GetChannel(int page, int cell);
    virtual Backend::CellType GetCellType(int page, int cell);
    virtual void SetCellType(int page, int cell, Backend::CellType type);
    virtual GraphPeriod GetGraphPeriod(int page, int cell);
    virtual void SetGraphPeriod(int page, int cell, GraphPeriod period);
    virtual double GetBarMax(int page, int cell);
    virtual double GetBarMin(int page, int cell);
    virtual void SetBarMax(int page, int cell, double value);
    virtual void SetBarMin(int page, int cell, double value);
    virtual QList<Backend::Rule> GetRules(int page, int cell, bool night);

    // Colours and rules.
    virtual void RemoveRule(int page, int cell, int rule, bool night);
    virtual void AddRule(int page, int cell, bool night);
    virtual void SetRuleCondition(int page, int cell, int rule, Backend::Condition condition,
                                  bool night);
    virtual void SetRuleValue(int page, int cell, int rule, double value, bool night);
    virtual void ClearNightMode(int page, int cell);
    virtual void SetColour(int page, int cell, cellColour kind, QColor colour, bool night,
                           int rule);
    virtual QString GetColourName(int page, int cell, cellColour kind, bool night, int rule);
    virtual QColor GetColour(int page, int cell, cellColour kind, bool night, int rule);
    virtual void SetColourToPreset(int page, int cell, cellColour kind, colourPreset preset,
                                   bool night, int rule);
    virtual void SetColourPreset(int page, int cell, cellColour kind, QColor colour, bool night,
                                 int rule);
    virtual QColor GetColourPreset(colourPreset preset);

    // Device identity and clock.
    virtual QString GetSOMVersion();
    virtual void SetInstance(unsigned short instance);
    virtual unsigned short GetInstance();
    virtual void SetIPAddress(QString address);
    virtual QString GetIPAddress();
    virtual unsigned short GetOSVersion();
    virtual void SetSerialNumber(QString serial);
    virtual QString GetSerialNumber();
    virtual QString GetSoftwareVersion();
    virtual void UpdateTimestamp(qint64 timestamp);
    virtual void UpdateTimestampEpoch(qint64 epochMs);
    // The last network time received (ms since 1970 UTC), 0 while none has arrived.
    virtual qint64 GetTimestampEpoch();
    // The network time now: the last one received plus the time since it arrived, on the
    // monotonic clock, so that it keeps running when the network stops sending it (the
    // wall clock may be unset or stepped); 0 while none has arrived.
    virtual qint64 GetTimestampEpochNow();
    virtual qint64 GetUptime();

    // The configuration document.
    virtual bool SaveConfig();
    virtual QJsonObject GetConfig();
    virtual QString GetConfigString();

    // Start-up, reload and reset.
    virtual void UpdateConfig(QJsonDocument document);
    // Restores the built-in files and ends the program, once in the store's life however
    // often and from wherever it is asked: the first reset answers every later request.
    virtual void DoFactoryReset();
    [[nodiscard]] virtual bool FactoryResetDone() const { return m_factoryResetDone; }

    // Device settings.
    virtual void SetBearingMode(bool magnetic);
    virtual bool GetIsBearingMagnetic();
    virtual void SetShowMOB(bool show);
    virtual bool GetShowMOB();
    virtual void SetShowAlarm(bool show);
    virtual bool GetShowAlarm();
    virtual void SetSoundAlarm(bool sound);
    virtual bool GetSoundAlarm();
    virtual void SetMenuTheme(bool dark);
    virtual bool IsMenuThemeDark();
    virtual void SetLightingOverdrive(bool overdrive);
    virtual bool IsLightingOverdrive();
    virtual void SetKeypadLock(bool lock);
    virtual bool IsKeypadLock();
    virtual void SetKeySensitivty(unsigned char sensitivity);
    virtual unsigned char GetKeySensitivty();
    virtual bool UseNetworkLighting();
    virtual void SetNetworkLighting(bool on);
    virtual void SetLightingLevel(unsigned char level, QString source);
    virtual void SetNextLightingLevel();
    virtual unsigned char GetLightingLevel();
    virtual void SetLightingPercent(int level, int percent);
    virtual int GetLightingPercent(int level);
    virtual unsigned char GetButtonLightingLevel(int level);
    virtual void SetButtonLightingLevel(int level, unsigned char buttonLevel);
    virtual ButtonLighting GetButtonLightingColour(int level);
    virtual void SetButtonLightingColour(ButtonLighting colour);
    virtual void SetButtonLightingColour(int level, ButtonLighting colour);
    virtual unsigned char GetNightModeLevel();
    virtual void SetNightModeLevel(unsigned char level);
    virtual void SetFastnetOriginMap(const QString &map);
    virtual QString GetFastnetOriginMap();
    // The installation's "Download Server" as written in "config.ini" ("": none).
    virtual QString GetDownloadServer();

    // Orientation.
    virtual Qt::ScreenOrientation GetOrientation();
    virtual void SetOrientation(Qt::ScreenOrientation orientation);

    // Night mode and screensaver.
    virtual bool IsNightModeActive();
    virtual bool IsScreensaverActive();
    virtual bool IsScreensaverInPowerSaveMode();
    virtual void SetScreensaverMode(bool powerSave);

    // Automatic page switching.
    virtual bool IsContextSwitchingEnabled() const;
    virtual void SetContextSwitchingEnabled(bool enabled);
    virtual bool IsContextSwitchingPreStartEnabled() const;
    virtual void SetContextSwitchingPreStartEnabled(bool enabled);
    virtual int GetContextSwitchingTimerChannel() const;
    virtual int GetContextSwitchingTimeToDisplayTimer() const;
    virtual void SetContextSwitchingTimeToDisplayTimer(int minutes);
    virtual int GetSwitchingVariableChannel() const;
    virtual void SetSwitchingVariableChannel(int channel);
    virtual double GetContextSwitchingMinLimit() const;
    virtual void SetContextSwitchingMinLimit(double limit);
    virtual double GetContextSwitchingMaxLimit() const;
    virtual void SetContextSwitchingMaxLimit(double limit);
    virtual qint64 GetContextSwitchingTransition0To1() const;
    virtual void SetContextSwitchingTransition0To1(long long ms);
    virtual qint64 GetContextSwitchingTransition1To0() const;
    virtual void SetContextSwitchingTransition1To0(long long ms);
    virtual qint64 GetContextSwitchingTransition1To2() const;
    virtual void SetContextSwitchingTransition1To2(long long ms);
    virtual qint64 GetContextSwitchingTransition2To1() const;
    virtual void SetContextSwitchingTransition2To1(long long ms);

    // Microcontroller versions.
    virtual QString getPICBootVersion();
    virtual QString getPICMainVersion();

    QJsonDocument LoadJson(QString path, bool &ok);
    void LoadConfig(QString path, QString fallbackPath);
    // True while a toggle of the screensaver that came from the network is announced.
    [[nodiscard]] bool IsSplashToggleFromNetwork() const { return m_splashToggleFromNetwork; }
    bool LoadINI();
    bool LoadHardwareVersion();

public slots:
    virtual void reloadSplash();
    virtual void toggleSplash(bool active);
    // A toggle another display sent: shown here, but not sent on again, or two toggles
    // in flight would bounce between the displays (or off this one's own loopback) forever.
    void toggleSplashFromNetwork(bool active);
    virtual void setPICBootVersion(QString version);
    virtual void setPICMainVersion(QString version);
    void OnFileChanged(QString path);

signals:
    void SplashUpdate(QString colour, QString imageDir);
    void splashToggled(bool active);
    void powerSaveToggled(bool active);
    void TimestampUpdate();
    void TimestampEpochUpdate(qint64 epoch);
    void ConfigUpdate(QList<Backend::Cell> cells);
    void PageChange(int page);
    void MOBPageUpdate(bool showMOB, QList<Backend::Cell> cells);
    void AlarmUpdate(bool showAlarm);
    void MenuTheme(bool dark);
    void LightingOverdrive(bool overdrive);
    void OrientationUpdate(Qt::ScreenOrientation orientation);
    void LightingUpdate(int percent, QString source);
    void ButtonLightingUpdate(unsigned char level, ButtonLighting colour);
    void LightingUpdateForNetwork(unsigned char level);
    void DataUpdate(Backend::CellData data);
    void TitleUpdate(int channel, QString heading);
    void GroupUpdate(int group);
    void resetPIC();
    void KeySensitivty(unsigned char sens);

private:
    // A channel record to answer a getter from. Channels -1..256 get a record of their
    // own on first access; any other number is answered from a fresh default record
    // unless a setter created one, so that outside input cannot grow the map.
    [[nodiscard]] ChannelConfig recordForReading(int channel);
    // Groups named "Unnamed" without channels count as absent.
    void dropEmptyUnnamedGroups();
    // Fills each cell's title, text and (withNumber) value from its first channel.
    [[nodiscard]] QList<Backend::Cell> withLiveValues(QList<Backend::Cell> cells, bool withNumber);
    // The last steps of every cell edit: save, then announce the MOB page (page -1) or
    // the cells of shownPage.
    void announceEdit(int page, int shownPage);
    // Announces the cells of one page as they are shown now.
    void announcePage(int page, QList<Backend::Cell> day, QList<Backend::Cell> night);
    // A change of "config.ini", saved as commitSettings() says.
    void writeSetting(const QString &key, const QVariant &value);
    // Saves "config.ini" now or, within a second of the last save, at the end of that
    // second (the held-back saves below).
    void commitSettings();
    // Write one file now and sync it, its folder and the disk; true on success.
    bool writeConfig();
    bool writeSettings();
    bool writeChannels(const QString &path);
    // Keeps a start-up document that cannot be used as "<name>.rejected" before the
    // built-in one takes its place.
    static void keepRejected(const QString &path);
    [[nodiscard]] bool readSetting(const QString &key, bool fallback) const;
    // Adopts a "config.json" changed at run time; false (and the document kept) when
    // it cannot be read or is not valid.
    bool adoptChangedConfig(const QString &path);
    // Writes the document in memory back when "config.json" is still broken.
    void restoreBrokenConfig();
    // "Display orientation Landscape.": why the program ends for another orientation.
    [[nodiscard]] static QString orientationReason(Qt::ScreenOrientation orientation);

    std::unique_ptr<QFileSystemWatcher> m_watcher;
    // Gives a program writing "config.json" in place time to finish before a broken
    // file is overwritten with the configuration in use.
    std::unique_ptr<QTimer> m_configRestore;
    QJsonObject m_config;

    QMap<int, ChannelConfig> m_channels;
    QRecursiveMutex m_channelLock;

    QMap<int, ChannelGroup> m_groups;
    QRecursiveMutex m_groupLock;

    std::unique_ptr<SettingsFile> m_settings;

    QString m_hardwareModel;
    unsigned short m_instance = 0;
    QString m_ipAddress = QStringLiteral("172.16.39.1");
    unsigned short m_osVersion = 0;
    QString m_serialNumber = defaultSerialNumber;
    QString m_picBootVersion;
    QString m_picMainVersion;
    qint64 m_timestampEpoch = 0;
    std::optional<qint64> m_timestampEpochArrivedMs; // monotonic
    qint64 m_uptimeStartMs = 0;

    unsigned char m_activePage = 0;
    unsigned char m_lightingLevel = 0;
    bool m_bearingMagnetic = true;
    bool m_nightModeActive = false;
    bool m_screensaverActive = false;
    bool m_powerSaveMode = false;
    bool m_splashToggleFromNetwork = false;
    bool m_factoryResetDone = false;

    // The saves of "config.json", "config.ini" and "headings.json", held back together
    // while they come in bursts. Last, so that it goes first and writes what is pending
    // while the rest of the store still stands.
    std::unique_ptr<SaveCoalescer> m_heldBackSaves;
};
