// Pages changed faster than the display builds them, from every road to a page change:
// the page key on the microcontroller's serial line, HTTP, and automatic page switching.
// The whole program runs in this process on the built-in pages (text, dials, graphs and
// bars); every change counts, and the display ends alive on the page they add up to, with
// that page's cells shown and bound.

#include "app/Backend.h"
#include "app/QMLStateMachine.h"
#include "app/Startup.h"
#include "data/DataStore.h"
#include "tests/support/FakeMicrocontroller.h"
#include "tests/support/HttpExchange.h"
#include "tests/support/ProgramSandbox.h"
#include "tests/support/ShownCells.h"
#include "tests/support/TimeScale.h"
#include "web/WebSocket.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

constexpr int kStepMs = 40;
// Far more than any drive takes, even on a loaded machine: a display that stops answering
// ends the drive, and the checks after it say what is missing.
constexpr int kDriveLimitMs = 60000;
// For the program to start, and to catch up with the pages queued by a drive.
constexpr int kSettleLimitMs = 30000;

// Runs the event loop as the program's own runs, calling step every kStepMs until it
// returns false. A test's wait would delete what one pass of the loop let go before the
// next pass, which the program's loop does not: the fault this drives at would hide.
void drive(const std::function<bool(int)> &step)
{
    QEventLoop loop;
    QTimer timer;
    int count = 0;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (!step(count++))
            loop.quit();
    });
    QTimer::singleShot(scaledMs(kDriveLimitMs), &loop, &QEventLoop::quit);
    timer.start(kStepMs);
    loop.exec();
}

// The channels that the cells of a page show, sorted.
QList<int> channelsOf(DataStore &store, int page)
{
    QList<int> channels;
    for (const Backend::Cell &cell : store.GetCellDefinitions(page))
        channels.append(cell.channel.value(0, -1).toInt());
    std::sort(channels.begin(), channels.end());
    return channels;
}

} // namespace

class TestPageChanges : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramSandbox> m_sandbox;
    std::unique_ptr<FakeMicrocontroller> m_microcontroller;
    std::unique_ptr<Startup> m_startup;
    QQuickWindow *m_window = nullptr;

    DataStore &store() const { return m_startup->store(); }

    // The program started on its first page, its heartbeat answered.
    bool start()
    {
        m_sandbox = std::make_unique<ProgramSandbox>();
        m_microcontroller = std::make_unique<FakeMicrocontroller>();
        m_microcontroller->answer("HB", "WD\n");
        m_startup = std::make_unique<Startup>(*qGuiApp);
        m_window = qobject_cast<QQuickWindow *>(m_startup->engine().rootObjects().value(0));
        return m_window
            && QTest::qWaitFor(
                   [this] {
                       return m_startup->stateMachine().isRunning()
                           && shownCells(m_window).keys() == channelsOf(store(), 0);
                   },
                   scaledMs(kSettleLimitMs));
    }

    // The display has ended on page and shows it, every cell bound.
    void verifyShown(int page)
    {
        const int limit = scaledMs(kSettleLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(store().GetActivePage(false), page, limit);
        QTRY_COMPARE_WITH_TIMEOUT(m_startup->backend().property("currentPage").toInt(), page,
                                  limit);
        QTRY_COMPARE_WITH_TIMEOUT(shownCells(m_window).keys(), channelsOf(store(), page), limit);
        QCOMPARE(m_startup->backend().property("state").value<Backend::State>(), Backend::DATA);
    }

private slots:
    void cleanup()
    {
        m_startup.reset();
        m_microcontroller.reset();
        m_sandbox.reset();
    }

    // Each row: what the microcontroller sends, one piece every kStepMs, over and over,
    // and the presses in one round of it. Three presses in one piece are what a display
    // that fell behind reads at once, and what a microcontroller that repeats its reports
    // sends.
    void pageKeyPressedFast_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("presses");
        QTest::newRow("pressed and let go every 40 ms")
            << QList<QByteArray> { "KB1\r\n", "KB0\r\n" } << 1;
        QTest::newRow("three presses at once")
            << QList<QByteArray> { "KB1\r\nKB0\r\nKB1\r\nKB0\r\nKB1\r\nKB0\r\n" } << 3;
    }

    void pageKeyPressedFast()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, presses);
        QVERIFY(start());
        const int pages = store().GetNumberPages();
        QVERIFY2(pages >= 6, "the built-in pages hold every kind of cell");

        // Past three rounds of the pages, so that every page gives way to the next one
        // while it is still being built.
        const int rounds = (3 * pages + 1) / presses + 1;
        drive([&](int step) {
            if (step == rounds * pieces.size())
                return false;
            m_microcontroller->send(pieces.at(step % pieces.size()));
            return true;
        });
        verifyShown(rounds * presses % pages);
    }

    // "page=next" in bursts of three requests, a burst every kStepMs or once the one before
    // is answered, whichever is later (one address may hold only eight connections).
    void pageChangedFastOverHttp()
    {
        QVERIFY(start());
        const int pages = store().GetNumberPages();
        const quint16 port = m_startup->webSocket().serverPort();
        const int requests = 3 * (pages + 1);

        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        int closed = 0;
        int answered = 0;
        drive([&](int) {
            if (closed < int(sockets.size()))
                return true;
            if (int(sockets.size()) == requests)
                return false;
            for (int i = 0; i < 3; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                QTcpSocket *raw = socket.get();
                QObject::connect(raw, &QTcpSocket::connected, raw, [raw] {
                    raw->write(httpGetRequest(QStringLiteral("page=next")));
                });
                QObject::connect(raw, &QTcpSocket::stateChanged, raw,
                                 [raw, &closed, &answered](QAbstractSocket::SocketState state) {
                                     if (state != QAbstractSocket::UnconnectedState)
                                         return;
                                     ++closed;
                                     if (raw->readAll().contains("Next page"))
                                         ++answered;
                                 });
                raw->connectToHost(QHostAddress::LocalHost, port);
                sockets.push_back(std::move(socket));
            }
            return true;
        });
        QCOMPARE(int(sockets.size()), requests);
        QCOMPARE(answered, requests);
        verifyShown(requests % pages);
    }

    // The true wind angle jumping between the close-hauled and the running band, the pages
    // of which switch at once: page 0, its one cell made a bar, and page 2, a dial and text.
    void pageSwitchedFastByTheWindAngle()
    {
        QVERIFY(start());
        store().SetCellType(0, 0, Backend::BAR);
        store().SetContextSwitchingEnabled(true);
        const QList<double> burst { 170, 20, 170, 20, 170 };
        drive([&](int step) {
            if (step == 12)
                return false;
            // A burst of datagrams read at once.
            for (double angle : burst)
                store().SetChannelData(89, angle, QString::number(angle), 0, 1);
            return true;
        });
        verifyShown(2);
    }
};

QTEST_MAIN(TestPageChanges)
#include "tst_pagechanges.moc"
