// The display's wall clock is set from the display network and steps, at the first
// network time of every start and whenever the network's time moves. Run with
// libfaketime preloaded (the test's CTest entry does), so that the process's wall clock,
// the one the views' scripts read too, steps while its monotonic clock runs on: values
// arriving once a second stay live in every cell and over HTTP across steps of a minute
// and a day either way, and still turn " OFF" once they stop. A step is judged only by
// samples at which every value was fresh; with too few of them (a sender starved on a
// loaded machine) the test skips and says so rather than pass having checked nothing.
// The test runs in a network namespace of its own where the machine allows one: on the
// machine's network any other display a test run starts binds the same fixed port, and
// the last socket bound to it takes every unicast datagram, the simulator's included.

#include "app/Startup.h"
#include "data/DataStore.h"
#include "data/Seams.h"
#include "network/KVProtocol.h"
#include "tests/support/BusSimulator.h"
#include "tests/support/HttpExchange.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/ProgramSandbox.h"
#include "tests/support/ShownCells.h"
#include "tests/support/TimeScale.h"
#include "web/WebSocket.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <optional>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

constexpr qint64 kDayS = 86400;
const QList<int> kChannels { 73, 85, 109, 193, 256 };
// Each step is watched for longer than a cell's 5-s staleness time, so that every cell's
// timer fires at least once after it; a step has been checked only with this many
// samples at which every value was fresh, one of them after the staleness time.
constexpr qint64 kWatchMs = 6000;
constexpr qint64 kStaleMs = 5000;
constexpr int kMinFreshSamples = 10;

// Why the test shares the machine's network, or empty in a namespace of its own.
QString g_sharedNetwork;

// Sets libfaketime's offset of the wall clock from the real one, in seconds.
bool setWallOffset(qint64 seconds)
{
    QFile file(qEnvironmentVariable("FAKETIME_TIMESTAMP_FILE"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write((seconds < 0 ? "" : "+") + QByteArray::number(seconds) + '\n') > 0;
}

} // namespace

class TestClockStep : public QObject
{
    Q_OBJECT

private:
    // The cells and the HTTP texts that read " OFF" now.
    static QStringList offNow(QQuickWindow *window, quint16 httpPort)
    {
        QStringList off;
        const QMap<int, QString> shown = shownCells(window);
        for (int channel : kChannels) {
            if (shown.value(channel) == QStringLiteral(" OFF"))
                off << QStringLiteral("cell %1").arg(channel);
        }
        const QByteArray answer = httpBody(httpPort, QStringLiteral("fieldid=73,85,109,193"), {});
        if (answer.contains("OFF") || answer.isEmpty())
            off << QStringLiteral("HTTP: %1").arg(QString::fromUtf8(answer.simplified()));
        return off;
    }

    // Whether every value of the page arrived less than 4 s ago: only then is an " OFF" a
    // fault. A sender starved on a loaded machine may let a value age for real.
    static bool allFresh(DataStore &store)
    {
        const qint64 now = Clock::current().monotonicMs();
        return std::all_of(kChannels.cbegin(), kChannels.cend(), [&](int channel) {
            const std::optional<qint64> stored = store.GetChannelConfig(channel).storedMonotonicMs;
            return stored && now - *stored < 4000;
        });
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("FAKETIME_TIMESTAMP_FILE") || !setWallOffset(kDayS))
            QSKIP("libfaketime is not preloaded (package libfaketime)");
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(setWallOffset(0));
        if (before - QDateTime::currentMSecsSinceEpoch() < (kDayS - 10) * 1000)
            QSKIP("libfaketime does not step this process's wall clock");
    }
    void cleanupTestCase() { (void)setWallOffset(0); }

    void valuesStayLiveAcrossClockSteps()
    {
        ProgramSandbox sandbox;
        // The machine's clocks, which libfaketime steps: the sandbox's fake clock would
        // stand still. No network time is sent, so the program never sets the clock.
        Clock::install(nullptr);
        Startup startup(*qGuiApp);
        auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().value(0));
        QVERIFY(window);
        const quint16 httpPort = startup.webSocket().serverPort();

        // The built-in second page: heading, wind speed and direction, depth, position.
        startup.store().SetActivePage(1);
        QTRY_COMPARE(shownCells(window).keys(), kChannels);

        // Values once a second, as the bus sends most of them.
        BusSimulator simulator;
        QVERIFY(simulator.start(KVProtocol::cPortFastnet, 60, { "--rate", "1" }));
        QTRY_VERIFY_WITH_TIMEOUT(offNow(window, httpPort).isEmpty(), scaledMs(10000));

        for (const qint64 offset : { qint64(60), qint64(0), -kDayS, qint64(0) }) {
            QVERIFY(setWallOffset(offset));
            QElapsedTimer watched;
            watched.start();
            int samples = 0;
            int fresh = 0;
            int freshLate = 0;
            while (watched.elapsed() < kWatchMs) {
                const qint64 at = watched.elapsed();
                const bool allAreFresh = allFresh(startup.store());
                const QStringList off = offNow(window, httpPort);
                QVERIFY2(!allAreFresh || off.isEmpty(),
                         qPrintable(QStringLiteral("after a step to %1 s: %2")
                                        .arg(offset)
                                        .arg(off.join(QStringLiteral(", ")))));
                ++samples;
                if (allAreFresh) {
                    ++fresh;
                    freshLate += at > kStaleMs ? 1 : 0;
                }
                QTest::qWait(100);
            }
            qInfo("after the step to %lld s every value was fresh in %d of %d samples, %d of "
                  "them after the cells' staleness time",
                  offset, fresh, samples, freshLate);
            // A value that was not fresh proves nothing either way: a machine that starved
            // the sender this much has not let the step be checked.
            if (fresh < kMinFreshSamples || freshLate == 0)
                QSKIP(qPrintable(QStringLiteral("the step to %1 s could not be checked, the "
                                                "values stopped coming: every value was fresh "
                                                "in %2 of %3 samples, %4 of them after the "
                                                "cells' 5-s staleness time; %5 needed, one "
                                                "after it. %6")
                                     .arg(offset)
                                     .arg(fresh)
                                     .arg(samples)
                                     .arg(freshLate)
                                     .arg(kMinFreshSamples)
                                     .arg(g_sharedNetwork.isEmpty()
                                                  ? QStringLiteral("The sender starved on a "
                                                                   "loaded machine.")
                                                  : QStringLiteral("On the machine's network "
                                                                   "(%1), another program that "
                                                                   "bound the display's port may "
                                                                   "have taken them.")
                                                            .arg(g_sharedNetwork))));
        }

        // Values that stop still turn " OFF", in the cells and over HTTP, the wall clock
        // stepped back a day on the way.
        simulator.stop();
        QVERIFY(setWallOffset(-kDayS));
        QTRY_COMPARE_WITH_TIMEOUT(offNow(window, httpPort).size(), kChannels.size() + 1, 10000);
    }
};

int main(int argc, char *argv[])
{
    // Before any thread exists, so that every thread of the test, and the simulator it
    // starts, live in the namespace.
    g_sharedNetwork = enterPrivateLoopback();
    QGuiApplication app(argc, argv);
    if (!g_sharedNetwork.isEmpty())
        qInfo("on the machine's network: %s", qPrintable(g_sharedNetwork));
    TestClockStep test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_clockstep.moc"
