#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

// One sample of a history span: each channel's average over the sample interval, in
// ascending channel order; a channel without values in the interval is absent. A flat
// sorted list instead of a map: a week of all channels is 4800 samples of up to 257
// entries, and a map node costs four times the entry it holds.
class GraphSample
{
public:
    struct Entry
    {
        qint32 channel;
        double value;
    };

    GraphSample() = default;
    // Room for exactly count entries, so a full history wastes no capacity.
    explicit GraphSample(qsizetype count) { m_entries.reserve(size_t(count)); }

    // Channels must come in ascending order; the callers build samples that way.
    void append(qint32 channel, double value) { m_entries.push_back({ channel, value }); }

    [[nodiscard]] std::optional<double> value(int channel) const;
    [[nodiscard]] const std::vector<Entry> &entries() const { return m_entries; }
    [[nodiscard]] bool isEmpty() const { return m_entries.empty(); }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }

private:
    std::vector<Entry> m_entries;
};
