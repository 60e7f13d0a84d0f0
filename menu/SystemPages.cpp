/*
 * Builds the system menu pages: man overboard, race timer, event logs, statistics, device
 * information with a hidden service page, resets, and network statistics. Each page function fills
 * its file-level row lists on its first call, guarded by an isEmpty check. Later calls wrap the
 * same lists in a new page through makePage, so rows and their lambdas are created once. Data rows
 * compute their text at display time through dataRow getters. Action rows emit MenuHandler signals
 * or call DataStore. TimerValue is shared by the timer page's numeric row and RecieveTimer, and
 * both overwrite it.
 */
#include "menu/SystemPages.h"

#include "app/Backend.h"
#include "app/Statistics.h"
#include "data/DataStore.h"
#include "data/Seams.h"
#include "data/SharedTables.h"
#include "menu/AddressChange.h"
#include "menu/DevicePages.h"
#include "menu/MenuHandler.h"
#include "menu/MenuRowBuilders.h"
#include "menu/NetworkRates.h"
#include "menu/RemoteDisplays.h"

#include <memory>

// Starts at 5 and is overwritten by RecieveTimer and by the Start Value row.
int TimerValue = 5;

namespace MenuInterface {
void RecieveTimer(unsigned short time)
{
    // Stores the reported value unclamped; an unsigned short always fits in int, and any clamping
    // happens only when the row reads it.
    TimerValue = time;
}
} // namespace MenuInterface

namespace {

using MenuRowBuilders::actionRow;
using MenuRowBuilders::dataRow;
using MenuRowBuilders::onOffRow;

// Channel whose text the timer page's Race Timer data row shows.
constexpr int kRaceTimerChannel = 117;

using Action = std::function<void(DataStore *, Backend *, MenuHandler *)>;

// The sensor rows read through a Statistics of their own, so that their readings never
// drive the warning states of the application's instance.
template<typename Getter> auto freshReading(Getter getter)
{
    // A Statistics with a null argument is built and dropped on every call, so no reading outlives
    // the row refresh that asked for it.
    Statistics statistics(nullptr);
    return (statistics.*getter)();
}

// A sensor row's text from a fresh reading; a sensor that could not be read shows what a
// cell shows for a missing value, not the stand-in number a failed read gives.
template<typename Getter, typename Format> QString sensorText(Getter getter, Format format)
{
    Statistics statistics(nullptr);
    const auto value = (statistics.*getter)();
    // lastReadFailed is asked of the same instance that made the read, which is why the getter
    // runs here and not through freshReading; format only ever sees values from successful reads.
    return statistics.lastReadFailed() ? kNoValueText : format(value);
}

QString wholeDegrees(double celsius)
{
    // Zero decimals round the reading, so 21.6 shows as "22°C".
    return QStringLiteral("%1°C").arg(celsius, 0, 'f', 0);
}

// Man overboard: log, tell the bus, close the menu.
Action mobAction(const char *logLine, void (MenuHandler::*signal)())
{
    // The event signal goes out before cancelTransition and exitMenu, so the bus hears of it while
    // the menu is still open; only the logLine pointer is captured, so it must outlive the lambda,
    // as the string literals passed here do.
    return [logLine, signal](DataStore *, Backend *, MenuHandler *menu) {
        qWarning("%s", logLine);
        emit(menu->*signal)();
        emit menu->cancelTransition();
        emit menu->exitMenu();
    };
}

Action timerAction(void (MenuHandler::*signal)())
{
    // Unlike mobAction it does not emit exitMenu, so the user stays on the timer page after Start,
    // Stop, Sync or Freeze.
    return [signal](DataStore *, Backend *, MenuHandler *menu) {
        emit(menu->*signal)();
        emit menu->cancelTransition();
    };
}

// These lists stay filled for the program's life; each page function fills its lists only while
// they are empty, and the page fields hold their addresses.
MenuRows MOBEntries;
MenuRows TimerEntries;
MenuDataRows TimerDataEntries;
MenuDataRows StatisticEntries;
MenuDataRows AboutEntries;
MenuRows HiddenEntries;
MenuRows HiddenPageEntries;
MenuRows ResetEntries;
MenuRows FactoryResetEntries;
MenuRows NetworkEntries;
MenuDataRows NetworkDataEntries;

QSharedPointer<MenuPageDataItem> ipAddressRow()
{
    // A function-local static, so the About Device and Network Statistics pages share one row
    // object, built on the first call.
    static const auto row
        = dataRow(QStringLiteral("IP Address"),
                  [](DataStore *store, MenuHandler *, Backend *) { return store->GetIPAddress(); });
    return row;
}

// The two lighting rows of the service page are the lighting pages' own rows.
MenuRows hiddenLightingRows()
{
    return { DevicePages::lightingOverdriveRow(), DevicePages::sensitivityRow() };
}

} // namespace

namespace SystemPages {

QString upTimeText(qint64 milliseconds)
{
    // Example: 90061000 ms gives s = 90061, that is 1 day with 3661 s left, shown as "1 days
    // 01:01:01"; hours, minutes and seconds are zero-padded to two digits, days are not.
    const qint32 s = qint32(milliseconds / 1000);
    return QStringLiteral("%1 days %2:%3:%4")
        .arg(s / 86400)
        .arg((s % 86400) / 3600, 2, 10, QLatin1Char('0'))
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString runtimeText(qint64 minutes)
{
    // Example: 1501 minutes is 1 day and 61 minutes, shown as "1 days 01:01".
    return QStringLiteral("%1 days %2:%3")
        .arg(minutes / 1440)
        .arg((minutes % 1440) / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString osVersionText(unsigned short version)
{
    // The version's hex digits are split after the first one: 0x123 becomes "123" and then "1.23".
    QString text = QString::number(version, 16);
    text.insert(1, QLatin1Char('.'));
    return text;
}

MenuPagePtr manOverboard()
{
    if (MOBEntries.isEmpty()) {
        // The three actions differ only in log line and signal; the fourth row is a setting read
        // from and written to the store and leaves the menu open.
        MOBEntries << actionRow(QStringLiteral("MOB - Trigger"), QString(),
                                mobAction("Triggered MOB from display", &MenuHandler::TriggerMOB))
                   << actionRow(QStringLiteral("Silence"), QString(),
                                mobAction("Silenced MOB from display", &MenuHandler::SilenceMOB))
                   << actionRow(QStringLiteral("Clear"), QString(),
                                mobAction("Cleared MOB from display", &MenuHandler::ClearMOB))
                   << onOffRow(
                          QStringLiteral("Show MOB Page"),
                          [](DataStore *store) { return store->GetShowMOB(); },
                          [](DataStore *store, bool show) { store->SetShowMOB(show); });
    }
    PageFields fields { QStringLiteral("MOB") };
    fields.items = &MOBEntries;
    return makePage(fields);
}

MenuPagePtr timer()
{
    if (TimerEntries.isEmpty()) {
        auto startValue = QSharedPointer<MenuPageItemNumeric>::create();
        startValue->label = QStringLiteral("Start Value");
        startValue->kind = RowNumeric;
        startValue->digits = 2;
        startValue->decimals = 0;
        startValue->unit = QStringLiteral(":00");
        // Clamps only what is shown; a value above 99 from RecieveTimer stays in TimerValue as it
        // came.
        startValue->currentValue
            = [](DataStore *, MenuHandler *, Backend *) { return std::min(TimerValue, 99); };
        startValue->setValue = [](DataStore *, MenuHandler *menu, int value) {
            // Two digits: 0..99 minutes.
            value = qBound(0, value, 99);
            // The bounded value is stored before setTimer is emitted, so a re-read of the row
            // shows the new value at once.
            TimerValue = value;
            emit menu->setTimer(static_cast<unsigned short>(value));
        };
        TimerEntries
            << startValue
            << actionRow(QStringLiteral("Start"), QString(), timerAction(&MenuHandler::startTimer))
            << actionRow(QStringLiteral("Stop"), QString(), timerAction(&MenuHandler::stopTimer))
            << actionRow(QStringLiteral("Sync"), QString(), timerAction(&MenuHandler::syncTimer))
            << actionRow(QStringLiteral("Freeze"), QString(),
                         timerAction(&MenuHandler::freezeTimer));
        // Added under the same isEmpty guard as TimerEntries, so the data row is built once too.
        TimerDataEntries << dataRow(QStringLiteral("Race Timer"),
                                    [](DataStore *store, MenuHandler *, Backend *) {
                                        return store->GetChannelText(kRaceTimerChannel);
                                    });
    }
    PageFields fields { QStringLiteral("Timer") };
    fields.items = &TimerEntries;
    fields.data = &TimerDataEntries;
    // Runs each time the page is populated and only emits the request; nothing here waits for an
    // answer.
    fields.populate = [](DataStore *, MenuHandler *menu, Backend *) { emit menu->getTimer(); };
    return makePage(fields);
}

MenuPagePtr eventLogs()
{
    // Built with no row lists, only a title and the EventLogPage kind.
    return makePage({ QStringLiteral("Event Logs"), EventLogPage });
}

MenuPagePtr statistics()
{
    if (StatisticEntries.isEmpty()) {
        // Each row reads at display time; voltage, humidity and the two temperatures go through
        // sensorText, so a failed read shows kNoValueText, while Total Runtime uses freshReading
        // and has no failure check.
        StatisticEntries
            << dataRow(QStringLiteral("Voltage"),
                       [](DataStore *, MenuHandler *, Backend *) {
                           return sensorText(&Statistics::getVoltage, [](double volts) {
                               return QStringLiteral("%1V").arg(volts, 0, 'f', 1);
                           });
                       })
            << dataRow(QStringLiteral("Up Time"),
                       [](DataStore *store, MenuHandler *, Backend *) {
                           // Up Time comes from the store in milliseconds, while Total Runtime is
                           // passed to runtimeText, which treats its value as minutes.
                           return upTimeText(store->GetUptime());
                       })
            << dataRow(QStringLiteral("Total Runtime"),
                       [](DataStore *, MenuHandler *, Backend *) {
                           return runtimeText(freshReading(&Statistics::getRuntime));
                       })
            << dataRow(QStringLiteral("Internal Humidity"),
                       [](DataStore *, MenuHandler *, Backend *) {
                           return sensorText(&Statistics::getHumidity, [](double percent) {
                               return QStringLiteral("%1%").arg(percent, 0, 'f', 0);
                           });
                       })
            << dataRow(QStringLiteral("Internal Temp"),
                       [](DataStore *, MenuHandler *, Backend *) {
                           return sensorText(&Statistics::getInternalTemperature, wholeDegrees);
                       })
            << dataRow(QStringLiteral("CPU Temp"),
                       [](DataStore *, MenuHandler *, Backend *) {
                           return sensorText(&Statistics::getCPUTemperature, wholeDegrees);
                       })
            << EmptyDataItem << EmptyDataItem;
    }
    PageFields fields { QStringLiteral("Statistics") };
    fields.data = &StatisticEntries;
    fields.noTimeout = true;
    return makePage(fields);
}

MenuPagePtr aboutDevice()
{
    if (AboutEntries.isEmpty()) {
        // The About rows and the whole hidden service page are built under one guard, so the
        // hidden page is made once, with the first About Device page.
        AboutEntries << ipAddressRow()
                     << dataRow(QStringLiteral("Serial Number"),
                                [](DataStore *store, MenuHandler *, Backend *) {
                                    return store->GetSerialNumber();
                                })
                     << dataRow(QStringLiteral("Software Version"),
                                [](DataStore *store, MenuHandler *, Backend *) {
                                    return store->GetSoftwareVersion();
                                })
                     << dataRow(QStringLiteral("OS Version"),
                                [](DataStore *store, MenuHandler *, Backend *) {
                                    return osVersionText(store->GetOSVersion());
                                })
                     << dataRow(QStringLiteral("Hardware Version"),
                                [](DataStore *, MenuHandler *, Backend *) {
                                    // sensorText works with any getter return type; the identity
                                    // format passes the hardware version string through, and a
                                    // failed read still shows kNoValueText.
                                    return sensorText(
                                        &Statistics::getHardwareVersion,
                                        [](const QString &version) { return version; });
                                })
                     << dataRow(QStringLiteral("PMCU Main Version"),
                                [](DataStore *store, MenuHandler *, Backend *) {
                                    return store->getPICMainVersion();
                                })
                     << dataRow(QStringLiteral("PMCU Boot Version"),
                                [](DataStore *store, MenuHandler *, Backend *) {
                                    return store->getPICBootVersion();
                                })
                     << EmptyDataItem;

        HiddenPageEntries << hiddenLightingRows()
                          << actionRow(QStringLiteral("Force Bootload"), QString(),
                                       [](DataStore *, Backend *, MenuHandler *menu) {
                                           // Stays in the menu after the request: cancelTransition
                                           // is emitted but not exitMenu.
                                           qInfo("Bootload triggered from menu");
                                           emit menu->forceBootload();
                                           emit menu->cancelTransition();
                                       })
                          << actionRow(QStringLiteral("Test Page"), QStringLiteral("SHOW"),
                                       [](DataStore *, Backend *, MenuHandler *menu) {
                                           // exitMenu goes out before toggleTestPage(true), so the
                                           // test page request is the last of the three signals.
                                           emit menu->cancelTransition();
                                           emit menu->exitMenu();
                                           emit menu->toggleTestPage(true);
                                       });

        PageFields hiddenFields { QStringLiteral("Hidden Menu") };
        hiddenFields.items = &HiddenPageEntries;
        auto hidden = QSharedPointer<MenuPageItemPage>::create();
        hidden->label = QStringLiteral("Hidden Menu");
        hidden->kind = RowPage;
        hidden->page = makePage(hiddenFields);
        // The hidden page row sits in the fifth of eight slots, between EmptyDropdown fillers;
        // About Device's items list holds only these eight.
        HiddenEntries << EmptyDropdown << EmptyDropdown << EmptyDropdown << EmptyDropdown << hidden
                      << EmptyDropdown << EmptyDropdown << EmptyDropdown;
    }
    PageFields fields { QStringLiteral("About Device") };
    fields.items = &HiddenEntries;
    fields.data = &AboutEntries;
    fields.noTimeout = true;
    return makePage(fields);
}

MenuPagePtr reset()
{
    if (ResetEntries.isEmpty()) {
        // Cancel goes back one level without running anything; Confirm only calls DoFactoryReset
        // and emits no menu signal.
        FactoryResetEntries << actionRow(QStringLiteral("Cancel"), QString(),
                                         [](DataStore *, Backend *, MenuHandler *menu) {
                                             emit menu->cancelTransition();
                                             emit menu->backMenuSignal();
                                         })
                            << actionRow(QStringLiteral("Confirm"), QString(),
                                         [](DataStore *store, Backend *, MenuHandler *) {
                                             store->DoFactoryReset();
                                         });
        PageFields factoryFields { QStringLiteral("Factory Reset") };
        factoryFields.items = &FactoryResetEntries;
        auto factory = QSharedPointer<MenuPageItemPage>::create();
        factory->label = QStringLiteral("Factory Reset");
        factory->kind = RowPage;
        factory->page = makePage(factoryFields);

        ResetEntries << actionRow(QStringLiteral("Display Restart"), QString(),
                                  [](DataStore *store, Backend *, MenuHandler *) {
                                      // The microcontroller hears of the reset before the program
                                      // ends.
                                      emit store->resetPIC();
                                      AppLifecycle::exitBecause(
                                          0, QStringLiteral("Display restart from the menu."));
                                  })
                     << actionRow(QStringLiteral("Channel Title Reset"), QString(),
                                  [](DataStore *store, Backend *, MenuHandler *menu) {
                                      // Defaults are saved over the channel file only after they
                                      // load; a failed load leaves the saved titles alone, and the
                                      // menu closes in all three outcomes.
                                      if (!store->LoadChannels(DataFiles::cDefaultChannels))
                                          qWarning("Failed to load default channel titles.");
                                      else if (store->SaveChannels(DataFiles::cChannels))
                                          qInfo("Successfully reset to default channel titles.");
                                      else
                                          qWarning("Failed to reset channel titles to default.");
                                      emit menu->cancelTransition();
                                      emit menu->exitMenu();
                                  })
                     << factory;
    }
    PageFields fields { QStringLiteral("Reset") };
    fields.items = &ResetEntries;
    return makePage(fields);
}

MenuPagePtr networkStatistics()
{
    if (NetworkDataEntries.isEmpty()) {
        using NetworkRates::CounterRate;
        using NetworkRates::ErrorShare;
        // Each row's lambda captures its own shared_ptr, so every rate object lives as long as its
        // row and is not shared between rows.
        const auto rateRow = [](const QString &label, std::shared_ptr<CounterRate> rate) {
            return dataRow(label,
                           [rate](DataStore *, MenuHandler *, Backend *) { return rate->next(); });
        };
        const auto errorRow = [](const QString &label, std::shared_ptr<ErrorShare> share) {
            return dataRow(
                label, [share](DataStore *, MenuHandler *, Backend *) { return share->next(); });
        };
        const QString kb = QStringLiteral("KB/s");
        const QString pkt = QStringLiteral("pkt/s");
        // Byte counters are given 1024 and KB/s, packet counters 1 and pkt/s; each error row pairs
        // an error counter with the packet counter of the same direction.
        NetworkDataEntries
            << rateRow(QStringLiteral("RX Rate"),
                       std::make_shared<CounterRate>(QStringLiteral("rx_bytes"), 1024, kb))
            << rateRow(QStringLiteral("TX Rate"),
                       std::make_shared<CounterRate>(QStringLiteral("tx_bytes"), 1024, kb))
            << rateRow(QStringLiteral("RX Packets"),
                       std::make_shared<CounterRate>(QStringLiteral("rx_packets"), 1, pkt))
            << rateRow(QStringLiteral("TX Packets"),
                       std::make_shared<CounterRate>(QStringLiteral("tx_packets"), 1, pkt))
            << errorRow(QStringLiteral("RX Errors"),
                        std::make_shared<ErrorShare>(QStringLiteral("rx_errors"),
                                                     QStringLiteral("rx_packets")))
            << errorRow(QStringLiteral("TX Errors"),
                        std::make_shared<ErrorShare>(QStringLiteral("tx_errors"),
                                                     QStringLiteral("tx_packets")))
            << ipAddressRow();

        auto change = QSharedPointer<MenuPageItemNumeric>::create();
        change->label = QStringLiteral("Change Address");
        change->kind = RowNumeric;
        change->digits = 3;
        // Three digits with max 255 keep the entry within one octet.
        change->max = 255;
        change->currentValue = [](DataStore *store, MenuHandler *, Backend *) {
            const QStringList parts = store->GetIPAddress().split(QLatin1Char('.'));
            // An address of fewer than four parts has no host number to show.
            return parts.size() >= 4 ? parts.at(3).toInt() : 0;
        };
        change->setValue
            = [](DataStore *store, MenuHandler *, int host) { AddressChange::apply(store, host); };
        NetworkEntries << change;
    }
    PageFields fields { QStringLiteral("Network Statistics") };
    fields.items = &NetworkEntries;
    fields.data = &NetworkDataEntries;
    // Tells NetworkRates the page opened each time it is populated.
    fields.populate = [](DataStore *, MenuHandler *, Backend *) { NetworkRates::pageOpened(); };
    fields.noTimeout = true;
    return makePage(fields);
}

void populateRemoteDisplays(DataStore *store, MenuHandler *menu, Backend *backend)
{
    // Forwards the three pointers unchanged.
    RemoteDisplays::populate(store, menu, backend);
}

} // namespace SystemPages
