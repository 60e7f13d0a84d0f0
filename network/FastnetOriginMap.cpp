/*
 * Decides, channel by channel, whether data from a Fastnet node should be accepted, and keeps a
 * preferred node for each channel that persists in the store as comma-separated "channel:node"
 * text. LoadOriginMap rebuilds the map from that text. SetPreferredNode changes one entry and
 * rewrites the text through SaveOriginMap. IsWantedOrigin reads the map under the mutex and asks
 * the store for the channel's current source and age.
 */
#include "network/FastnetOriginMap.h"

#include "data/DataStore.h"

#include <QMutexLocker>
#include <QStringList>

namespace {
// Beyond the bus channels and the position, room for the store's pseudo-channels.
constexpr unsigned kHighestSelectableChannel = 266;
} // namespace

FastnetOriginMap::FastnetOriginMap(DataStore *store)
    : m_store(store)
{
}

bool FastnetOriginMap::IsWantedOrigin(int channel, uchar origin)
{
    // A negative channel wraps to a large unsigned value, so this one test rejects both negatives
    // and channels above 266.
    if (unsigned(channel) > kHighestSelectableChannel)
        return false;

    uchar preferred;
    {
        QMutexLocker lock(&m_mutex);
        preferred = m_preferred.value(channel, 0);
    }
    // The store is asked without holding the map's lock, so the two locks never nest.
    const uchar current = m_store->GetChannelNode(channel);

    if (preferred != 0 && origin == preferred)
        return true;
    if (origin == current)
        return true;
    if (m_store->HasChannelDataAged(channel))
        return true;
    // A lower address takes over unless the current source is the preferred node. Example: with
    // preference 9 and current 9, origin 3 is refused; with current 5, origin 3 wins.
    return origin < current && (preferred == 0 || current != preferred);
}

void FastnetOriginMap::LoadOriginMap()
{
    QMutexLocker lock(&m_mutex);
    m_preferred.clear();
    const QString text = m_store->GetFastnetOriginMap();
    if (text.isEmpty())
        return;
    for (const QString &pair : text.split(QLatin1Char(','))) {
        const QStringList pieces = pair.split(QLatin1Char(':'));
        if (pieces.size() < 2)
            continue;
        bool channelOk = false;
        bool nodeOk = false;
        const int channel = pieces.at(0).toInt(&channelOk);
        // Only the low byte of the node is kept, so 300 is stored as 44.
        const uint node = pieces.at(1).toUInt(&nodeOk);
        if (channelOk && nodeOk)
            m_preferred.insert(channel, uchar(node & 0xFF));
    }
}

void FastnetOriginMap::SaveOriginMap()
{
    QMutexLocker lock(&m_mutex);
    QStringList pairs;
    for (auto it = m_preferred.cbegin(); it != m_preferred.cend(); ++it) {
        if (it.value() != 0)
            pairs << QStringLiteral("%1:%2").arg(it.key()).arg(int(it.value()));
    }
    m_store->SetFastnetOriginMap(pairs.join(QLatin1Char(',')));
}

void FastnetOriginMap::SetPreferredNode(int channel, uchar node)
{
    {
        QMutexLocker lock(&m_mutex);
        m_preferred.insert(channel, node);
    }
    // The save runs after the lock is released because SaveOriginMap takes the same non-recursive
    // mutex.
    SaveOriginMap();
}
