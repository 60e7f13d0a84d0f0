// Painting graph cells as the 32-bit board's software back end does: each item paints
// its own image from a copy of its state. A frame paints nine cells holding a history
// of 800 samples, on the 800 by 480 panel: as a 3 by 3 page (267-pixel time axes) and
// as nine full-width rows (800-pixel axes, a point a sample). The figures are the median
// and the 95th percentile of the frame times. On the 32-bit variant the same nine items
// are also drawn whole by the software scene graph in a window, frame by frame.

#include "bench/BenchPanel.h"
#include "graphs/CustomGraph.h"
#include "graphs/GraphPainter.h"
#include "tools/SimulatedHistory.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kPanelWidth = 800;
constexpr int kPanelHeight = 480;
const int kChannels[] = { 65, 77, 135, 193, 11, 155, 65, 77, 193 };

QJsonArray historyOf(int channel)
{
    QJsonArray points;
    for (int i = 0; i < 800; ++i) {
        const double ago = (799 - i) * 86400.0 / 800;
        points.append(QJsonObject { { "x", i }, { "y", SimulatedHistory::value(channel, ago) } });
    }
    return points;
}

struct Cell
{
    std::unique_ptr<CustomGraph> item;
    QImage image;
};

// Nine cells of the given size, each with its channel's history and the usual preset
// (top from the data, bottom at 0); fill draws the depth way.
std::vector<Cell> nineCells(int width, int height, bool fill)
{
    std::vector<Cell> cells;
    for (int channel : kChannels) {
        Cell cell;
        cell.item = std::make_unique<CustomGraph>();
        cell.item->setSize(QSizeF(width, height));
        cell.item->setPeriod(86400);
        cell.item->setColorBorder(QColor(QStringLiteral("#00c000")));
        cell.item->setColor(QColor(0, 192, 0, 77));
        cell.item->setColorText(Qt::white);
        cell.item->setDefaultMin(channel == 11 || channel == 155 ? -45 : 0);
        cell.item->setDrawMode(fill ? CustomGraph::LineFill : CustomGraph::Line);
        cell.item->setData(historyOf(channel));
        cell.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        cells.push_back(std::move(cell));
    }
    return cells;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void BM_NineGraphCells(benchmark::State &state)
{
    const bool rows = state.range(0) != 0;
    const bool fill = state.range(1) != 0;
    const int width = rows ? kPanelWidth : kPanelWidth / 3;
    const int height = rows ? kPanelHeight / 9 : kPanelHeight / 3;
    std::vector<Cell> cells = nineCells(width, height, fill);
    std::vector<double> frames;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        for (Cell &cell : cells) {
            // What the item's paint does: a copy of its state, then the painting.
            GraphPainter painter(GraphPainter::Target::Image);
            painter.state = cell.item->snapshot();
            const GraphState from = painter.state;
            cell.image.fill(Qt::transparent);
            QPainter p(&cell.image);
            painter.paint(&p, width, height);
            p.end();
            cell.item->takeAutoRange(from, painter.state);
        }
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["points per cell"] = double(cells.front().item->trace().size());
    state.counters["p50 ms"] = percentile(frames, 0.5);
    state.counters["p95 ms"] = percentile(frames, 0.95);
}
BENCHMARK(BM_NineGraphCells)
    ->ArgNames({ "rows", "fill" })
    ->ArgsProduct({ { 0, 1 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);

#if !ZELVO_GRAPH_OPENGL
// The whole frame of the software scene graph: nine painted items repaint (their images
// painted, then blended into the window), timed from the start of the synchronisation
// to the end of the rendering.
void BM_NineGraphCellsInWindow(benchmark::State &state)
{
    const bool fill = state.range(0) != 0;
    QQuickWindow window;
    window.resize(kPanelWidth, kPanelHeight);
    window.setColor(Qt::black);
    std::vector<CustomGraph *> items;
    for (int i = 0; i < 9; ++i) {
        auto *item = new CustomGraph(window.contentItem());
        item->setPosition(QPointF(i % 3 * kPanelWidth / 3, i / 3 * kPanelHeight / 3));
        item->setSize(QSizeF(kPanelWidth / 3, kPanelHeight / 3));
        item->setPeriod(86400);
        item->setColorBorder(QColor(QStringLiteral("#00c000")));
        item->setColor(QColor(0, 192, 0, 77));
        item->setColorText(Qt::white);
        item->setDefaultMin(0);
        item->setDrawMode(fill ? CustomGraph::LineFill : CustomGraph::Line);
        item->setData(historyOf(kChannels[i]));
        items.push_back(item);
    }
    window.show();
    QElapsedTimer frame;
    std::vector<double> frames;
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window, [&frame] { frame.start(); },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::afterRendering, &window,
        [&frame, &frames] { frames.push_back(frame.nsecsElapsed() / 1e6); }, Qt::DirectConnection);
    for (auto _ : state) {
        for (CustomGraph *item : items)
            item->update();
        QImage image = window.grabWindow();
        benchmark::DoNotOptimize(image);
    }
    if (frames.empty()) {
        state.SkipWithError("no frame drawn");
        return;
    }
    state.counters["p50 ms"] = percentile(frames, 0.5);
    state.counters["p95 ms"] = percentile(frames, 0.95);
}
BENCHMARK(BM_NineGraphCellsInWindow)
    ->ArgName("fill")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    return runPanelBenchmarks(argc, argv);
}
