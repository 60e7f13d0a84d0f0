/*
 * Generates made-up instrument history from fixed sums of sines, with no random generator and no
 * stored state, so the same arguments always give the same number. value() maps a channel and an
 * age in seconds to a reading, and week() samples it for every channel of channels() at evenly
 * spaced ages across six spans, newest sample last in each span.
 */
#include "tools/SimulatedHistory.h"

#include <cmath>

namespace SimulatedHistory {

namespace {

// Lengths of the spans in seconds, from five minutes to a week; week() indexes this by span
// number, so it needs at least cSpanCount entries.
const double kSpans[] = { 300, 900, 3600, 43200, 86400, 604800 };

// Bounded ripple without a random generator: a few incommensurate sines.
double ripple(double t, double scale)
{
    // The weights add up to 1, so the result stays within ±scale: ripple(t, 4) moves a value by at
    // most 4.
    return scale
        * (0.5 * std::sin(t / 37.0) + 0.3 * std::sin(t / 11.3 + 1.0) + 0.2 * std::sin(t / 5.1));
}

double wave(double t, double period, double phase = 0)
{
    return std::sin(2 * M_PI * t / period + phase);
}

} // namespace

QList<int> channels()
{
    return { 11, 65, 73, 77, 81, 109, 135, 155, 193 };
}

double value(int channel, double secondsAgo)
{
    // Ages are turned into negative times, so the past is t < 0 and now is t = 0.
    const double t = -secondsAgo;
    switch (channel) {
    case 11: // rudder angle
        return 6 * wave(t, 95) + ripple(t, 4);
    case 65: // boat speed
        return 6.2 + 1.4 * wave(t, 86400) + 0.6 * wave(t, 3600, 1) + ripple(t, 0.4);
    case 73: // heading, swinging across north
        // The sum stays between 325 and 395 (20 + 12 + 3 = 35 either side of 360), so fmod only
        // sees positive values: 350 stays 350 and 370 becomes 10.
        return std::fmod(360 + 20 * wave(t, 7200) + 12 * wave(t, 900, 2) + ripple(t, 3), 360);
    case 77: // apparent wind speed
        return 14 + 5 * wave(t, 86400, 0.5) + 2 * wave(t, 5400) + ripple(t, 1.5);
    case 81: // apparent wind angle
        return -35 + 8 * wave(t, 2400) + ripple(t, 4);
    case 109: // wind direction
        return std::fmod(225 + 25 * wave(t, 604800 / 3.0) + 8 * wave(t, 10800) + ripple(t, 2) + 360,
                         360);
    case 135: // barometer
        return 1013 - 9 * (1 - wave(t, 604800, M_PI / 2)) + 1.2 * wave(t, 43200);
    case 155: // fore/aft trim
        return 1.5 + 1.2 * wave(t, 600) + ripple(t, 0.5);
    case 193: // depth in metres
        return 14 + 9 * wave(t, 43200) + 4 * wave(t, 3000, 1) + ripple(t, 0.6);
    }
    // A channel outside channels() reads 0.
    return 0;
}

GraphHistoryFile::Spans week()
{
    const QList<int> all = channels();
    GraphHistoryFile::Spans spans;
    for (int span = 0; span < GraphHistoryFile::cSpanCount; ++span) {
        const double step = kSpans[span] / GraphHistoryFile::cMaxSamples;
        QList<GraphSample> &samples = spans[span];
        samples.reserve(GraphHistoryFile::cMaxSamples);
        for (quint32 i = 0; i < GraphHistoryFile::cMaxSamples; ++i) {
            // The last sample (i = cMaxSamples − 1) is 0 s ago and sample 0 is (cMaxSamples − 1) ×
            // step ago, so the samples run oldest first and cover just under the span's length.
            const double ago = (GraphHistoryFile::cMaxSamples - 1 - i) * step;
            GraphSample sample(all.size());
            for (int channel : all)
                sample.append(channel, value(channel, ago));
            samples.append(sample);
        }
    }
    return spans;
}

} // namespace SimulatedHistory
