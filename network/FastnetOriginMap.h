#pragma once

#include <QMap>
#include <QMutex>

class DataStore;

// Chooses which node may feed a channel when several send it: the preferred node of the
// channel whenever it sends, else the current source, a lower node address, or anyone
// once the channel's data has aged. The preferences persist in the settings file as
// "channel:node" pairs.
class FastnetOriginMap
{
public:
    explicit FastnetOriginMap(DataStore *store);
    FastnetOriginMap(const FastnetOriginMap &) = delete;
    FastnetOriginMap &operator=(const FastnetOriginMap &) = delete;

    // May node origin feed channel now?
    [[nodiscard]] bool IsWantedOrigin(int channel, uchar origin);

    // Replaces the preferences by the stored text; malformed pairs are skipped.
    void LoadOriginMap();
    // Writes the preferences (node 0, no preference, left out) to the store.
    void SaveOriginMap();

    // Sets (node 0: clears) the preferred node of channel and saves at once.
    void SetPreferredNode(int channel, uchar node);

private:
    DataStore *m_store;
    QMap<int, uchar> m_preferred;
    QMutex m_mutex;
};
