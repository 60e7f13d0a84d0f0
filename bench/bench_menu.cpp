// A key press to the redrawn menu: the key report as the microcontroller sends it,
// through the keypad reader, the state machine and the menu controller, to the list
// view's highlight or its new rows, and then one frame drawn by the software renderer.

#include "app/Backend.h"
#include "app/ButtonReader.h"
#include "app/Startup.h"
#include "bench/BenchHome.h"
#include "bench/BenchPanel.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

enum Key { Page = 0, Down = 2, Menu = 3 };

class Display
{
public:
    Display()
    {
        qputenv("ZELVO_DISPLAY_SUBNET", "127.0.0.0/8");
        m_startup = std::make_unique<Startup>(*qGuiApp);
        m_keys = qApp->findChild<ButtonReader *>();
        settle();
    }

    // One key pressed and let go, then the events it posted (the state machine's) run.
    void press(int key)
    {
        m_keys->handleButtonMessage(QString::number(1 << key));
        m_keys->handleButtonMessage(QStringLiteral("0"));
        QCoreApplication::sendPostedEvents();
    }

    void settle()
    {
        QDeadlineTimer deadline(300);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    [[nodiscard]] Backend &backend() const { return m_startup->backend(); }
    [[nodiscard]] QQuickWindow *window() const
    {
        return qobject_cast<QQuickWindow *>(m_startup->engine().rootObjects().value(0));
    }
    [[nodiscard]] QQuickItem *menuPage() const
    {
        return window()->findChild<QQuickItem *>(QStringLiteral("menuPage"));
    }

private:
    BenchHome m_home;
    std::unique_ptr<Startup> m_startup;
    ButtonReader *m_keys = nullptr;
};

Display &display()
{
    static Display instance;
    return instance;
}

bool inMainMenu()
{
    Display &d = display();
    for (int i = 0; i < 5 && d.backend().property("state").value<Backend::State>() != Backend::DATA;
         ++i)
        d.press(Page);
    d.press(Menu);
    d.settle();
    return d.backend().property("state").value<Backend::State>() == Backend::MENU && d.menuPage()
        && d.menuPage()->isVisible();
}

// The down key moves the highlight of the main menu; with a frame when range(0) is 1.
void BM_DownKeyToMenuHighlight(benchmark::State &state)
{
    if (!inMainMenu()) {
        state.SkipWithError("menu not shown");
        return;
    }
    const bool frame = state.range(0) != 0;
    QQuickItem *view = display().menuPage();
    for (auto _ : state) {
        const int before = view->property("selectedMenu").toInt();
        display().press(Down);
        if (view->property("selectedMenu").toInt() == before) {
            state.SkipWithError("the highlight did not move");
            break;
        }
        if (frame) {
            QImage image = display().window()->grabWindow();
            benchmark::DoNotOptimize(image);
        }
    }
}
BENCHMARK(BM_DownKeyToMenuHighlight)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The menu key opens "This Display" and the page key returns: two lists rebuilt and
// their rows laid out, each followed by a frame when range(0) is 1.
void BM_MenuAndPageKeyToNewList(benchmark::State &state)
{
    if (!inMainMenu()) {
        state.SkipWithError("menu not shown");
        return;
    }
    Display &d = display();
    for (int i = 0; i < 3; ++i)
        d.press(Down);
    const bool frame = state.range(0) != 0;
    QQuickItem *view = d.menuPage();
    for (auto _ : state) {
        d.press(Menu);
        if (frame) {
            QImage image = d.window()->grabWindow();
            benchmark::DoNotOptimize(image);
        }
        d.press(Page);
        if (frame) {
            QImage image = d.window()->grabWindow();
            benchmark::DoNotOptimize(image);
        }
    }
    if (view->property("selectedMenu").toInt() != 3)
        state.SkipWithError("the main menu did not come back at its row");
}
BENCHMARK(BM_MenuAndPageKeyToNewList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runPanelBenchmarks(argc, argv);
}
