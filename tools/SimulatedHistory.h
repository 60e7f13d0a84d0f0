#pragma once

#include "graphs/GraphHistoryFile.h"

#include <QList>

// A week of made-up history for a few channels, as a boat would record it: speeds and
// wind that vary with the hour and the day, a heading that swings across north, depth
// along a coast, a slowly falling barometer. Deterministic, so pictures and benchmarks
// come out the same every time. Used for screenshots and the graph benchmarks.
namespace SimulatedHistory {

// The channels it fills.
[[nodiscard]] QList<int> channels();
// A channel's value seconds before now.
[[nodiscard]] double value(int channel, double secondsAgo);
// Six spans of 800 samples, each sample holding every channel of channels().
[[nodiscard]] GraphHistoryFile::Spans week();

} // namespace SimulatedHistory
