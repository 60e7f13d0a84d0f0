// Every way the program ends itself logs why, with the log's budget spent by a flood of
// other lines: the product's own quit and restart paths, each reached as a person, the
// display network or the HTTP interface reaches it.

#include "app/ShutdownSignals.h"
#include "data/DataStore.h"
#include "data/LogBudget.h"
#include "data/Logger.h"
#include "network/KVProtocol.h"
#include "network/ProtocolHandler.h"
#include "tests/network/DatagramBuilder.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogWriterInUse.h"
#include "tests/support/MenuDriver.h"
#include "tests/support/SaveCounter.h"
#include "tests/support/StoreSandbox.h"
#include "web/PromisedAction.h"
#include "web/WebRequestHandler.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// The event log the real writer appends to, relative to the sandbox home; assertLogged and
// factoryResetRunsOnce read it back from there.
const QString kLog = QStringLiteral("www/logs/event_logs/temp.log");
// The four-byte zip local-file signature followed by 64 filler bytes, 68 bytes in all; both
// firmware cases write it as the uploaded package.
const QByteArray kZip = QByteArray("PK\x03\x04", 4) + QByteArray(64, 'z');

// Keys from the data screen to a page of "This Display" (4 Theme & Orientation, 7 Reset).
QString displayPage(int row)
{
    // The row count is the number of extra D presses after the first five keys: displayPage(4)
    // gives "M D D D M D D D D M".
    return QStringLiteral("M D D D M") + QStringLiteral(" D").repeated(row) + QStringLiteral(" M");
}
// On the "Reset" page: "Display Restart", "Channel Title Reset", and the "Factory Reset"
// page of "Cancel" and "Confirm".
const QString kRestart = displayPage(7) + QStringLiteral(" M");
// Two steps down reach "Factory Reset", M opens it on "Cancel", D moves to "Confirm" and the last
// M takes it.
const QString kFactoryReset = displayPage(7) + QStringLiteral(" D D M D M");
// The "Orientation" row's dropdown, from the sandbox's portrait to "Landscape".
const QString kLandscape = displayPage(4) + QStringLiteral(" D M U M");

// A factory reset to every display, as the display network carries it.
void sendFactoryReset(ProtocolHandler &protocol)
{
    DatagramBytes::Fields fields;
    fields.records = 1;
    QByteArray datagram
        = DatagramBytes::make(fields, DatagramBytes::fastnetFrame(0xFF, 0x05, 0xFE, {}));
    // Handed straight to the handler rather than through a socket, so the ending happens within
    // this call and needs no network.
    protocol.HandleMessage(datagram, 0x7F000001, 5000, KVProtocol::cPortFastnet);
}

// The real log writer for as long as it lives, its budget spent by many sources at once:
// an ordinary line is left out from here on.
class FloodedLog
{
public:
    FloodedLog()
    {
        // Each source writes exactly kSourceBurst lines, and there are 20 more sources than
        // kBackstopBurst / kSourceBurst, so together they write at least 20 × kSourceBurst lines
        // beyond the backstop burst.
        constexpr int kSources = LogBudget::kBackstopBurst / LogBudget::kSourceBurst + 20;
        for (int i = 0; i < kSources; ++i) {
            // A distinct file name for each i makes each batch its own source, since
            // QMessageLogger passes the file on with every message.
            const QByteArray file = "flood" + QByteArray::number(i) + ".cpp";
            for (int n = 0; n < LogBudget::kSourceBurst; ++n)
                QMessageLogger(file.constData(), 1, "flood").warning("flood %d %d", i, n);
        }
    }

private:
    // Members are built before the constructor body runs, so the flood already goes through the
    // real writer; the writer is given up when the FloodedLog is destroyed.
    LogWriterInUse m_writer;
};

// What an ending may use: the store, its home and the HTTP interface's keys.
struct Rig
{
    // Rig holds references only: the sandbox, store and handler belong to the test method and must
    // outlive every ending run on them.
    StoreSandbox &sandbox;
    DataStore &store;
    WebRequestHandler &web;

    // The reply is dropped; an ending is judged by the sandbox's lifecycle counts and the log, not
    // by what HTTP answers.
    void ask(const QString &query)
    {
        QString reply;
        web.HandleRequest(query, reply);
    }
};

using Ending = std::function<void(Rig &)>;

} // namespace

// Needed so that QTest::addColumn<Ending> and QFETCH can carry a std::function through the data
// table.
Q_DECLARE_METATYPE(Ending)

class TestQuitReasons : public QObject
{
    Q_OBJECT

private slots:
    void everyEndingLogsWhy_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<QStringList>("reasons");

        QTest::newRow("SIGTERM") << Ending([](Rig &display) {
            // The handler is installed first; the scoped ShutdownSignals then lives across the
            // QTRY wait, whose turning event loop lets the raised signal become a quit.
            ShutdownSignals::catchSignals();
            const ShutdownSignals caught;
            ::raise(SIGTERM);
            QTRY_COMPARE(display.sandbox.lifecycle.quitCount, 1);
        }) << QStringList { "Shutting down on SIGTERM." };
        QTest::newRow("orientation of an adopted configuration") << Ending([](Rig &display) {
            QJsonObject config = display.store.GetConfig();
            config["orientation"] = "portrait";
            // The expected reason names the orientation just adopted.
            display.store.UpdateConfig(QJsonDocument(config));
        }) << QStringList { "Display orientation Portrait." };
        QTest::newRow("config.json replaced") << Ending([](Rig &display) {
            // QSaveFile writes a temporary file and renames it over config.json on commit, so the
            // file is replaced whole rather than edited in place.
            QSaveFile file(display.sandbox.home.file(DataFiles::cConfig));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(StoreSandbox::defaultConfig()).toJson());
            QVERIFY(file.commit());
        }) << QStringList { "DataStore: config.json was replaced, restarting." };
        QTest::newRow("factory reset from the display network") << Ending([](Rig &display) {
            ProtocolHandler protocol(&display.store, nullptr);
            sendFactoryReset(protocol);
        }) << QStringList { "Display reset to finish factory reset." };
        QTest::newRow("factory reset over HTTP") << Ending([](Rig &display) {
            display.ask(QStringLiteral("reset=1"));
        }) << QStringList { "Factory reset successful.", "Display reset to finish factory reset." };
        QTest::newRow("firmware over HTTP") << Ending([](Rig &display) {
            QDir(display.sandbox.home.path()).mkpath(QStringLiteral("www/uploads"));
            display.sandbox.home.write(QStringLiteral("www/uploads/package.zip"), kZip);
            display.ask(QStringLiteral("firmware=package.zip"));
        }) << QStringList { "Display reset to perform installation of new firmware." };
        QTest::newRow("qtlibrary over HTTP")
            << Ending([](Rig &display) { display.ask(QStringLiteral("qtlibrary=1")); })
            << QStringList { "Display quits on the web key qtlibrary." };
    }
    void everyEndingLogsWhy()
    {
        QFETCH(Ending, ending);
        QFETCH(QStringList, reasons);
        StoreSandbox sandbox;
        sandbox.writeConfig(StoreSandbox::defaultConfig());
        DataStore store;
        WebRequestHandler web(&store, nullptr, nullptr, nullptr);
        Rig display { sandbox, store, web };
        // Built after the store and the handler, so the budget is spent by the time the ending
        // runs and their own start-up lines are not what spends it.
        const FloodedLog log;
        // Zeroed here so that any quit counted during set-up is not taken for the ending.
        sandbox.lifecycle.quitCount = 0;

        ending(display);
        // A quit or an exit code both count as an ending; which one occurs differs from path to
        // path.
        QTRY_VERIFY(sandbox.lifecycle.quitCount + sandbox.lifecycle.exitCodes.size() > 0);
        assertLogged(sandbox, reasons);
    }

    void firmwareFromTheDisplayNetworkLogsWhy()
    {
        StoreSandbox sandbox;
        LocalHttpServer hub;
        hub.serve(QStringLiteral("/uploads/package.zip"), { 200, "application/zip", kZip });
        {
            // The braces destroy the QSettings before the DataStore is built, which writes the
            // "Download Server" value to the file before the store reads it.
            QSettings settings(sandbox.home.file(DataFiles::cSettings), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Download Server"), hub.hostAndPort());
        }
        DataStore store;
        ProtocolHandler protocol(&store, nullptr);
        const FloodedLog log;

        DatagramBytes::Fields fields;
        fields.protocolClass = 'A';
        fields.type = 'S';
        fields.subtype = 17; // update
        QByteArray datagram = DatagramBytes::make(fields, "{UP~package.zip}");
        protocol.HandleMessage(datagram, hub.ipv4(), 5000, 2050);
        QTRY_COMPARE(sandbox.lifecycle.quitCount, 1);
        assertLogged(sandbox, { "Display reset to perform installation of new firmware." });
    }

    void menuEndingLogsWhy_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("quits");
        QTest::addColumn<QList<int>>("exitCodes");
        QTest::addColumn<QString>("reason");
        // A menu restart leaves quitCount at 0 and records exit code 0, while the other two rows
        // quit once and record no exit code.
        QTest::newRow("Display Restart")
            << kRestart << 0 << QList<int> { 0 } << "Display restart from the menu.";
        QTest::newRow("Factory Reset")
            << kFactoryReset << 1 << QList<int>() << "Display reset to finish factory reset.";
        QTest::newRow("Orientation")
            << kLandscape << 1 << QList<int>() << "Display orientation Landscape.";
    }
    void menuEndingLogsWhy()
    {
        QFETCH(QString, keys);
        QFETCH(int, quits);
        QFETCH(QList<int>, exitCodes);
        QFETCH(QString, reason);
        MenuDriver menu;
        const FloodedLog log;
        menu.press(keys);
        QCOMPARE(menu.sandbox.lifecycle.quitCount, quits);
        QCOMPARE(menu.sandbox.lifecycle.exitCodes, exitCodes);
        assertLogged(menu.sandbox, { reason });
    }

    // However often and from wherever a factory reset is asked before the end, it is done
    // once: the built-in files written once each, and one reason for the end.
    void factoryResetRunsOnce_data()
    {
        QTest::addColumn<QStringList>("askers");
        QTest::newRow("ten requests over HTTP") << QStringList(10, QStringLiteral("http"));
        QTest::newRow("the menu and the display network in an HTTP reset's delay")
            << QStringList { "http", "menu", "network" };
    }
    void factoryResetRunsOnce()
    {
        QFETCH(QStringList, askers);
        MenuDriver display;
        // The handler is built on the MenuDriver's own store, so HTTP, menu and network requests
        // all reach one store.
        WebRequestHandler web(display.store.get(), nullptr, nullptr, nullptr);
        const FloodedLog log;
        SaveCounter saves(display.sandbox.home.path());
        // An empty failure means the counter is watching the home; otherwise the test stops with
        // its message.
        QVERIFY2(saves.failure().isEmpty(), qPrintable(saves.failure()));

        for (const QString &asker : askers) {
            if (asker == QLatin1String("http")) {
                QString reply;
                web.HandleRequest(QStringLiteral("reset=1"), reply);
                QVERIFY2(reply.endsWith(QLatin1String("Factory reset successful.")),
                         qPrintable(reply));
            } else if (asker == QLatin1String("menu")) {
                display.press(kFactoryReset);
            } else {
                sendFactoryReset(*display.protocol);
            }
        }
        // Every answered reset has had its turn.
        QTRY_VERIFY_WITH_TIMEOUT(web.findChildren<PromisedAction *>().isEmpty(), 60000);

        QCOMPARE(saves.count(DataFiles::cConfig), 1);
        QCOMPARE(saves.count(DataFiles::cChannels), 1);
        QFile defaultTitles(DataFiles::cDefaultChannels);
        QVERIFY(defaultTitles.open(QIODevice::ReadOnly));
        // After the single save, the channels file holds exactly the built-in default titles.
        QCOMPARE(display.sandbox.home.read(DataFiles::cChannels), defaultTitles.readAll());
        const QByteArray text = display.sandbox.home.read(kLog);
        QCOMPARE(text.count("Info: Display reset to finish factory reset.\n"), 1);
        QVERIFY(text.count("Info: Factory reset successful.\n") <= 1);
    }

private:
    static void assertLogged(StoreSandbox &sandbox, const QStringList &reasons)
    {
        const QByteArray text = sandbox.home.read(kLog);
        // The flood wrote many more lines than this; finding fewer than 400 shows that lines were
        // dropped, so any reason found below got through a spent budget.
        QVERIFY2(text.count("Warning: flood ") < 400, "the flood was not cut");
        // Each reason must appear as a whole "Info: " line ending in a newline; on failure the
        // message shows the last 600 bytes of the log.
        for (const QString &reason : reasons)
            QVERIFY2(text.contains("Info: " + reason.toUtf8() + '\n'),
                     qPrintable(QStringLiteral("no \"%1\" in:\n%2")
                                    .arg(reason, QString::fromUtf8(text.right(600)))));
    }
};

QTEST_MAIN(TestQuitReasons)
#include "tst_quitreasons.moc"
