#pragma once

// The application state machine with every object it watches: a real store in a
// sandbox, the back end, the protocol handler and sensors whose signals the test emits,
// and recording stand-ins for the keypad reader, the menu controller, the Fastnet
// command sender and the alarm output. Its timers run on a fake clock. Everything the
// machine makes the others do lands, in order, in one timeline.

#include "app/Backend.h"
#include "app/ButtonReader.h"
#include "app/GPIOWriter.h"
#include "app/QMLStateMachine.h"
#include "app/Statistics.h"
#include "menu/MenuHandler.h"
#include "network/FastnetCompiler.h"
#include "network/ProtocolHandler.h"
#include "tests/support/FakeTimers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingSender.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StandIns.h"
#include "tests/support/StoreSandbox.h"

#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

using Timeline = QStringList;

// Records every slot the machine calls; a reaction, by slot name, stands in for what
// the real menu would answer (a signal emitted from inside the call).
class RecordingMenu final : public MenuHandler
{
    Q_OBJECT

public:
    RecordingMenu(Backend *backend, DataStore *store, Timeline *timeline);

    void enterMenu() override { record("enterMenu"); }
    void enterCellEditMenu() override;
    void enterSubMenu() override { record("enterSubMenu"); }
    void backMenu() override { record("backMenu"); }
    void openOption() override { record("openOption"); }
    void openDigit() override { record("openDigit"); }
    void closeDropDown() override { record("closeDropDown"); }
    void saveSetting() override { record("saveSetting"); }
    void incrementMenuIndex() override { record("incrementMenuIndex"); }
    void decrementMenuIndex() override { record("decrementMenuIndex"); }

    QMap<QString, std::function<void()>> reactions;

private:
    void record(const QString &slot);

    Timeline *m_timeline;
};

class RecordingFastnet final : public FastnetCompiler
{
    Q_OBJECT

public:
    RecordingFastnet(MulticastSender *sender, Timeline *timeline);

    void TriggerMOB() override { m_timeline->append("fastnet TriggerMOB"); }
    void SilenceMOB() override { m_timeline->append("fastnet SilenceMOB"); }
    void ClearMOB() override { m_timeline->append("fastnet ClearMOB"); }
    void SilenceAlarm(unsigned char channel) override;
    void sendLighting(unsigned char level) override;
    void requestTimer() override { m_timeline->append("fastnet requestTimer"); }
    void SendTimerValue(unsigned short time) override;
    void StartTimer() override { m_timeline->append("fastnet StartTimer"); }
    void StopTimer() override { m_timeline->append("fastnet StopTimer"); }
    void SyncTimer() override { m_timeline->append("fastnet SyncTimer"); }
    void FreezeTimer() override { m_timeline->append("fastnet FreezeTimer"); }
    void RemoteDisplayStart(fastnet_node_t to, unsigned char page) override;
    void RemoteDisplaySet(fastnet_node_t to, unsigned char index, unsigned short origin,
                          unsigned char channel, QString label) override;
    void RemoteDisplayEnd(fastnet_node_t to) override;

private:
    Timeline *m_timeline;
};

class RecordingKeypad final : public ButtonReader
{
    Q_OBJECT

public:
    RecordingKeypad(DataStore *store, Timeline *timeline);

    void enableTestMode() override { m_timeline->append("keypad test mode on"); }
    void disableTestMode() override { m_timeline->append("keypad test mode off"); }

private:
    Timeline *m_timeline;
};

class RecordingAlarmOutput final : public GPIOWriter
{
    Q_OBJECT

public:
    explicit RecordingAlarmOutput(Timeline *timeline);

    void setHigh() override { m_timeline->append("alarm output high"); }
    void setLow() override { m_timeline->append("alarm output low"); }

private:
    Timeline *m_timeline;
};

// The one signal of the web interface that the machine follows.
class FakeWebRequests final : public QObject
{
    Q_OBJECT

signals:
    void WRH_ToggleTest(bool on);
};

// The objects the application state machine joins, made as start-up makes them and kept
// off the machine: a store in a sandbox, the stand-ins of the board's inputs below its
// home (tools/device_inputs.txt: no GPIO chips, no I2C bus), a recording keypad, sender,
// Fastnet link and alarm output, all writing into one timeline. Members are destroyed
// in reverse order, the store last.
class MachineParts
{
public:
    // config: the store's "config.json".
    explicit MachineParts(const QJsonObject &config);
    MachineParts(const MachineParts &) = delete;
    MachineParts &operator=(const MachineParts &) = delete;

    Timeline timeline;
    LogCapture log;
    StoreSandbox sandbox;
    StandIns::Scoped standIns;
    FakeTimers timers;
    std::unique_ptr<DataStore> store;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<RecordingSender> sender;
    std::unique_ptr<ProtocolHandler> protocol;
    std::unique_ptr<Statistics> statistics;
    std::unique_ptr<RecordingKeypad> keys;
    std::unique_ptr<RecordingFastnet> fastnet;
    std::unique_ptr<RecordingAlarmOutput> alarmOutput;
};

class StateMachineRig : public MachineParts
{
public:
    // config: the store's "config.json"; withWeb: whether a web interface exists.
    explicit StateMachineRig(const QJsonObject &config, bool withWeb = true);
    ~StateMachineRig();
    StateMachineRig(const StateMachineRig &) = delete;
    StateMachineRig &operator=(const StateMachineRig &) = delete;

    // Pages of the given cell counts, each cell showing a channel of its own, and a
    // man-overboard page of one cell.
    [[nodiscard]] static QJsonObject pagesOf(const QList<int> &cellCounts);

    // A new machine over the same objects, as start-up would build it now.
    void rebuildMachine();
    // Starts the machine and lets it enter its initial states; the timeline starts empty.
    bool start();

    [[nodiscard]] Backend::State state() const;
    [[nodiscard]] QString stateName() const;
    [[nodiscard]] int cellIndex() const;
    [[nodiscard]] bool flag(const char *property) const;
    [[nodiscard]] int activePage() const;

    // Moves the fake clocks on: the machine's timers and the store's wall clock.
    void advance(qint64 ms);

    // Runs a script of steps separated by blanks:
    //   P U D M      page, up, down and menu key;  L  lighting key released
    //   X            the keypad's "leave" (lighting key held)
    //   +N           N ms pass
    //   N=V          channel N receives the value V through the store
    //   menu.S       the menu controller emits its signal S (no arguments)
    //   test+ test-  the menu's test-page choice: toggleTestPage(true / false)
    //   web+ web-    the web interface's test-page switch
    //   alarm:N      an alarm of channel N from the network;  silent  its silence
    //   mob clear    man overboard raised and cleared on the network
    //   c1+ c1- c2+ c2-   contact closures 1 and 2 closed and opened
    //   humidity temperature voltage   a sensor warning
    void run(const QString &script);
    void step(const QString &token);

    std::unique_ptr<RecordingMenu> menu;
    std::unique_ptr<FakeWebRequests> web;
    std::unique_ptr<QMLStateMachine> machine;
};
