// Cost of a channel value on its way through the views: the back end's update, the
// routing to the cells of the channel and the fitted text, for a page of 1 and of 9
// visible cells; the frame that the software renderer then draws; and a received Fastnet
// frame up to the changed text of its cell.

#include "app/Backend.h"
#include "app/Startup.h"
#include "data/DataStore.h"
#include "data/Seams.h"
#include "network/FastNetUtils.h"
#include "network/FastnetHandler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

// Start-up tells the boot loader the orientation; not on the machine this runs on.
class NoCommands final : public CommandRunner
{
public:
    Result run(const QString &, const QStringList &, int) override { return { true, true, 0, {} }; }
};

const char *const kNineCells[] = { "0 0 4 4", "4 0 4 4", "8 0 4 4", "0 4 4 4", "4 4 4 4",
                                   "8 4 4 4", "0 8 4 4", "4 8 4 4", "8 8 4 4" };

// This machine's serial ports, GPIO chips and I2C buses are not the board's: the display
// is pointed at paths below its home that do not exist, and runs on without them.
void keepOffTheDevices(const QString &home)
{
    for (const char *name : { "ZELVO_SERIAL_DEVICE", "ZELVO_KEY_GPIO_CHIP", "ZELVO_ALARM_GPIO_CHIP",
                              "ZELVO_I2C_DEVICE" }) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, QFile::encodeName(home + QStringLiteral("/dev/") + QString::fromLatin1(name)));
    }
}

// The program started in a temporary home, showing a page of cells for channels 1..n
// (one cell on the whole screen, or nine on a 3 by 3 layout).
class Display
{
public:
    explicit Display(int cells)
    {
        qputenv("ZELVO_HOME", QFile::encodeName(m_home.path()));
        keepOffTheDevices(m_home.path());
        QDir::setCurrent(m_home.path());
        m_startup = std::make_unique<Startup>(*qGuiApp);

        QList<Backend::Cell> page;
        for (int i = 0; i < cells; ++i) {
            const QStringList rect = QString::fromLatin1(cells == 1 ? "0 0 12 12" : kNineCells[i])
                                             .split(QLatin1Char(' '));
            Backend::Cell cell;
            cell.index = i;
            cell.channel = { i + 1 };
            cell.x = rect[0].toInt();
            cell.y = rect[1].toInt();
            cell.spanX = rect[2].toInt();
            cell.spanY = rect[3].toInt();
            page.append(cell);
        }
        emit m_startup->store().ConfigUpdate(page);
        auto *grid = window()->findChild<QQuickItem *>(QStringLiteral("gridMain"));
        QDeadlineTimer deadline(5000);
        while (!grid->isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (QQuickItem *item : grid->childItems()) {
            if (item->isVisible())
                m_labels.append(item->findChild<QQuickItem *>(QStringLiteral("dataLabel")));
        }
    }

    ~Display()
    {
        // The program never frees its store; here each benchmark cleans up after itself.
        DataStore *store = &m_startup->store();
        m_startup.reset();
        delete store;
    }

    [[nodiscard]] DataStore &store() const { return m_startup->store(); }
    [[nodiscard]] QQuickWindow *window() const
    {
        return qobject_cast<QQuickWindow *>(m_startup->engine().rootObjects().value(0));
    }
    [[nodiscard]] QString text(int cell) const { return m_labels.value(cell)->property("text").toString(); }
    [[nodiscard]] int cellCount() const { return int(m_labels.size()); }

private:
    QTemporaryDir m_home;
    std::unique_ptr<Startup> m_startup;
    QList<QQuickItem *> m_labels;
};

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
    Display display(int(state.range(0)));
    if (display.cellCount() != state.range(0)) {
        state.SkipWithError("page not shown");
        return;
    }
    const QStringList texts = speedTexts();
    int i = 0;
    for (auto _ : state) {
        const int channel = 1 + i % int(state.range(0));
        display.store().SetChannelData(channel, 5.0, texts[i % texts.size()], 0, 5);
        ++i;
    }
    if (display.text((i - 1) % int(state.range(0))) != texts[(i - 1) % texts.size()])
        state.SkipWithError("the cell did not show the value");
    state.counters["visible cells"] = double(state.range(0));
}
BENCHMARK(BM_ValueThroughViews)->Arg(1)->Arg(9)->Unit(benchmark::kMicrosecond);

// Every cell of the page changes, then one frame is drawn into an image.
void BM_FrameAfterUpdates(benchmark::State &state)
{
    Display display(int(state.range(0)));
    const QStringList texts = speedTexts();
    int i = 0;
    for (auto _ : state) {
        for (int channel = 1; channel <= state.range(0); ++channel)
            display.store().SetChannelData(channel, 5.0, texts[i % texts.size()], 0, 5);
        QImage frame = display.window()->grabWindow();
        benchmark::DoNotOptimize(frame);
        ++i;
    }
}
BENCHMARK(BM_FrameAfterUpdates)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond);

// A Fastnet data frame with one boat-speed record for channel 1, as it arrives in a
// datagram, decoded into the store and shown.
std::vector<quint8> speedFrame(int hundredths)
{
    std::vector<quint8> frame = { 0xFF, 0x05, 4, 0x01, 0x00, 0x01, 0x81, quint8(hundredths >> 8),
                                  quint8(hundredths) };
    frame[4] = FastNetUtils::CalculateHeaderChecksum({ frame[0], frame[1], frame[2], frame[3] });
    return frame;
}

void BM_FastnetFrameToCellText(benchmark::State &state)
{
    Display display(9);
    FastnetHandler handler(&display.store());
    std::vector<std::vector<quint8>> frames;
    for (int i = 0; i < 100; ++i)
        frames.push_back(speedFrame(500 + i));
    int i = 0;
    for (auto _ : state) {
        const std::vector<quint8> &frame = frames[i % frames.size()];
        handler.HandleMessage(frame.data(), uchar(frame.size()), SENDER_ID_DISPLAY, 0);
        ++i;
    }
    if (display.store().GetChannelData(1) != (500 + (i - 1) % 100) / 100.0
        || display.text(0) != display.store().GetChannelText(1))
        state.SkipWithError("the cell did not show the value");
}
BENCHMARK(BM_FastnetFrameToCellText)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // An 800 by 480 panel without a display server.
    QTemporaryDir config;
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({ "screens": [ { "name": "panel", "x": 0, "y": 0, "width": 800,
                          "height": 480, "logicalDpi": 96, "logicalBpi": 96, "dpr": 1 } ] })")
                   <= 0)
        return 1;
    file.close();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QFile::encodeName(QStringLiteral("offscreen:configfile=") + screens));

    NoCommands commands;
    CommandRunner::install(&commands);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
