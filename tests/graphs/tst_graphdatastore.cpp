// The channel history: live values averaged into the 5-minute span (circular means for
// angles), the longer spans built from the shorter ones on their own timers, and the
// point lists that answer graph cells and the web interface.

#include "graphs/GraphDataStore.h"
#include "tests/support/HistoryRig.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

const double kNone = std::numeric_limits<double>::quiet_NaN();

bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) < 1e-9;
}

bool same(const QList<double> &a, const QList<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i]))
            return false;
    }
    return true;
}

QByteArray text(const QList<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'g', 12);
    return parts.join(QLatin1Char(' ')).toUtf8();
}

Backend::Cell graphCell(int channel, GraphPeriod period, Backend::CellType type = Backend::GRAPH)
{
    Backend::Cell cell;
    cell.type = type;
    cell.channel = { channel };
    cell.graphperiod = period;
    return cell;
}

} // namespace

class TestGraphDataStore : public QObject
{
    Q_OBJECT

private slots:
    // Each row: a channel, the values that arrive within one 375 ms interval, and the
    // average that the interval's sample holds (NaN: the channel is not in the sample).
    void liveValuesAveraged_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("average");
        const double inf = std::numeric_limits<double>::infinity();

        QTest::newRow("plain mean") << 1 << QList<double> { 1, 2, 6 } << 3.0;
        QTest::newRow("negative values count") << 1 << QList<double> { -4, 2 } << -1.0;
        QTest::newRow("65535 and NaN ignored") << 1 << QList<double> { 5, 65535, kNone } << 5.0;
        QTest::newRow("only NaN and 70000: no entry")
            << 1 << QList<double> { kNone, 70000 } << kNone;
        QTest::newRow("infinite ignored") << 1 << QList<double> { -inf, 4 } << 4.0;
        QTest::newRow("heading 350 and 10 is 0") << 73 << QList<double> { 350, 10 } << 0.0;
        QTest::newRow("heading folded to 0..360") << 73 << QList<double> { -10 } << 350.0;
        QTest::newRow("wind angle 170 and -170 is -180")
            << 81 << QList<double> { 170, -170 } << -180.0;
        QTest::newRow("wind angle folded to -180..180") << 81 << QList<double> { 270 } << -90.0;
        QTest::newRow("opposite directions cancel to 0") << 73 << QList<double> { 90, 270 } << 0.0;
        QTest::newRow("race timer never recorded") << 117 << QList<double> { 5 } << kNone;
        QTest::newRow("position never recorded") << 256 << QList<double> { 5 } << kNone;
    }
    void liveValuesAveraged()
    {
        QFETCH(int, channel);
        QFETCH(QList<double>, values);
        QFETCH(double, average);

        HistoryRig rig;
        for (double v : values)
            rig.feed(channel, v);
        rig.timers.advance(HistoryRig::cTick);

        const QList<QPointF> points = rig.graphs->getGraph(PERIOD_5MIN, channel);
        QCOMPARE(points.size(), 1);
        QCOMPARE(points[0].x(), 799.0);
        QVERIFY2(same(points[0].y(), average), QByteArray::number(points[0].y()));
    }

    // The 15-minute span averages the newest three 5-minute samples at its own tick,
    // whatever the shorter span holds then: at 1125 ms its timer, started first, fires
    // before the 5-minute timer closes its third sample, so it averages only two.
    void longerSpanAveragesWhatTheShorterHolds()
    {
        HistoryRig rig;
        const QList<double> speeds { 10, 20, 30, 40, 50, 60 };
        for (int i = 0; i < speeds.size(); ++i) {
            rig.feed(5, speeds[i]);
            if (i == 2)
                rig.feed(6, 7); // channel 6 in one sample of the three
            if (i == 2)
                rig.feed(81, 170);
            if (i == 3)
                rig.feed(81, -170);
            rig.timers.advance(HistoryRig::cTick);
        }
        QVERIFY2(same(rig.values(PERIOD_15MIN, 5), { 15, 40 }), text(rig.values(PERIOD_15MIN, 5)));
        QVERIFY2(same(rig.values(PERIOD_15MIN, 6), { kNone, 7 }),
                 text(rig.values(PERIOD_15MIN, 6)));
        QVERIFY2(same(rig.values(PERIOD_15MIN, 81), { kNone, -180 }),
                 text(rig.values(PERIOD_15MIN, 81)));
    }

    // A steady value reaches every span: after 756 s the week span holds its first sample.
    void steadyValueReachesEverySpan()
    {
        HistoryRig rig;
        for (qint64 t = 0; t < 756000; t += HistoryRig::cTick) {
            rig.feed(1, 4.5);
            rig.feed(73, 359);
            rig.timers.advance(HistoryRig::cTick);
        }
        const QList<int> expectedCounts { 800, 672, 168, 14, 7, 1 };
        for (size_t i = 0; i < GraphDataStore::cSpans.size(); ++i) {
            const GraphPeriod period = GraphDataStore::cSpans[i];
            const QList<double> speeds = rig.values(period, 1);
            QCOMPARE(speeds.size(), expectedCounts[int(i)]);
            QVERIFY2(same(speeds.last(), 4.5), QByteArray::number(period));
            QVERIFY2(same(rig.values(period, 73).last(), 359), QByteArray::number(period));
        }
    }

    void spanHoldsAtMost800Samples()
    {
        HistoryRig rig;
        rig.feed(1, 1);
        rig.timers.advance(HistoryRig::cTick);
        for (int i = 0; i < 800; ++i) {
            rig.feed(1, 2);
            rig.timers.advance(HistoryRig::cTick);
        }
        const QList<QPointF> points = rig.graphs->getGraph(PERIOD_5MIN, 1);
        QCOMPARE(points.size(), 800);
        QCOMPARE(points.first(), QPointF(0, 2)); // the first sample (1) has gone
        QCOMPARE(points.last(), QPointF(799, 2));
    }

    // Each row: the cell asked about, and the channel and period of the answer, or no
    // answer at all (-1).
    void graphCellAnswered_data()
    {
        QTest::addColumn<Backend::Cell>("cell");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("points");

        QTest::newRow("15-minute span") << graphCell(5, PERIOD_15MIN) << 5 << 900 << 2;
        QTest::newRow("5-minute span") << graphCell(5, PERIOD_5MIN) << 5 << 300 << 6;
        QTest::newRow("unknown span: 5-minute samples, its own period")
            << graphCell(5, GraphPeriod(120)) << 5 << 120 << 6;
        QTest::newRow("channel never recorded: NaN points")
            << graphCell(117, PERIOD_5MIN) << 117 << 300 << 6;
        QTest::newRow("text cell: no answer")
            << graphCell(5, PERIOD_5MIN, Backend::TEXT) << -1 << 0 << 0;
        Backend::Cell noChannel = graphCell(5, PERIOD_5MIN);
        noChannel.channel.clear();
        QTest::newRow("no channel: no answer") << noChannel << -1 << 0 << 0;
    }
    void graphCellAnswered()
    {
        QFETCH(Backend::Cell, cell);
        QFETCH(int, channel);
        QFETCH(int, period);
        QFETCH(int, points);

        HistoryRig rig;
        for (int i = 0; i < 6; ++i) {
            rig.feed(5, 12.5);
            rig.timers.advance(HistoryRig::cTick);
        }
        QSignalSpy answers(rig.graphs.get(), &GraphDataStore::dataForGraph);
        rig.graphs->checkForGraph(cell);

        if (channel < 0) {
            QCOMPARE(answers.size(), 0);
            return;
        }
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0][0].toInt(), channel);
        QCOMPARE(answers[0][1].toInt(), period);
        const auto list = answers[0][2].value<QList<QVariantMap>>();
        QCOMPARE(list.size(), points);
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariant x = list[i].value(QStringLiteral("x"));
            const QVariant y = list[i].value(QStringLiteral("y"));
            QCOMPARE(x.typeId(), QMetaType::LongLong);
            QCOMPARE(x.toLongLong(), 800 - points + i);
            if (channel == 117) {
                QCOMPARE(y.typeId(), QMetaType::Float);
                QVERIFY(std::isnan(y.toFloat()));
            } else {
                QCOMPARE(y.typeId(), QMetaType::Double);
                QCOMPARE(y.toDouble(), 12.5);
            }
        }
    }

    void cellListAnsweredInOrder()
    {
        HistoryRig rig;
        QSignalSpy answers(rig.graphs.get(), &GraphDataStore::dataForGraph);
        rig.graphs->checkForGraph(QList<Backend::Cell> { graphCell(3, PERIOD_DAY),
                                                         graphCell(4, PERIOD_5MIN, Backend::BAR),
                                                         graphCell(5, PERIOD_WEEK) });
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers[0][0].toInt(), 3);
        QCOMPARE(answers[1][0].toInt(), 5);
        // No sample yet: an empty list, which the graph item takes as nothing to load.
        QVERIFY(answers[1][2].value<QList<QVariantMap>>().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGraphDataStore)
#include "tst_graphdatastore.moc"
