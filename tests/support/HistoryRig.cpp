/*
 * Builds a GraphDataStore over the fake cell store. feed passes one channel's value in as cell
 * data, values reads the points of one span back, and restart rebuilds the history over the same
 * store.
 */
#include "tests/support/HistoryRig.h"

HistoryRig::HistoryRig()
    : graphs(std::make_unique<GraphDataStore>(&store, nullptr))
{
}

HistoryRig::~HistoryRig() = default;

void HistoryRig::feed(int channel, double value)
{
    // Only channel and dataVal are set; the other fields keep their defaults.
    Backend::CellData data;
    data.channel = channel;
    data.dataVal = value;
    graphs->handleData(data);
}

QList<double> HistoryRig::values(GraphPeriod period, int channel) const
{
    QList<double> ys;
    for (const QPointF &point : graphs->getGraph(period, channel))
        ys << point.y();
    return ys;
}

void HistoryRig::restart()
{
    // The old history is destroyed before the new one is built, so the two never exist at once.
    graphs.reset();
    graphs = std::make_unique<GraphDataStore>(&store, nullptr);
}
