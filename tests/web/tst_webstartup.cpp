// The HTTP control interface as the start-up wires it: curl against the program's own
// listener (a free port on loopback), and what the display does about each request.

#include "app/Backend.h"
#include "app/QMLStateMachine.h"
#include "app/Startup.h"
#include "data/DataStore.h"
#include "graphs/GraphDataStore.h"
#include "network/KVProtocol.h"
#include "tests/support/BusSimulator.h"
#include "tests/support/ProgramSandbox.h"
#include "tests/support/TimeScale.h"
#include "web/WebSocket.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

class TestWebStartup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramSandbox> m_sandbox;
    std::unique_ptr<Startup> m_startup;

    // curl's output for one query; the event loop runs meanwhile, so the listener in
    // this process answers. curl is a program of its own, which the trace starts slowly.
    QByteArray curl(const QString &query)
    {
        QProcess process;
        process.start(QStringLiteral("curl"),
                      { QStringLiteral("-s"), QStringLiteral("-g"), QStringLiteral("--max-time"),
                        QString::number(scaledMs(5000) / 1000),
                        QStringLiteral("http://127.0.0.1:%1/?%2")
                            .arg(m_startup->webSocket().serverPort())
                            .arg(query) });
        if (!process.waitForStarted(scaledMs(30000)))
            return "curl did not start";
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; },
                             scaledMs(10000)))
            return "curl did not finish";
        return process.readAllStandardOutput();
    }
    [[nodiscard]] Backend::State backendState() const
    {
        return m_startup->backend().property("state").value<Backend::State>();
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
            QSKIP("curl is not installed (tools/setup.sh installs it)");
        m_sandbox = std::make_unique<ProgramSandbox>();
        m_startup = std::make_unique<Startup>(*qGuiApp);
        QVERIFY(m_startup->webSocket().serverPort() != 0);
        // The machine starts in the event loop; signals before that would be lost.
        QTRY_VERIFY(m_startup->stateMachine().isRunning());
        QCOMPARE(backendState(), Backend::DATA);
    }
    void cleanupTestCase()
    {
        m_startup.reset();
        m_sandbox.reset();
    }

    void version() { QCOMPARE(curl(QStringLiteral("version=1")), QByteArray("1.22")); }

    void pagesStepBothWays()
    {
        DataStore &store = m_startup->store();
        const int pages = store.GetNumberPages();
        QVERIFY(pages > 2);
        store.SetActivePage(0);
        QCOMPARE(curl(QStringLiteral("page=next")), QByteArray("Next page"));
        QCOMPARE(store.GetActivePage(false), 1);
        QTRY_COMPARE(m_startup->backend().property("currentPage").toInt(), 1);
        QCOMPARE(curl(QStringLiteral("page=prev")), QByteArray("Prev page"));
        QCOMPARE(store.GetActivePage(false), 0);
        // Back from the first page: the last one.
        (void)curl(QStringLiteral("page=prev"));
        QCOMPARE(store.GetActivePage(false), pages - 1);
        QCOMPARE(curl(QStringLiteral("page=2")), QByteArray("Set display to page number: 2"));
        QCOMPARE(store.GetActivePage(false), 2);
        // Only the low 8 bits count, and a page beyond the last is the first.
        (void)curl(QStringLiteral("page=257"));
        QCOMPARE(store.GetActivePage(false), 1);
        (void)curl(QStringLiteral("page=99"));
        QCOMPARE(store.GetActivePage(false), 0);
    }

    void testPageOpensAndCloses()
    {
        (void)curl(QStringLiteral("testpage=true"));
        QTRY_COMPARE(backendState(), Backend::TEST);
        (void)curl(QStringLiteral("testpage=true"));
        QTest::qWait(scaledMs(100));
        QCOMPARE(backendState(), Backend::TEST);
        // Anything but "true" closes it; from the data screen it does nothing.
        (void)curl(QStringLiteral("testpage=TRUE"));
        QTRY_COMPARE(backendState(), Backend::DATA);
        (void)curl(QStringLiteral("testpage=false"));
        QTest::qWait(scaledMs(100));
        QCOMPARE(backendState(), Backend::DATA);
    }

    void bootloaderAnswersNothing()
    {
        // Without its serial line the link sends nothing to the boot loader.
        QCOMPARE(curl(QStringLiteral("bootload=1")), QByteArray());
    }

    void simulatedValuesCanBeRead()
    {
        BusSimulator bus;
        QVERIFY(bus.start(KVProtocol::cPortFastnet, 50));
        QTRY_VERIFY_WITH_TIMEOUT(m_startup->store().GetChannelText(65) != QStringLiteral(" OFF"),
                                 scaledMs(10000));
        const QByteArray lines = curl(QStringLiteral("fieldid=65,uptime"));
        QVERIFY2(
            QRegularExpression(QStringLiteral("^65= +[0-9.]+\r\nuptime= \\d\\d:\\d\\d:\\d\\d\r\n$"))
                .match(QString::fromUtf8(lines))
                .hasMatch(),
            lines.constData());
        const QByteArray json = curl(QStringLiteral("fieldjson={\"65\":{\"id\":7}}"));
        QVERIFY2(json.startsWith("{\"65\":{\"da\":\"") && json.contains("\"id\":7,\"ra\":"),
                 json.constData());

        // The history closes a 5-minute sample every 375 ms; the newest is 799. One that
        // holds a value is waited for.
        const auto sampled = [this] {
            const QList<QPointF> points = m_startup->graphs().getGraph(PERIOD_5MIN, 65);
            return std::any_of(points.cbegin(), points.cend(),
                               [](const QPointF &point) { return !qIsNaN(point.y()); });
        };
        QTRY_VERIFY(sampled());
        const QByteArray history = curl(QStringLiteral("graph=5min&channel=65"));
        QVERIFY2(QRegularExpression(QStringLiteral("^(\\d+,(nan|[0-9.e+-]+);)*799,[^;]+;$"))
                         .match(QString::fromUtf8(history))
                         .hasMatch()
                     && QRegularExpression(QStringLiteral(",[0-9.e+-]+;"))
                            .match(QString::fromUtf8(history))
                            .hasMatch(),
                 history.constData());
    }
};

QTEST_MAIN(TestWebStartup)
#include "tst_webstartup.moc"
