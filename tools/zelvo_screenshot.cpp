// Starts the display in this process, offscreen, in a temporary home, shows a page of
// nine live cells and saves what the screen shows as a PNG. With a menu view named, it
// first walks there with key presses, as the keypad reports them. The scene runs on a
// clock of its own (SceneClock), from the same moment in every run, and the picture is
// taken once every animation has come to rest: the same tree draws the same bytes.
//
// Usage: zelvo_screenshot <output.png> [landscape|portrait]
//            [page|kinds|alarm|test|menu|dropdown|number|colour|colourlist|layout|channel|
//             eventlog|timer|statistics|about|network|remote|warning|graphs] [light|dark]
//   page: nine text cells; kinds: every cell kind; alarm: the alarm dialog over the
//   page of kinds; test: the keypad test page; menu, dropdown, number: the main menu, a
//   dropdown open and a number under edit, walked to with key presses; colour,
//   colourlist: the colour picker with its hue row open, and with its colour row open;
//   layout, channel: the page-layout preview and the channel selection of a cell;
//   eventlog, timer, statistics, about, network, remote: those system pages (remote
//   with three displays answering); warning: the main menu with the low-voltage warning
//   raised as the board's sensors raise it; graphs: nine graph cells over the six spans, with a
//   week of simulated history.
// Run it through tools/screenshots.sh, which sets the 800 by 480 offscreen screen.

#include "app/Backend.h"
#include "app/ButtonReader.h"
#include "app/Startup.h"
#include "app/Statistics.h"
#include "data/DataStore.h"
#include "data/Seams.h"
#include "graphs/GraphDataStore.h"
#include "menu/MenuDefines.h"
#include "menu/MenuHandler.h"
#include "network/DisplayNetwork.h"
#include "tests/support/StandInList.h"
#include "tools/SceneClock.h"
#include "tools/SimulatedHistory.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHashSeed>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <utility>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

struct Channel
{
    int number;
    double value;
    const char *text;
    // Rectangle on the 12 by 12 grid: column, row, column span, row span.
    int x, y, spanX, spanY;
    // The cell's kind on the page of every kind.
    Backend::CellType kind = Backend::TEXT;
};

// A racing page: speed and wind on top, heading and depth in the middle, timers below,
// under the built-in channel titles, as a display shows them until titles are set.
const Channel kPage[] = {
    { 65, 6.5, "6.50", 0, 0, 4, 4, Backend::ANALOGUE },
    { 77, 12.3, "12.3", 4, 0, 4, 4, Backend::BAR },
    { 81, -32, "32%P", 8, 0, 4, 4, Backend::ANALOGUE },
    { 73, 291, "291%", 0, 4, 4, 4, Backend::ANALOGUE },
    { 193, 9.2, "9.2", 4, 4, 4, 4, Backend::GRAPH },
    { 109, 225, "225%", 8, 4, 4, 4, Backend::BAR },
    { 117, 270, "-04:30", 0, 8, 4, 4 },
    { 220, 37805, "10:30:05", 4, 8, 4, 4 },
    { 256, 0, "N 50%12.35\nW 001%23.46", 8, 8, 4, 4 },
};

// Nine graph cells, each channel with its own preset, over every span.
struct GraphCell
{
    int channel;
    GraphPeriod period;
};
const GraphCell kGraphPage[] = {
    { 65, PERIOD_HOUR },  { 77, PERIOD_DAY },      { 81, PERIOD_15MIN },
    { 73, PERIOD_HOUR },  { 193, PERIOD_HALFDAY }, { 109, PERIOD_DAY },
    { 135, PERIOD_WEEK }, { 11, PERIOD_5MIN },     { 155, PERIOD_15MIN },
};

// The wall-clock time at which every scene starts (21 September 2026), so that nothing
// shown depends on the day the pictures are drawn.
constexpr qint64 kSceneStartMs = 1'790'000'000'000;

// Scene time from the last key press, value or warning to the picture: longer than the
// longest animation (a needle's or card's swing, the key highlight's fade, 1 s), shorter
// than the warning banner's 2-s flash and the key strip's 4 s after a key.
constexpr qint64 kSettleMs = 1500;
// A log viewer's first poll, a second after it is shown, and a frame.
constexpr qint64 kLogPollMs = 1000 + SceneClock::kFrameMs;

// The saved history of a week, loaded as at the first network time.
bool loadSimulatedWeek(Startup &startup)
{
    QFile file(GraphDataStore::cFileName);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(GraphHistoryFile::write(kSceneStartMs, SimulatedHistory::week())) <= 0)
        return false;
    file.close();
    startup.graphs().loadOldData(kSceneStartMs);
    return true;
}

// Waits in the machine's time, the scene's clock standing still, for work that finishes
// in it (a folder listing, a file read); the deadline only ends a hang.
bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Start-up tells the boot loader the orientation; not on the machine this runs on.
class NoCommands final : public CommandRunner
{
public:
    Result run(const QString &, const QStringList &, int) override { return { true, true, 0, {} }; }
};

// Nor does a scene join this machine's networks: with no interface on the display subnet
// it sends and receives nothing, whatever addresses the machine has, and shows none.
class NoInterfaces final : public HostInterfaces
{
public:
    QList<InterfaceAddress> addresses() const override { return {}; }
};

// A scene depends on nothing but the tree: every input of the board that the display
// reads gets the stand-in of tools/device_inputs.txt below the scene's home (main), with
// the list's plausible readings (12 V, 45 °C), whatever the caller set, so that a shell
// that sourced tools/device_env.sh draws the same bytes as any other. This machine's
// serial ports, GPIO chips, I2C buses and /sys are not the board's: what they hold, or
// lack (a missing voltage input reads as 0 V), must neither show in a picture nor raise a
// "Low Voltage" banner over it.

// The network page's counters are the scene's own, written before the list's stand-ins,
// which keep a file that is there: those of a display that has been on the network a
// while, not the list's idle interface that has never counted.
bool plantNetworkCounters(const QString &home)
{
    const QDir counters(StandIns::path(home, QStringLiteral("ZELVO_NET_STATISTICS_DIR")));
    if (!counters.mkpath(QStringLiteral(".")))
        return false;
    const std::pair<const char *, QByteArray> readings[] = {
        { "rx_bytes", "48213376\n" }, { "tx_bytes", "1920448\n" }, { "rx_packets", "412880\n" },
        { "tx_packets", "30112\n" },  { "rx_errors", "0\n" },      { "tx_errors", "0\n" },
    };
    for (const auto &[name, text] : readings) {
        QFile out(counters.filePath(QString::fromLatin1(name)));
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return false;
    }
    return true;
}

// The variant's own GPIO lines, display subnet and save hold-back; no start-up timing.
// The list's display network is loopback, where a display run beside the bus simulator
// hears it; a scene has no interface on the variant's subnet (NoInterfaces) and hears
// nothing.
void keepToTheVariant()
{
    for (const char *name : { "ZELVO_KEY_GPIO_LINE", "ZELVO_ALARM_GPIO_LINE", "ZELVO_DISPLAY_SUBNET",
                              "ZELVO_SAVE_HOLD_MS", "ZELVO_BENCH_FIRST_VALUE" })
        qunsetenv(name);
}

// A few lines as the log writer leaves them, for the viewers to show; dated after the
// scene's day, so that they, not a log the program writes itself, are the newest.
bool plantEventLog(const QString &home)
{
    const QDir folder(home + QStringLiteral("/www/logs/event_logs"));
    if (!folder.mkpath(QStringLiteral(".")))
        return false;
    QFile log(folder.filePath(QStringLiteral("event_log_2026_12_14.log")));
    const QByteArray lines = "17:02:11 - Info: Software Version:  \"1.22\"\n"
                             "17:02:11 - Info: Configuration Loaded.\n"
                             "17:02:12 - Info: MulticastReader:: Joined multicast group\n"
                             "17:02:13 - Warning: Triggered MOB from display\n"
                             "17:02:19 - Warning: Cleared MOB from display\n"
                             "17:03:40 - Info: Bootload triggered from menu\n"
                             "17:04:02 - Warning: Low voltage <11.5 V> & falling\n";
    return log.open(QIODevice::WriteOnly) && log.write(lines) == lines.size();
}

// A log viewer reads its file at its first poll, a second after it is shown, through a
// folder listing and a file read that finish in the machine's time, not the scene's: the
// scene waits for each, so that the poll finds the file and the picture shows it read.
bool showEventLog(SceneClock &clock, const QObject *view)
{
    const auto *folder = view->property("logFolder").value<QObject *>();
    if (!folder || !waitFor([folder] { return folder->property("count").toInt() > 0; }))
        return false;
    clock.advance(kLogPollMs);
    return waitFor([view] { return view->property("fileOffset").toInt() > 0; });
}

QString degrees(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('%'), QChar(0x00B0));
}

// The pages' own rows come with their pages; the pictures of a dropdown and of a number
// under edit use this example page, placed first in "This Display".
MenuRows exampleRows;
int exampleChoice = 1;
int exampleNumber = 125;

void addExamplePage()
{
    auto choice = QSharedPointer<MenuPageItemDropdown>::create();
    choice->label = QStringLiteral("Choice");
    choice->kind = RowDropdown;
    choice->currentValue = [](DataStore *, MenuHandler *, Backend *) { return exampleChoice; };
    for (const char *text : { "First", "Second", "Third", "Fourth" }) {
        MenuPageItemOption option;
        option.value = QString::fromLatin1(text);
        choice->options << option;
    }
    auto number = QSharedPointer<MenuPageItemNumeric>::create();
    number->label = QStringLiteral("Number");
    number->kind = RowNumeric;
    number->digits = 3;
    number->decimals = 1;
    number->unit = QStringLiteral("kt");
    number->allownegative = true;
    number->currentValue = [](DataStore *, MenuHandler *, Backend *) { return exampleNumber; };
    exampleRows << choice << number << EmptyDropdown;

    auto page = MenuPagePtr::create();
    page->title = QStringLiteral("Example Page");
    page->items = &exampleRows;
    page->data = &EmptyDataEntry;
    MenuInterface::buildTree();
    MenuInterface::displayMenu->items.prepend(page);
}

// One key pressed and let go, as the microcontroller reports it.
void press(ButtonReader *keys, int bit)
{
    keys->handleButtonMessage(QString::number(1 << bit));
    keys->handleButtonMessage(QStringLiteral("0"));
    QCoreApplication::processEvents();
}

bool walkTo(const QString &view)
{
    auto *keys = qApp->findChild<ButtonReader *>();
    if (!keys)
        return false;
    enum { Page = 0, Up = 1, Down = 2, Menu = 3 };
    const QList<int> toDisplayList { Menu, Down, Down, Down, Menu };
    QList<int> steps;
    if (view == QLatin1String("menu") || view == QLatin1String("warning"))
        steps = { Menu, Down, Down };
    else if (view == QLatin1String("dropdown"))
        steps = toDisplayList + QList<int> { Menu, Menu, Down };
    else if (view == QLatin1String("number"))
        steps = toDisplayList + QList<int> { Menu, Down, Menu, Menu, Up, Up };
    // The colour picker on "Border Colour - Day": a custom colour with its hue row open,
    // and the colour row open on "Preset 3".
    else if (view == QLatin1String("colour"))
        steps = { Menu, Down, Down, Menu, Down, Down, Down, Menu, Down, Menu, Down, Down };
    else if (view == QLatin1String("colourlist"))
        steps = { Menu, Down, Down, Menu, Down, Down, Down, Menu, Menu, Up };
    else if (view == QLatin1String("layout")) // "Page Layout", three cells previewed
        steps = { Menu, Down, Down, Menu, Down, Down, Menu, Menu, Down, Down };
    else if (view == QLatin1String("channel")) // "Data Channel" of a cell, a group open
        steps = { Up, Menu, Menu, Menu, Down };
    // The system pages (the example page stands first in "This Display").
    else if (view == QLatin1String("eventlog"))
        steps = { Menu, Up, Menu };
    else if (view == QLatin1String("timer"))
        steps = { Menu, Down, Menu };
    else if (view == QLatin1String("statistics"))
        steps = toDisplayList + QList<int> { Down, Down, Down, Down, Down, Down, Menu };
    else if (view == QLatin1String("about"))
        steps = toDisplayList + QList<int> { Down, Down, Down, Down, Down, Down, Down, Menu };
    else if (view == QLatin1String("network"))
        steps = { Menu, Down, Down, Down, Down, Menu, Down, Menu };
    else if (view == QLatin1String("remote"))
        steps = { Menu, Down, Down, Down, Down, Menu, Menu };
    else
        return false;
    for (int bit : std::as_const(steps))
        press(keys, bit);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png> [landscape|portrait]\n", argv[0]);
        return 2;
    }
    // Qt seeds its hash tables at random in each run, and the order in which they hand
    // glyphs to a glyph cache shows in the edges of text drawn through OpenGL.
    QHashSeed::setDeterministicGlobalSeed();
    const QString output = QFile::decodeName(argv[1]);
    const bool portrait = argc > 2 && qstrcmp(argv[2], "portrait") == 0;
    const QByteArray scene = argc > 3 ? QByteArray(argv[3]) : QByteArray("page");
    const bool dark = argc > 4 && qstrcmp(argv[4], "dark") == 0;
    const bool colourView = scene == "colour" || scene == "colourlist";
    const bool menuView = scene == "menu" || scene == "dropdown" || scene == "number"
        || scene == "layout" || scene == "channel" || colourView || scene == "eventlog"
        || scene == "timer" || scene == "statistics" || scene == "about" || scene == "network"
        || scene == "remote" || scene == "warning";

    QTemporaryDir home;
    qputenv("ZELVO_HOME", QFile::encodeName(home.path()));
    if (!plantNetworkCounters(home.path()))
        return 1;
    const StandIns::Scoped standIns(home.path());
    keepToTheVariant();
    qputenv("ZELVO_HTTP_PORT", "0"); // not the port of a display running beside it
    // As main sets them: the locale, and the event log reads its file.
    qputenv("LANG", "C.UTF-8");
    qputenv("QML_XHR_ALLOW_FILE_READ", "1");
    QDir::setCurrent(home.path());
    QFile serial(home.filePath(QStringLiteral("serial")));
    if (!serial.open(QIODevice::WriteOnly) || serial.write("PNZ4471K209") != 11)
        return 1;
    serial.close();

    // The event log page and the keypad test page show the event log.
    const char *logView = scene == "eventlog" ? "eventLogPage"
        : scene == "test"                     ? "eventLogArea"
                                              : nullptr;
    if (logView && !plantEventLog(home.path()))
        return 1;

    NoCommands commands;
    CommandRunner::install(&commands);
    NoInterfaces interfaces;
    HostInterfaces::install(&interfaces);
    // Every frame on this thread, where the scene's clock drives the animations: the
    // threaded render loop would bring an animation driver of its own.
    qputenv("QSG_RENDER_LOOP", "basic");
    // A frame asked for is drawn at the scene's next step, as the board draws one every
    // 16 ms, not after a few ms of the machine's time: which states were drawn on the way
    // shows in the last frame (the software renderer repaints only what changed, and the
    // glyph caches of text drawn through OpenGL keep the order of the texts drawn).
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    SceneClock clock(kSceneStartMs);
    Startup startup(app);
    DataStore &store = startup.store();
    if (portrait)
        startup.backend().changeOrientation(Qt::PortraitOrientation);
    startup.backend().setProperty("darkMode", dark);

    QList<Backend::Cell> cells;
    if (scene == "graphs") {
        if (!loadSimulatedWeek(startup))
            return 1;
        // Graph cells ask the store for their cell, so the page is configured there.
        const int page = store.GetActivePage(false);
        store.SetCellCount(page, 9,
                           QStringLiteral("0 0 4 4,4 0 4 4,8 0 4 4,0 4 4 4,4 4 4 4,8 4 4 4,"
                                          "0 8 4 4,4 8 4 4,8 8 4 4"));
        for (int i = 0; i < 9; ++i) {
            const GraphCell &graph = kGraphPage[i];
            store.SetChannel(page, i, graph.channel);
            store.SetCellType(page, i, Backend::GRAPH);
            store.SetGraphPeriod(page, i, graph.period);
        }
        cells = store.GetCellDefinitions(page);
    }
    for (const Channel &channel : kPage) {
        if (scene == "graphs")
            break;
        Backend::Cell cell;
        cell.index = int(cells.size());
        cell.channel = { channel.number };
        cell.heading = store.GetChannelTitle(channel.number, false);
        cell.x = channel.x;
        cell.y = channel.y;
        cell.spanX = channel.spanX;
        cell.spanY = channel.spanY;
        if (scene != "page" && !menuView)
            cell.type = channel.kind;
        if (cell.type == Backend::BAR) {
            cell.min = 0;
            cell.max = channel.number == 77 ? 30 : 360;
        }
        cell.colourMisc = QColor(QStringLiteral("#c00000"));
        // A value drawn inside a dial's black disc needs a colour that shows on it.
        if (cell.type == Backend::ANALOGUE)
            cell.colourData = QColor(QStringLiteral("#1e90ff"));
        cells.append(cell);
    }
    emit store.ConfigUpdate(cells);

    auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().value(0));
    if (!window)
        return 1;
    auto *grid = window->findChild<QQuickItem *>(QStringLiteral("gridMain"));
    // The window's first frame, drawn when the window server shows it, before the scene
    // moves on.
    if (!grid || !waitFor([window, grid] { return window->isExposed() && grid->isVisible(); }))
        return 1;
    if (scene == "graphs") {
        for (const GraphCell &graph : kGraphPage) {
            const double value = SimulatedHistory::value(graph.channel, 0);
            store.SetChannelData(graph.channel, value, QString::number(value, 'f', 1), 0, 5);
        }
    } else {
        for (const Channel &channel : kPage)
            store.SetChannelData(channel.number, channel.value, degrees(channel.text), 0, 5);
    }

    Backend &backend = startup.backend();
    if (colourView)
        store.SetColour(store.GetActivePage(false), 0, BORDER_COLOUR,
                        QColor(QStringLiteral("#2a7fbf")), false, -1);
    if (menuView) {
        addExamplePage();
        if (!walkTo(QString::fromLatin1(scene))) {
            std::fprintf(stderr, "unknown menu view %s\n", scene.constData());
            return 2;
        }
        if (scene == "remote") {
            // Three displays answer the discovery, two of them with their serial numbers.
            auto *menu = qApp->findChild<MenuHandler *>();
            for (const uchar node : { 70, 64, 212 }) {
                s_RemoteDisplay display;
                display.node = node;
                display.page = 2;
                display.channel = 65;
                display.instance = node;
                if (menu)
                    menu->RemoteDisplay(display);
            }
            if (menu) {
                menu->RemoteDisplaySerial(SENDER_ID_DISPLAY, 64, QStringLiteral("PNZ4471K311"));
                menu->RemoteDisplaySerial(SENDER_ID_DISPLAY, 212, QStringLiteral("PNZ4471K187"));
            }
        }
    }
    if (scene == "warning")
        emit startup.statistics().lowVoltageWarning();
    if (scene == "alarm") {
        emit backend.alarmModelEmitted(store.GetChannelTitle(193, false), 193);
        backend.setProperty("state", QStringLiteral("ALARM"));
        store.SetChannelData(193, 2.1, QStringLiteral("2.1"), 0, 5);
    } else if (scene == "test") {
        backend.setProperty("state", QStringLiteral("TEST"));
        emit backend.buttonPress(1);
        emit backend.testPageText(QStringLiteral("[TX]O\n[RX]OK\n[TX]L5\nG\n[RX]OFFSET 12 -3 7\r"),
                                  QStringLiteral("OFFSET 12 -3 7"));
    }

    if (logView) {
        const auto *view = window->findChild<QObject *>(QString::fromLatin1(logView));
        if (!view || !showEventLog(clock, view)) {
            std::fprintf(stderr, "the event log was not shown\n");
            return 1;
        }
        clock.advance(kSettleMs - kLogPollMs);
    } else {
        clock.advance(kSettleMs);
    }

    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(output)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
