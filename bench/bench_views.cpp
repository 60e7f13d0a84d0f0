// Cost of a channel value on its way through the views: the back end's update, the
// routing to the cells of the channel and the fitted text, for a page of 1 and of 9
// visible cells; the frame that the software renderer then draws; and a display-network
// datagram up to the changed text of its cell, handed to the receive path directly and
// sent through a UDP socket to the program's own reader.

#include "app/Backend.h"
#include "app/Startup.h"
#include "bench/BenchHome.h"
#include "bench/BenchPanel.h"
#include "data/DataStore.h"
#include "data/Seams.h"
#include "network/KVProtocol.h"
#include "network/ProtocolHandler.h"
#include "tools/bussim/Wire.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

const char *const kNineCells[] = { "0 0 4 4", "4 0 4 4", "8 0 4 4", "0 4 4 4", "4 4 4 4",
                                   "8 4 4 4", "0 8 4 4", "4 8 4 4", "8 8 4 4" };

// The program, started once in a temporary home (its store and network objects live to
// the end of the process, as in the program), with its display network on loopback and
// away from this machine's serial ports, GPIO chips and I2C buses.
class Display
{
public:
    Display()
    {
        qputenv("ZELVO_DISPLAY_SUBNET", "127.0.0.0/8");
        m_startup = std::make_unique<Startup>(*qGuiApp);
    }

    // Shows a page of cells of one kind for the channels 1..count: one cell on the whole
    // screen, or nine on a 3 by 3 layout. False when the page did not appear.
    bool showPage(int count, Backend::CellType kind = Backend::TEXT)
    {
        QList<Backend::Cell> page;
        for (int i = 0; i < count; ++i) {
            const QStringList rect = QString::fromLatin1(count == 1 ? "0 0 12 12" : kNineCells[i])
                                         .split(QLatin1Char(' '));
            Backend::Cell cell;
            cell.index = i;
            cell.channel = { i + 1 };
            cell.x = rect[0].toInt();
            cell.y = rect[1].toInt();
            cell.spanX = rect[2].toInt();
            cell.spanY = rect[3].toInt();
            cell.type = kind;
            cell.min = 0;
            cell.max = 10;
            page.append(cell);
        }
        emit store().ConfigUpdate(page);
        auto *grid = window()->findChild<QQuickItem *>(QStringLiteral("gridMain"));
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            m_labels.clear();
            for (QQuickItem *item : grid->childItems()) {
                if (item->isVisible() && item->property("delegateType").toInt() == kind)
                    m_labels.append(item->findChild<QQuickItem *>(QStringLiteral("dataLabel")));
            }
            // Dials and bars take their first value at the end of the event-loop pass.
            if (m_labels.size() == count) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] DataStore &store() const { return m_startup->store(); }
    [[nodiscard]] QQuickWindow *window() const
    {
        return qobject_cast<QQuickWindow *>(m_startup->engine().rootObjects().value(0));
    }
    // The text of the cell of channel 1..n.
    [[nodiscard]] QString text(int channel) const
    {
        return m_labels.value(channel - 1)->property("text").toString();
    }

private:
    BenchHome m_home;
    std::unique_ptr<Startup> m_startup;
    QList<QQuickItem *> m_labels;
};

Display &display()
{
    static Display instance;
    return instance;
}

// Values as a boat-speed channel sends them: the digits change, the shape does not.
QStringList speedTexts()
{
    QStringList texts;
    for (int i = 0; i < 100; ++i)
        texts.append(QString::number(5 + i / 100.0, 'f', 2));
    return texts;
}

void BM_ValueThroughViews(benchmark::State &state)
{
    const int cells = int(state.range(0));
    const auto kind = Backend::CellType(state.range(1));
    if (!display().showPage(cells, kind)) {
        state.SkipWithError("page not shown");
        return;
    }
    const QStringList texts = speedTexts();
    int i = 0;
    for (auto _ : state) {
        display().store().SetChannelData(1 + i % cells, 5 + (i % texts.size()) / 100.0,
                                         texts[i % texts.size()], 0, 5);
        ++i;
    }
    if (display().text(1 + (i - 1) % cells) != texts[(i - 1) % texts.size()])
        state.SkipWithError("the cell did not show the value");
    state.counters["visible cells"] = cells;
}
BENCHMARK(BM_ValueThroughViews)
    ->ArgNames({ "cells", "kind" })
    ->ArgsProduct({ { 1, 9 }, { Backend::TEXT, Backend::ANALOGUE, Backend::BAR } })
    ->Unit(benchmark::kMicrosecond);

// Every cell of the page changes, then one frame is drawn into an image.
void BM_FrameAfterUpdates(benchmark::State &state)
{
    const int cells = int(state.range(0));
    if (!display().showPage(cells, Backend::CellType(state.range(1)))) {
        state.SkipWithError("page not shown");
        return;
    }
    const QStringList texts = speedTexts();
    int i = 0;
    for (auto _ : state) {
        for (int channel = 1; channel <= cells; ++channel)
            display().store().SetChannelData(channel, 5.0, texts[i % texts.size()], 0, 5);
        QImage frame = display().window()->grabWindow();
        benchmark::DoNotOptimize(frame);
        ++i;
    }
}
BENCHMARK(BM_FrameAfterUpdates)
    ->ArgNames({ "cells", "kind" })
    ->Args({ 1, Backend::TEXT })
    ->ArgsProduct({ { 9 }, { Backend::TEXT, Backend::ANALOGUE, Backend::BAR, Backend::GRAPH } })
    ->Unit(benchmark::kMillisecond);

// The frames the window's own render loop draws while nine cells change ten times a
// second, as on the board: each frame timed from the start of its scene-graph
// synchronisation to the end of its rendering, over five seconds. The figures are the
// median and the 95th percentile of the frame times; the iteration time is the CPU the
// GUI thread spent per frame, value handling included.
void BM_FramesAt10Hz(benchmark::State &state)
{
    const auto kind = Backend::CellType(state.range(0));
    if (!display().showPage(9, kind)) {
        state.SkipWithError("page not shown");
        return;
    }
    QQuickWindow *window = display().window();
    QList<double> frames;
    QElapsedTimer frame;
    const auto begin = QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [&frame] { frame.start(); },
        Qt::DirectConnection);
    const auto end = QObject::connect(
        window, &QQuickWindow::afterRendering, window,
        [&frame, &frames] {
            if (frame.isValid())
                frames.append(frame.nsecsElapsed() / 1e6);
        },
        Qt::DirectConnection);
    int tick = 0;
    QTimer feed;
    feed.setInterval(100);
    QObject::connect(&feed, &QTimer::timeout, [&tick] {
        for (int channel = 1; channel <= 9; ++channel) {
            // Dials swing over most of their face, other cells change their digits.
            const double value = 5 + 4 * std::sin((tick + channel) * 0.7);
            display().store().SetChannelData(channel, value * 36,
                                             QString::number(value * 36, 'f', 1), 0, 5);
        }
        ++tick;
    });
    for (auto _ : state) {
        frames.clear();
        const std::clock_t cpuStart = std::clock();
        feed.start();
        // The program's own event loop, which sleeps between events.
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        feed.stop();
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        if (frames.isEmpty()) {
            state.SkipWithError("no frame was drawn");
            break;
        }
        state.SetIterationTime(cpu / frames.size());
    }
    QObject::disconnect(begin);
    QObject::disconnect(end);
    if (frames.isEmpty())
        return;
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = double(frames.size());
    state.counters["p50 ms"] = frames.at(frames.size() / 2);
    state.counters["p95 ms"]
        = frames.at(std::min<qsizetype>(frames.size() - 1, frames.size() * 95 / 100));
}
BENCHMARK(BM_FramesAt10Hz)
    ->ArgNames({ "kind" })
    ->Arg(Backend::ANALOGUE)
    ->Arg(Backend::TEXT)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A display-network datagram with one Fastnet record for channel 1, boat speed in
// tenths of a knot.
QByteArray speedDatagram(qint16 tenths)
{
    return Wire::fastnetDatagram(Wire::DatagramHeader(),
                                 Wire::frame(Wire::kBroadcast, 5, Wire::kCommandData,
                                             Wire::record16(1, Wire::kOneDecimal, tenths)));
}

// The receive path called directly, as a reader calls it: header, Fastnet decoding,
// the store, the back end and the cell.
void BM_DatagramToCellText(benchmark::State &state)
{
    if (!display().showPage(9)) {
        state.SkipWithError("page not shown");
        return;
    }
    ProtocolHandler handler(&display().store(), nullptr);
    QList<QByteArray> datagrams;
    for (int i = 0; i < 100; ++i)
        datagrams.append(speedDatagram(qint16(50 + i)));
    int i = 0;
    for (auto _ : state) {
        QByteArray &datagram = datagrams[i % datagrams.size()];
        handler.HandleMessage(datagram, 0x7F000001, 40000, KVProtocol::cPortFastnet);
        ++i;
    }
    if (display().text(1) != display().store().GetChannelText(1)
        || display().store().GetChannelData(1) != (50 + (i - 1) % 100) / 10.0)
        state.SkipWithError("the cell did not show the value");
}
BENCHMARK(BM_DatagramToCellText)->Unit(benchmark::kMicrosecond);

// From the moment a datagram is sent on loopback to the program's own reader until the
// cell's text has changed: the kernel, the event loop's wake-up and the whole road.
void BM_UdpDatagramToCellText(benchmark::State &state)
{
    if (!display().showPage(9)) {
        state.SkipWithError("page not shown");
        return;
    }
    QUdpSocket socket;
    int i = 0;
    for (auto _ : state) {
        const qint16 tenths = qint16(100 + i % 2); // alternating, so that every datagram shows
        const QString before = display().text(1);
        socket.writeDatagram(speedDatagram(tenths), QHostAddress::LocalHost,
                             KVProtocol::cPortFastnet);
        QDeadlineTimer deadline(1000);
        while (display().text(1) == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (deadline.hasExpired()) {
            state.SkipWithError("the datagram did not reach the cell");
            break;
        }
        ++i;
    }
}
BENCHMARK(BM_UdpDatagramToCellText)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runPanelBenchmarks(argc, argv);
}
