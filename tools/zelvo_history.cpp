// Writes a "graphdata.dat" holding a full week: six spans of 800 samples, each sample
// with every recorded channel, saved now (or at the given network time in ms), so that a
// display started on it measures its memory with the largest history it can hold.
//
//   zelvo_history <file> [epoch-ms]

#include "graphs/GraphDataStore.h"
#include "graphs/GraphHistoryFile.h"

#include <QDateTime>
#include <QFile>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <cmath>

namespace {

// Channels the history never records (timers, times of day, position).
const QList<int> kNotRecorded { 117, 118, 129, 205, 207, 220, 221, 251, 252, 256 };

GraphSample fullSample(int index)
{
    GraphSample sample(257 - int(kNotRecorded.size()));
    for (int channel = 0; channel <= 256; ++channel) {
        if (!kNotRecorded.contains(channel))
            sample.append(channel, 10 + 5 * std::sin(index / 40.0 + channel));
    }
    return sample;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: zelvo_history <file> [epoch-ms]\n");
        return 2;
    }
    const qint64 epoch = argc == 3 ? std::atoll(argv[2]) : QDateTime::currentMSecsSinceEpoch();
    GraphHistoryFile::Spans spans;
    for (QList<GraphSample> &samples : spans) {
        samples.reserve(GraphDataStore::cSamplesPerSpan);
        for (int i = 0; i < GraphDataStore::cSamplesPerSpan; ++i)
            samples.append(fullSample(i));
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    const QByteArray bytes = GraphHistoryFile::write(epoch, spans);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "zelvo_history: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
