// The system pages behind the real menu controller and state machine, driven by keys on
// fake timers: man overboard, race timer, resets, statistics and the hidden page, network
// rates over a fake sysfs folder with the address change through the command fake, and
// the discovery and control of remote displays.

#include "menu/AddressChange.h"
#include "menu/RemoteDisplays.h"
#include "menu/SystemPages.h"
#include "tests/support/FakeBoard.h"
#include "tests/support/MenuDriver.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Main Menu: MOB, Timer, Page, This Display, System, Event Logs.
// This Display: Alarm, Lighting, Screensaver, Context Switching, Theme, Statistics,
// About Device, Reset. System: Remote Displays, Network Statistics.
const QString kOpenThisDisplay = QStringLiteral("M D D D M");
// Opens the main menu, steps down four rows to System and opens it; kOpenThisDisplay above stops
// one row sooner, at This Display.
const QString kOpenSystem = QStringLiteral("M D D D D M");

// Joins count copies of "D" with single spaces, so 3 gives "D D D" and 0 gives an empty string.
// That is why the man overboard case for row 0 presses " M".
QString downs(int count)
{
    return QStringList(count, QStringLiteral("D")).join(QLatin1Char(' '));
}

// The data rows as the views last got them: label and text.
struct DataRows
{
    // Every emission replaces rows as a whole, so rows only ever holds the last model sent. Each
    // entry is "name=data", which makes a row with neither field read "=".
    explicit DataRows(Backend *backend)
    {
        QObject::connect(backend, &Backend::menuDataModelEmitted, backend,
                         [this](QList<QVariantMap> maps) {
                             rows.clear();
                             for (const QVariantMap &map : maps)
                                 rows << map.value("name").toString() + QLatin1Char('=')
                                         + map.value("data").toString();
                         });
    }
    QStringList rows;
};

// Returns the timeline from the last occurrence of from to the end, with from itself included. For
// {a, stop, b, stop, c} and "stop" that is {stop, c}. If from never occurs, the result is empty.
QStringList after(const QStringList &timeline, const QString &from)
{
    const qsizetype at = timeline.lastIndexOf(from);
    return at < 0 ? QStringList() : timeline.mid(at);
}

// Counts whole entries that equal entry exactly; an entry that only contains it is not counted.
int count(const QStringList &timeline, const QString &entry)
{
    return int(timeline.count(entry));
}

// Builds one discovery answer from a remote display. The defaults are page 1, channel 65, the
// display sender id and instance 0.
s_RemoteDisplay display(uchar node, uchar page = 1, uchar channel = 65,
                        eSenderId id = SENDER_ID_DISPLAY, uchar instance = 0)
{
    s_RemoteDisplay made;
    made.node = node;
    made.page = page;
    made.channel = channel;
    made.id = id;
    made.instance = instance;
    return made;
}

} // namespace

// Each case builds its own MenuDriver, so driver state starts fresh every time. remoteDisplays and
// TimerValue are globals shared by all cases.
class TestSystemPages : public QObject
{
    Q_OBJECT

private slots:
    // The table and the list are the tree's, kept for the run: every case starts empty.
    void init()
    {
        remoteDisplays.clear();
        // The table is cleared before the page is rebuilt from it, so the page's list also comes
        // back empty. Rebuilding first would carry the previous case's displays into this one.
        AddDisplaysToPage();
    }

    // Each MOB row maps to the one command it must send and the warning it must log.
    void manOverboardRowsActAtOnceAndCloseTheMenu_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("trigger") << 0 << "fastnet TriggerMOB"
                                 << "Triggered MOB from display";
        QTest::newRow("silence") << 1 << "fastnet SilenceMOB"
                                 << "Silenced MOB from display";
        QTest::newRow("clear") << 2 << "fastnet ClearMOB"
                               << "Cleared MOB from display";
    }

    void manOverboardRowsActAtOnceAndCloseTheMenu()
    {
        QFETCH(int, row);
        QFETCH(QString, command);
        QFETCH(QString, logLine);
        MenuDriver menu;
        // The first M opens the main menu and the second opens its first row, MOB.
        menu.press("M M");
        QCOMPARE(menu.title(), QStringLiteral("MOB"));
        menu.press(downs(row) + " M");
        QCOMPARE(count(menu.timeline, command), 1);
        QVERIFY(menu.log.texts(QtWarningMsg).contains(logLine));
        // The state being DATA shows the row closed the whole menu rather than returning to the
        // MOB page.
        QCOMPARE(menu.state(), Backend::DATA);
    }

    void showManOverboardPageOpensOnTheSettingAndSavesTheChoice()
    {
        MenuDriver menu;
        menu.store->SetShowMOB(true);
        // Opens MOB and steps down to its fourth row, the show-MOB setting. With the value true,
        // the cursor starts on option 0.
        menu.press("M M D D D M");
        QCOMPARE(menu.menuIndex(), 0);
        // Taking option 1 stores false, so option 0 means shown and option 1 means hidden.
        // Reopening the setting then lands on index 1.
        menu.press("D M");
        QVERIFY(!menu.store->GetShowMOB());
        menu.press("M");
        QCOMPARE(menu.menuIndex(), 1);
        menu.press("U M");
        QVERIFY(menu.store->GetShowMOB());
    }

    void timerPageAsksTheTimerAndFollowsItsAnswer()
    {
        MenuDriver menu;
        // The value is set before the page opens, so the page's first model already carries 5
        // without waiting for an answer.
        MenuInterface::RecieveTimer(5);
        menu.press("M D M");
        QCOMPARE(menu.title(), QStringLiteral("Timer"));
        QCOMPARE(count(menu.timeline, "fastnet requestTimer"), 1);
        QCOMPARE(menu.rows().value(0).value("active").toInt(), 5);

        // An answer past two digits shows as 99 but is kept as it came.
        menu.press("D");
        // The answer comes while the cursor is on row 1. After the refresh the index is still 1,
        // so a new answer does not move the cursor.
        emit menu.protocol->TimerValue(120);
        QCOMPARE(menu.rows().value(0).value("active").toInt(), 99);
        QCOMPARE(TimerValue, 120);
        QCOMPARE(menu.menuIndex(), 1);

        // Start, Stop, Sync, Freeze act on the first press and stay on the page.
        menu.press("M D M D M D M");
        for (const char *command : { "StartTimer", "StopTimer", "SyncTimer", "FreezeTimer" })
            QCOMPARE(count(menu.timeline, QStringLiteral("fastnet ") + command), 1);
        QCOMPARE(menu.state(), Backend::MENU_EDIT);
        QCOMPARE(menu.title(), QStringLiteral("Timer"));
    }

    void startValueIsSentToTheTimer()
    {
        MenuDriver menu;
        MenuInterface::RecieveTimer(5);
        // Open the row, its last digit, one up, save.
        menu.press("M D M M M U M");
        // The stored 5 goes up one on its last digit, so both the sent command and the global read
        // 6.
        QCOMPARE(count(menu.timeline, "fastnet SendTimerValue 6"), 1);
        QCOMPARE(TimerValue, 6);
    }

    void timerAnswerWithoutAnOpenPageOnlyStoresIt()
    {
        MenuDriver menu;
        // Only the main menu is open, so no timer page exists to receive the answer.
        menu.press("M");
        menu.timeline.clear();
        emit menu.protocol->TimerValue(7);
        QCOMPARE(TimerValue, 7);
        // The entries are joined so that a single substring check covers the whole timeline.
        QVERIFY(!menu.timeline.join(' ').contains("menuEditModel"));
    }

    void displayRestartResetsTheMicrocontrollerThenEndsWithZero()
    {
        MenuDriver menu;
        QSignalSpy reset(menu.store.get(), &DataStore::resetPIC);
        // Reset is the eighth row of This Display, at index 7, and the final M takes its first
        // row, the restart.
        menu.press(kOpenThisDisplay + " " + downs(7) + " M");
        QCOMPARE(menu.title(), QStringLiteral("Reset"));
        menu.press("M");
        QCOMPARE(reset.count(), 1);
        // The restart leaves through the sandbox lifecycle with a single exit code 0, and it comes
        // after the microcontroller reset signal.
        QCOMPARE(menu.sandbox.lifecycle.exitCodes, QList<int>({ 0 }));
    }

    void channelTitleResetSavesTheDefaultsAndClosesTheMenu()
    {
        MenuDriver menu;
        // A custom title is set first so that the reset has something visible to undo.
        menu.store->SetChannelTitle(65, QStringLiteral("MY TITLE"));
        menu.press(kOpenThisDisplay + " " + downs(7) + " M D M");
        QVERIFY(
            menu.log.texts(QtInfoMsg).contains("Successfully reset to default channel titles."));
        QVERIFY(menu.store->GetChannelTitle(65, false) != QStringLiteral("MY TITLE"));
        // The defaults are written to headings.json in the sandbox home, not only changed in
        // memory.
        QVERIFY(QFile::exists(menu.sandbox.home.path() + "/headings.json"));
        QCOMPARE(menu.state(), Backend::DATA);
    }

    void factoryResetCancelsOnTheFirstPress()
    {
        MenuDriver menu;
        // Row 2 of Reset opens a confirmation page whose cursor starts at 0, the cancelling
        // choice.
        menu.press(kOpenThisDisplay + " " + downs(7) + " M D D M");
        QCOMPARE(menu.title(), QStringLiteral("Factory Reset"));
        QCOMPARE(menu.menuIndex(), 0);
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("Reset"));
        // Cancelling returns to Reset with the cursor on row 2, the row that opened the
        // confirmation.
        QCOMPARE(menu.menuIndex(), 2);
        QVERIFY(menu.sandbox.lifecycle.exitCodes.isEmpty());
        QCOMPARE(menu.sandbox.lifecycle.quitCount, 0);
    }

    void informationTexts_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // upTimeText takes milliseconds: 93784000 ms is 93784 s, which is 1 day (86400 s) plus
        // 7384 s, or 2 h 3 min 4 s.
        QTest::newRow("59 s") << SystemPages::upTimeText(59000) << "0 days 00:00:59";
        QTest::newRow("93784 s") << SystemPages::upTimeText(93784000) << "1 days 02:03:04";
        // The product is made in qint64 because 100 days is 8640000000 ms, far past the int range.
        // The row also shows that the day count has no cap.
        QTest::newRow("100 days") << SystemPages::upTimeText(qint64(100) * 86400000)
                                  << "100 days 00:00:00";
        // runtimeText takes minutes: 1500 is 1440 plus 60, which gives 1 day and 01:00.
        QTest::newRow("1500 min") << SystemPages::runtimeText(1500) << "1 days 01:00";
        QTest::newRow("0 min") << SystemPages::runtimeText(0) << "0 days 00:00";
        // The expected texts put the high part before the point and the low byte as two hex
        // digits, so 0x10 gives "10" and 0x03 gives "03". Zero gives "0." with nothing after the
        // point.
        QTest::newRow("os 0x110") << SystemPages::osVersionText(0x110) << "1.10";
        QTest::newRow("os 0x203") << SystemPages::osVersionText(0x203) << "2.03";
        QTest::newRow("os 0") << SystemPages::osVersionText(0) << "0.";
    }

    void informationTexts()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void statisticsAndAboutShowTheirRowsAndStopTheTimeout()
    {
        MenuDriver menu;
        DataRows data(menu.backend.get());
        // Statistics is the sixth row of This Display, at index 5.
        menu.press(kOpenThisDisplay + " " + downs(5) + " M");
        QCOMPARE(menu.title(), QStringLiteral("Statistics"));
        // Taking the timeline from the last stopMenuTimeout onward checks that nothing after
        // opening the page started the timeout again.
        const QStringList opened = after(menu.timeline, "stopMenuTimeout");
        QVERIFY(!opened.isEmpty());
        QVERIFY(!opened.contains("startMenuTimeout"));
        QCOMPARE(data.rows.size(), 8);
        // The driver's clock has barely moved since start, so the up time is still inside its
        // first minute. The seconds are not compared.
        QVERIFY(data.rows.at(1).startsWith("Up Time=0 days 00:00:"));
        QCOMPARE(data.rows.at(7), QStringLiteral("="));

        // Goes back to This Display, steps down to About Device at index 6 and opens it.
        menu.press("P D M");
        QCOMPARE(menu.title(), QStringLiteral("About Device"));
        QCOMPARE(data.rows.at(1), "Serial Number=" + menu.store->GetSerialNumber());
        QCOMPARE(data.rows.at(2), "Software Version=" + menu.store->GetSoftwareVersion());
        QCOMPARE(data.rows.at(7), QStringLiteral("="));
        // The blank rows do nothing; the fifth opens the hidden page.
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("About Device"));
        // -1 means pressing the blank row opened no dropdown.
        QCOMPARE(menu.openDropdown(), -1);
        menu.press("D D D D M");
        QCOMPARE(menu.title(), QStringLiteral("Hidden Menu"));
    }

    // A sensor that cannot be read shows what a cell shows for a missing value, never the
    // number a failed read stands in with; the others keep their readings.
    void sensorRowsShowNoValueForAFailedRead_data()
    {
        QTest::addColumn<bool>("i2cAnswers");
        QTest::addColumn<bool>("sysfsFiles");
        QTest::addColumn<QStringList>("statistics");
        QTest::addColumn<QString>("hardware");
        // kNoValueText is what a row must show for a sensor that failed.
        const QString off = kNoValueText;
        // When the bus sensor is silent, humidity and temperature both go missing, since both come
        // from the one I2C reading. When the sysfs inputs are missing, voltage, CPU temperature
        // and hardware version go missing.
        QTest::newRow("every sensor reads")
            << true << true
            << QStringList { "Voltage=12.0V", "Internal Humidity=50%", "Internal Temp=25°C",
                             "CPU Temp=45°C" }
            << "Hardware Version=1.00";
        QTest::newRow("humidity sensor silent on the bus")
            << false << true
            << QStringList { "Voltage=12.0V", "Internal Humidity=" + off, "Internal Temp=" + off,
                             "CPU Temp=45°C" }
            << "Hardware Version=1.00";
        QTest::newRow("sysfs inputs missing")
            << true << false
            << QStringList { "Voltage=" + off, "Internal Humidity=50%", "Internal Temp=25°C",
                             "CPU Temp=" + off }
            << "Hardware Version=" + off;
    }

    void sensorRowsShowNoValueForAFailedRead()
    {
        QFETCH(bool, i2cAnswers);
        QFETCH(bool, sysfsFiles);
        QFETCH(QStringList, statistics);
        QFETCH(QString, hardware);
        MenuDriver menu;
        FakeBoard board(menu.sandbox.home.path());
        board.i2c.setReadings(29360, 26214); // 50 %, 25 °C
        if (!i2cAnswers)
            board.i2c.failAt = I2CTransfer::Stage::Open;
        // Without these files the sysfs reads fail; "45000" is read as 45°C in the expected CPU
        // row.
        if (sysfsFiles) {
            board.setVoltageRaw("1300");
            board.setCpuMilliDegrees("45000");
            board.setHardwareStrapRaw("12");
        }
        DataRows data(menu.backend.get());

        menu.press(kOpenThisDisplay + " " + downs(5) + " M");
        QCOMPARE(menu.title(), QStringLiteral("Statistics"));
        // Rows 0, 3, 4 and 5 of Statistics are the sensor rows. Row 1 holds the up time, which
        // varies, so it and row 2 are not compared.
        const QStringList sensors { data.rows.value(0), data.rows.value(3), data.rows.value(4),
                                    data.rows.value(5) };
        QCOMPARE(sensors, statistics);
        menu.press("P D M");
        QCOMPARE(menu.title(), QStringLiteral("About Device"));
        QCOMPARE(data.rows.value(4), hardware);
        // A failed read shows in its own row but does not raise the backend's warning.
        QVERIFY(!menu.backend->property("warning").toBool());
    }

    void hiddenPageBootloadStaysAndTestPageLeaves()
    {
        MenuDriver menu;
        QSignalSpy bootload(menu.menu.get(), &MenuHandler::forceBootload);
        // Opens About Device, steps down four rows and presses there to reach the hidden page.
        menu.press(kOpenThisDisplay + " " + downs(6) + " M " + downs(4) + " M");
        QCOMPARE(menu.title(), QStringLiteral("Hidden Menu"));
        // The hidden page's rows come as edit rows, so the page has no list entries.
        QCOMPARE(menu.entries(), QStringList());
        menu.press("D D M");
        QCOMPARE(bootload.count(), 1);
        QVERIFY(menu.log.texts(QtInfoMsg).contains("Bootload triggered from menu"));
        // Bootload leaves the menu where it was. The next row, the test page, switches the backend
        // to TEST.
        QCOMPARE(menu.title(), QStringLiteral("Hidden Menu"));
        menu.press("D M");
        QCOMPARE(menu.state(), Backend::TEST);
    }

    void hiddenPageSetsSensitivity()
    {
        MenuDriver menu;
        menu.store->SetKeySensitivty(3);
        // Row 1 of the hidden page opens the sensitivity choice. A stored 3 puts the cursor on
        // index 2, so value is index plus one.
        menu.press(kOpenThisDisplay + " " + downs(6) + " M " + downs(4) + " M D M");
        QCOMPARE(menu.menuIndex(), 2);
        menu.press("D D M");
        // Two steps down from index 2 reach index 4, which is stored as 5.
        QCOMPARE(int(menu.store->GetKeySensitivty()), 5);
    }

    void networkRatesFromTheCounters()
    {
        MenuDriver menu;
        DataRows data(menu.backend.get());
        // Counters of the test's own in place of the rig's idle stand-in.
        QTemporaryDir sysfs;
        // Points the counter reads at the temporary folder, and only for this scope.
        ScopedEnv folder("ZELVO_NET_STATISTICS_DIR", sysfs.path().toUtf8());
        const auto write = [&](const char *name, quint64 value) {
            QFile file(sysfs.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::number(value) + '\n');
        };
        // The tx counters never change, so the TX rates stay at zero and only the rx side is
        // traced.
        const auto counters = [&](quint64 rxBytes, quint64 rxPackets, quint64 rxErrors) {
            write("rx_bytes", rxBytes);
            write("tx_bytes", 1000);
            write("rx_packets", rxPackets);
            write("tx_packets", 10);
            write("rx_errors", rxErrors);
            write("tx_errors", 0);
        };
        counters(10240, 100, 1);

        menu.store->SetIPAddress(QStringLiteral("172.16.39.1"));
        // Network Statistics is the second row of System.
        menu.press(kOpenSystem + " D M");
        QCOMPARE(menu.title(), QStringLiteral("Network Statistics"));
        QCOMPARE(menu.rows().value(0).value("active").toInt(), 1);
        // With no earlier sample, no rate exists yet: the byte rates show a bare "0" and the IP
        // address comes from the store.
        QCOMPARE(data.rows,
                 QStringList({ "RX Rate=0 KB/s", "TX Rate=0 KB/s", "RX Packets=0.0 pkt/s",
                               "TX Packets=0.0 pkt/s", "RX Errors=0.00 %", "TX Errors=0.00 %",
                               "IP Address=172.16.39.1" }));

        // The first difference only starts the smoothing.
        counters(20480, 200, 2);
        // +500 moves the driver's clock 500 ms. The second sample differs from the first by 10240
        // bytes, yet every rate still reads 0.0.
        menu.press("+500");
        QCOMPARE(data.rows.mid(0, 5),
                 QStringList({ "RX Rate=0.0 KB/s", "TX Rate=0.0 KB/s", "RX Packets=0.0 pkt/s",
                               "TX Packets=0.0 pkt/s", "RX Errors=0.00 %" }));

        // 10 KiB and 100 packets a half second; 2 errors among 100 packets.
        counters(30720, 298, 4);
        menu.press("+500");
        // The third sample again differs by 10240 bytes. 10240 bytes in 0.5 s is 20480 B/s, or
        // 20.0 KB/s at 1024 bytes a KB.
        QCOMPARE(data.rows.at(0), QStringLiteral("RX Rate=20.0 KB/s"));
        // 298 minus 200 is 98 packets in 0.5 s, which gives 196.0 pkt/s.
        QCOMPARE(data.rows.at(2), QStringLiteral("RX Packets=196.0 pkt/s"));
        QCOMPARE(data.rows.at(4), QStringLiteral("RX Errors=2.00 %"));

        // A counter that went back gives 0 for that reading, not a huge unsigned rate.
        counters(100, 10, 4);
        // Dropping from 30720 to 100 bytes is a negative difference, and it shows as 0.0 instead
        // of wrapping as an unsigned value.
        menu.press("+500");
        QCOMPARE(data.rows.at(0), QStringLiteral("RX Rate=0.0 KB/s"));
        QCOMPARE(data.rows.at(2), QStringLiteral("RX Packets=0.0 pkt/s"));

        // A missing counter reads 0 and is reported once per opening of the page, not at
        // every refresh.
        QFile::remove(sysfs.filePath("tx_bytes"));
        const auto reported
            = [&] { return int(menu.log.texts(QtWarningMsg).filter("Failed to open:").size()); };
        // Four refreshes with the file gone still log only one "Failed to open:" warning.
        menu.press("+500 +500 +500 +500");
        QCOMPARE(reported(), 1);
        // A byte counter that reads 0 has not counted: a bare 0 at every reading.
        QCOMPARE(data.rows.at(1), QStringLiteral("TX Rate=0 KB/s"));
        // Leaving the page, waiting and opening it again resets the once-only report, so the count
        // reaches 2.
        menu.press("P +500 M +500 +500");
        QCOMPARE(menu.title(), QStringLiteral("Network Statistics"));
        QCOMPARE(reported(), 2);
    }

    void addressChangeWritesTheFileStoresAndRunsBothCommands_data()
    {
        QTest::addColumn<int>("host");
        QTest::newRow("42") << 42;
        QTest::newRow("0") << 0;
        // The 0 and 255 rows show that both ends of the host byte are accepted.
        QTest::newRow("255") << 255;
    }

    void addressChangeWritesTheFileStoresAndRunsBothCommands()
    {
        QFETCH(int, host);
        StoreSandbox sandbox;
        DataStore store;
        // The networkd folder is redirected into the sandbox, so the file is written under its
        // home.
        ScopedEnv folder("ZELVO_NETWORKD_DIR", (sandbox.home.path() + "/etc/network").toUtf8());
        // Calls made while setting up the store are dropped, so only apply's commands are counted.
        sandbox.runner.calls.clear();
        QVERIFY(AddressChange::apply(&store, host));
        // The runner's calls are checked only after waitForCommands returns.
        AddressChange::waitForCommands();

        QFile file((sandbox.home.path() + "/etc/network/10-end0.network"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 "[Match]\nName=en*\n\n[Network]\nDHCP=no\nAddress=172.16.39."
                     + QByteArray::number(host) + "/16\n");
        QCOMPARE(store.GetIPAddress(), "172.16.39." + QString::number(host));
        // Exactly two commands must run, and in this order: networkctl reconfigure first, then the
        // networkd restart.
        QCOMPARE(sandbox.runner.calls.size(), 2);
        QCOMPARE(sandbox.runner.calls.at(0).program, QStringLiteral("networkctl"));
        QCOMPARE(sandbox.runner.calls.at(0).args, QStringList({ "reconfigure", "end0" }));
        QCOMPARE(sandbox.runner.calls.at(1).program, QStringLiteral("systemctl"));
        QCOMPARE(sandbox.runner.calls.at(1).args, QStringList({ "restart", "systemd-networkd" }));
    }

    void addressChangeThatCannotWriteChangesNothing_data()
    {
        QTest::addColumn<int>("host");
        QTest::addColumn<bool>("blockFile");
        QTest::newRow("file unwritable") << 42 << true;
        // 256 and -1 fall outside one byte and must be turned down before any write.
        QTest::newRow("host above 255") << 256 << false;
        QTest::newRow("negative host") << -1 << false;
    }

    void addressChangeThatCannotWriteChangesNothing()
    {
        QFETCH(int, host);
        QFETCH(bool, blockFile);
        StoreSandbox sandbox;
        DataStore store;
        store.SetIPAddress(QStringLiteral("172.16.39.1"));
        // The capture starts before apply, so the single warning from the failed change is seen.
        LogCapture log;
        ScopedEnv folder("ZELVO_NETWORKD_DIR", (sandbox.home.path() + "/etc/network").toUtf8());
        // A folder where the file should be: root's permissions cannot get round that.
        if (blockFile)
            QVERIFY(QDir().mkpath((sandbox.home.path() + "/etc/network/10-end0.network")));
        sandbox.runner.calls.clear();
        QVERIFY(!AddressChange::apply(&store, host));
        AddressChange::waitForCommands();
        // On failure the stored address, the commands and the log all stay as they were, apart
        // from that one warning.
        QCOMPARE(store.GetIPAddress(), QStringLiteral("172.16.39.1"));
        QVERIFY(sandbox.runner.calls.isEmpty());
        QCOMPARE(log.texts(QtWarningMsg).size(), 1);
    }

    void discoveryProbesEveryNodeTwice()
    {
        MenuDriver menu;
        menu.press(kOpenSystem + " M");
        QCOMPARE(menu.title(), QStringLiteral("Remote Displays"));
        // Keeps only broadcast probes, the Start commands ending in 255, and takes their node
        // field; a probe of 208 reads "fastnet RemoteDisplayStart 208 255".
        const auto probes = [&] {
            QStringList sent;
            for (const QString &entry : std::as_const(menu.timeline)) {
                if (entry.startsWith("fastnet RemoteDisplayStart") && entry.endsWith(" 255"))
                    sent << entry.section(' ', 2, 2);
            }
            return sent;
        };
        // One pass is the broadcast 255 followed by nodes 64 to 79 (16) and 208 to 239 (32),
        // making 49 probes.
        QStringList expected { "255" };
        for (int node = 64; node <= 79; ++node)
            expected << QString::number(node);
        for (int node = 208; node <= 239; ++node)
            expected << QString::number(node);
        QCOMPARE(probes(), expected);
        menu.press("+289");
        // 289 ms into the second pass, 97 probes have gone out: 49 plus 48, so only node 239 is
        // still to come.
        QCOMPARE(probes().size(), 97);
        menu.press("+1");
        // One more millisecond sends node 239 and completes a second identical pass.
        QCOMPARE(probes(), expected + expected);
    }

    void foundDisplaysAreListedByNodeAndNamedBySerial()
    {
        MenuDriver menu;
        QSignalSpy serialRequests(menu.menu.get(), &MenuHandler::RemoteDisplaySerialRequest);
        menu.press(kOpenSystem + " M");
        menu.timeline.clear();
        // The answers arrive out of order, and the instance is set to the node.
        for (const uchar node : { 210, 64, 70 })
            menu.menu->RemoteDisplay(display(node, 1, 65, SENDER_ID_DISPLAY, node));
        // Entries are sorted by node whatever order the answers arrive in, and they are named by
        // node until a serial arrives.
        QCOMPARE(menu.entries(), QStringList({ "Display (64)", "Display (70)", "Display (210)" }));
        QCOMPARE(count(menu.timeline, "fastnet RemoteDisplayEnd 64"), 1);
        menu.press("+300");
        QCOMPARE(count(menu.timeline, "fastnet RemoteDisplayEnd 64"), 3);
        // Within 300 ms each of the three nodes is asked its serial twice, six requests in all.
        // The signal's second argument is the node.
        QCOMPARE(serialRequests.size(), 6);
        QCOMPARE(std::count_if(serialRequests.cbegin(), serialRequests.cend(),
                               [](const QList<QVariant> &request) {
                                   return request.value(1).value<uchar>() == 64;
                               }),
                 2);

        // NUL and other control characters go; the text is cut to a title's width.
        menu.menu->RemoteDisplaySerial(SENDER_ID_DISPLAY, 70,
                                       QStringLiteral("AB\x01"
                                                      "CD")
                                           + QChar(0) + QChar(0));
        // A 40-character serial is cut to kTitleChars. Node 64 got no serial, so it keeps its
        // "Display (n)" name.
        menu.menu->RemoteDisplaySerial(SENDER_ID_DISPLAY, 210, QString(40, QLatin1Char('S')));
        QCOMPARE(
            menu.entries(),
            QStringList({ "Display (64)", "ABCD", QString(RemoteDisplays::kTitleChars, 'S') }));

        // A second answer of a known node updates it without rebuilding the list.
        menu.menu->RemoteDisplay(display(70, 3, 66, SENDER_ID_DISPLAY, 70));
        QCOMPARE(menu.entries().value(1), QStringLiteral("ABCD"));
        // Index 1 of the table is node 70 because 64 sorts before it, and its page now reads 3.
        QCOMPARE(remoteDisplays.value(1).page, uchar(3));
    }

    void displayWithSenderIdFourteenIsNotAskedItsSerial()
    {
        MenuDriver menu;
        QSignalSpy serialRequests(menu.menu.get(), &MenuHandler::RemoteDisplaySerialRequest);
        menu.press(kOpenSystem + " M");
        // A remote-data sender is listed by node like a display, but it is never asked for a
        // serial.
        menu.menu->RemoteDisplay(display(66, 1, 65, SENDER_ID_REMOTE_DATA, 2));
        menu.press("+300");
        QVERIFY(serialRequests.isEmpty());
        QCOMPARE(menu.entries(), QStringList({ "Display (66)" }));
    }

    void displayPageStepsThePageAndSendsTheEndOnLeaving()
    {
        MenuDriver menu;
        DataRows data(menu.backend.get());
        menu.press(kOpenSystem + " M");
        menu.menu->RemoteDisplay(display(70, 4, 65));
        menu.press("+300");
        menu.timeline.clear();
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("Display (70)"));
        // Opening the page sends a single Start to node 70 with 255 as the last field.
        QCOMPARE(count(menu.timeline, "fastnet RemoteDisplayStart 70 255"), 1);
        // The page shows a single row: the display's page in brackets followed by the local title
        // of its channel.
        QCOMPARE(data.rows,
                 QStringList({ "Current Page=(4)" + menu.store->GetChannelTitle(65, false) }));

        menu.press("M D M");
        // Stepping the page sends Start to node 70 with 0 and then with 1 as the last field.
        QCOMPARE(count(menu.timeline, "fastnet RemoteDisplayStart 70 0"), 1);
        QCOMPARE(count(menu.timeline, "fastnet RemoteDisplayStart 70 1"), 1);

        // The display's next answer shows within one refresh.
        menu.menu->RemoteDisplay(display(70, 5, 65));
        menu.press("+500");
        QVERIFY(data.rows.value(0).startsWith("Current Page=(5)"));

        menu.timeline.clear();
        menu.press("P");
        QCOMPARE(menu.title(), QStringLiteral("Remote Displays"));
        QCOMPARE(count(menu.timeline, "fastnet RemoteDisplayEnd 70"), 1);
        // Leaving sends End to the node and starts a fresh broadcast discovery.
        QCOMPARE(count(menu.timeline, "fastnet RemoteDisplayStart 255 255"), 1);
        menu.press("+100");
        // 100 ms after leaving, a second End goes to node 70.
        QCOMPARE(count(menu.timeline, "fastnet RemoteDisplayEnd 70"), 2);
    }

    void pageOfAVanishedDisplayUsesItsOwnCopy()
    {
        MenuDriver menu;
        DataRows data(menu.backend.get());
        menu.press(kOpenSystem + " M");
        menu.menu->RemoteDisplay(display(70, 4, 65));
        menu.menu->RemoteDisplay(display(64, 2, 65));
        // Back to the list: a new discovery empties the table, the entries stay.
        menu.press("D M P");
        QVERIFY(remoteDisplays.isEmpty());
        QCOMPARE(menu.entries(), QStringList({ "Display (64)", "Display (70)" }));
        QCOMPARE(menu.menuIndex(), 1);
        menu.timeline.clear();
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("Display (70)"));
        // With the table empty, the page still shows page 4, taken from its own copy of the
        // display.
        QVERIFY(data.rows.value(0).startsWith("Current Page=(4)"));
        menu.press("M");
        QCOMPARE(count(menu.timeline, "fastnet RemoteDisplayStart 70 0"), 1);
    }

    void channelChosenForADisplayIsSentAndNotStoredHere()
    {
        MenuDriver menu;
        const QJsonObject before = menu.sandbox.readConfig();
        menu.press(kOpenSystem + " M");
        menu.menu->RemoteDisplay(display(70, 4, 65));
        // Opens node 70's page, steps down twice and opens its channel choice.
        menu.press("M D D M");
        QCOMPARE(menu.title(), QStringLiteral("Select Channel"));
        const int groupRow = menu.menuIndex();
        const QVariantMap group = menu.rows().value(groupRow);
        const int option = group.value("active").toInt();
        // The active option is the local title of the display's current channel 65.
        QCOMPARE(group.value("options").toList().value(option).toString(),
                 menu.store->GetChannelTitle(65, false));

        // Open the group and take the channel after the current one.
        menu.timeline.clear();
        menu.press("M D M");
        // The trailing space makes the filter match only Set commands for node 70 on page 4.
        const QStringList sets = menu.timeline.filter("fastnet RemoteDisplaySet 70 4 ");
        QCOMPARE(sets.size(), 1);
        QCOMPARE(menu.title(), QStringLiteral("Display (70)"));
        QCOMPARE(count(menu.timeline, "fastnet RemoteDisplayStart 70 255"), 1);
        // Choosing a channel changes nothing in the local config, and the page returns to the
        // display with a fresh Start.
        QCOMPARE(menu.sandbox.readConfig(), before);
    }
};

// The test class is declared in this .cpp, so its moc output is included right after.
QTEST_MAIN(TestSystemPages)
#include "tst_systempages.moc"
