// Start-up to the first live value, once per process: from the process's start (as the
// kernel counts it) to the program's window and engine ready, then the page of nine cells
// of one kind built, then the first frame that shows the first values. Run it several
// times (a fresh process each) and take the median:
//
//   for i in 1 2 3 4 5; do QT_QUICK_BACKEND=software bench_startup dial; done
//
// Kinds: text, dial, bar, graph, mixed (three text, three dial, two bar, one graph).

#include "app/Backend.h"
#include "app/FirstValueProbe.h"
#include "app/Startup.h"
#include "bench/BenchHome.h"
#include "bench/BenchPanel.h"
#include "data/DataStore.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

const int kChannels[] = { 65, 73, 77, 81, 85, 89, 109, 193, 11 };
const char *const kPlaces[] = { "0 0 4 4", "4 0 4 4", "8 0 4 4", "0 4 4 4", "4 4 4 4",
                                "8 4 4 4", "0 8 4 4", "4 8 4 4", "8 8 4 4" };

Backend::CellType kindOf(const QByteArray &page, int i)
{
    if (page == "dial")
        return Backend::ANALOGUE;
    if (page == "bar")
        return Backend::BAR;
    if (page == "graph")
        return Backend::GRAPH;
    if (page == "mixed") {
        static const Backend::CellType mixed[] = { Backend::TEXT, Backend::ANALOGUE, Backend::BAR,
                                                   Backend::TEXT, Backend::ANALOGUE, Backend::BAR,
                                                   Backend::TEXT, Backend::ANALOGUE, Backend::GRAPH };
        return mixed[i];
    }
    return Backend::TEXT;
}

bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Every time is counted from the process's start as the kernel has it.
    const auto since = &FirstValueProbe::secondsSinceProcessStart;
    const QByteArray page = argc > 1 ? QByteArray(argv[1]) : QByteArray("text");
    QTemporaryDir config;
    if (!usePanelScreen(config))
        return 1;
    qputenv("ZELVO_DISPLAY_SUBNET", "127.0.0.0/8");

    QGuiApplication app(argc, argv);
    const double appMade = since();
    BenchHome home;
    Startup startup(app);
    auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().value(0));
    if (!window)
        return 1;
    const double engineReady = since();

    DataStore &store = startup.store();
    const int active = store.GetActivePage(false);
    store.SetCellCount(active, 9, QStringList(std::begin(kPlaces), std::end(kPlaces)).join(','));
    for (int i = 0; i < 9; ++i) {
        store.SetChannel(active, i, kChannels[i]);
        store.SetCellType(active, i, kindOf(page, i));
    }
    emit store.ConfigUpdate(store.GetCellDefinitions(active));
    auto *grid = window->findChild<QQuickItem *>(QStringLiteral("gridMain"));
    const auto shownCells = [grid] {
        int shown = 0;
        for (QQuickItem *item : grid->childItems())
            shown += item->isVisible() && item->property("cellIndex").toInt() >= 0 ? 1 : 0;
        return shown;
    };
    if (!grid || !waitFor([&] { return shownCells() >= 9; }))
        return 1;
    const double pageBuilt = since();

    bool drawn = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { drawn = true; },
                     Qt::DirectConnection);
    for (int i = 0; i < 9; ++i)
        store.SetChannelData(kChannels[i], 5 + i, QString::number(5 + i, 'f', 1), 0x61, 5);
    if (!waitFor([&] { return drawn; }))
        return 1;
    const double firstValue = since();

    std::printf("%s: process start to application %.3f s, to engine and window %.3f s, to page "
                "of nine built %.3f s, to first value drawn %.3f s\n",
                page.constData(), appMade, engineReady, pageBuilt, firstValue);
    return 0;
}
