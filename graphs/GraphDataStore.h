#pragma once

#include "app/Backend.h"
#include "app/CellTypes.h"
#include "graphs/GraphSample.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <array>

class DataStore;
class SingleShotTimer;

// The averaged history of every channel over six spans (5 min to a week), 800 samples
// each, for the graph cells and the web interface. Live values are summed until the
// 5-minute span closes a sample; each longer span averages the newest samples of the
// next shorter one on its own timer. The history is saved to "graphdata.dat" and
// restored, with the time the display was off left as a gap, at the first network time.
class GraphDataStore : public QObject
{
    Q_OBJECT

public:
    static constexpr int cSamplesPerSpan = 800;
    // The six spans, shortest first.
    static constexpr std::array<GraphPeriod, 6> cSpans {
        PERIOD_5MIN, PERIOD_15MIN, PERIOD_HOUR, PERIOD_HALFDAY, PERIOD_DAY, PERIOD_WEEK
    };
    static const QString cFileName; // "graphdata.dat", in the working directory

    GraphDataStore(DataStore *store, QObject *parent);
    ~GraphDataStore() override;
    GraphDataStore(const GraphDataStore &) = delete;
    GraphDataStore &operator=(const GraphDataStore &) = delete;

    // The history of one channel over one span, oldest first: x = the sample's position
    // (the newest is 799), y = the channel's value or NaN where the sample has none. Any
    // period other than the six reads the 5-minute span.
    [[nodiscard]] virtual QList<QPointF> getGraph(GraphPeriod period, int channel) const;

public slots:
    // One live value (connected to DataStore::DataUpdate).
    virtual void handleData(Backend::CellData data);
    // Answers every graph cell of the list with dataForGraph, in list order.
    virtual void checkForGraph(QList<Backend::Cell> cells);
    // Answers a graph cell with dataForGraph; other cells get no answer.
    virtual void checkForGraph(Backend::Cell cell);
    // Replaces the history by the saved one and leaves the time since the save as a gap;
    // epoch is the present network time in ms. Runs once, at the first network time.
    virtual void loadOldData(qint64 epoch);

signals:
    void dataForGraph(int channel, int period, QList<QVariantMap> data);

private:
    struct PeriodHistory
    {
        QList<GraphSample> samples;
        SingleShotTimer *timer = nullptr;
        QSet<int> excludedChannels;
    };

    void handleTimer(GraphPeriod period);
    void saveData();
    [[nodiscard]] static int spanIndex(GraphPeriod period);
    static void appendSample(PeriodHistory &history, GraphSample sample);
    [[nodiscard]] QList<QVariantMap> pointList(int spanIndex, int channel) const;

    DataStore *m_store;
    QMap<int, double> sinOrSum;
    QMap<int, double> cosOrCount;
    std::array<PeriodHistory, cSpans.size()> m_history;
    // A save before the saved week is loaded would overwrite it with a few minutes.
    bool m_loaded = false;
};
