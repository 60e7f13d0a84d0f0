#pragma once

#include "graphs/GraphDataStore.h"
#include "tests/support/FakeCellStore.h"
#include "tests/support/FakeTimers.h"
#include "tests/support/StoreSandbox.h"
#include "tests/support/TimersClock.h"

#include <QList>

#include <memory>

// A channel history on fake timers, fed by hand, with a store of test pages in a
// temporary home (where "graphdata.dat" goes). A second history in the same home is
// what the display finds after a restart.
class HistoryRig
{
public:
    HistoryRig();
    ~HistoryRig();
    HistoryRig(const HistoryRig &) = delete;
    HistoryRig &operator=(const HistoryRig &) = delete;

    // The 5-minute span's sample interval: the step of the fastest timer.
    static constexpr qint64 cTick = 375;

    void feed(int channel, double value);
    // The y of every point of one channel's span, oldest first (NaN where none).
    [[nodiscard]] QList<double> values(GraphPeriod period, int channel) const;
    // A fresh history in the same home and store, as after a restart.
    void restart();

    StoreSandbox sandbox;
    FakeTimers timers;
    TimersClock clock { timers };
    FakeCellStore store;
    std::unique_ptr<GraphDataStore> graphs;
};
