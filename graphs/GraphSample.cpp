/*
 * Finds a channel's value by binary search, which relies on the entries staying in ascending
 * channel order; an absent channel gives nothing.
 */
#include "graphs/GraphSample.h"

#include <algorithm>

std::optional<double> GraphSample::value(int channel) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), channel,
                                     [](const Entry &e, int c) { return e.channel < c; });
    if (it == m_entries.end() || it->channel != channel)
        return std::nullopt;
    return it->value;
}
