// The graph item's data and timing: one tick per pixel of the time axis on a fake clock,
// live values averaged into a tick (circular means for angles), a history spread over
// the axis, the moving centre of continuous angle graphs, and the trace cut into the
// lines that are drawn: across short gaps, at long ones, at wraps and at polar turns.

#include "graphs/CustomGraph.h"
#include "graphs/SplineHelper.h"
#include "tests/support/FakeTimers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const double kNone = std::numeric_limits<double>::quiet_NaN();

QJsonArray history(const QList<QPointF> &points)
{
    QJsonArray array;
    for (const QPointF &p : points)
        array.append(QJsonObject { { "x", p.x() }, { "y", p.y() } });
    return array;
}

// A trace laid out one point a pixel from x 0: a history on an axis of 800 pixels.
QJsonArray trace(const QList<double> &values)
{
    QList<QPointF> points;
    for (qsizetype i = 0; i < values.size(); ++i)
        points.append(QPointF(double(i), values[i]));
    return history(points);
}

} // namespace

class TestCustomGraph : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeTimers> clock;
    std::unique_ptr<CustomGraph> graph;

    CustomGraph &makeGraph(double width, double height, uint period)
    {
        graph = std::make_unique<CustomGraph>();
        graph->setSize(QSizeF(width, height));
        graph->setPeriod(period);
        return *graph;
    }

private slots:
    void init() { clock = std::make_unique<FakeTimers>(); }
    void cleanup()
    {
        graph.reset();
        clock.reset();
    }

    void tickInterval_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("polar");
        QTest::addColumn<uint>("period");
        QTest::addColumn<int>("interval"); // 0: not ticking

        QTest::newRow("5 min on 600 px") << 600.0 << 100.0 << false << false << 300u << 500;
        QTest::newRow("5 min on 20 px") << 20.0 << 100.0 << false << false << 300u << 15000;
        QTest::newRow("5 s on 600 px: at least 10 ms")
            << 600.0 << 100.0 << false << false << 5u << 10;
        QTest::newRow("fraction truncated") << 700.0 << 100.0 << false << false << 300u << 428;
        QTest::newRow("vertical: the height") << 600.0 << 150.0 << true << false << 300u << 2000;
        QTest::newRow("polar: half the smaller side")
            << 600.0 << 200.0 << false << true << 300u << 3000;
        QTest::newRow("no width") << 0.0 << 100.0 << false << false << 300u << 0;
        QTest::newRow("no period") << 600.0 << 100.0 << false << false << 0u << 0;
        QTest::newRow("a week on one pixel")
            << 1.0 << 1.0 << false << false << 604800u << 604800000;
    }

    void tickInterval()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, vertical);
        QFETCH(bool, polar);
        QFETCH(uint, period);
        QFETCH(int, interval);
        graph = std::make_unique<CustomGraph>();
        graph->setVertical(vertical);
        graph->setPolar(polar);
        graph->setSize(QSizeF(width, height));
        graph->setPeriod(period);
        QCOMPARE(graph->tickInterval(), interval);
        QCOMPARE(graph->isTicking(), interval > 0);
        if (interval == 0)
            return;
        clock->advance(interval - 1);
        QVERIFY(graph->trace().isEmpty());
        clock->advance(1);
        QCOMPARE(graph->trace().size(), 1);
    }

    // The timer stops while the axis has no length and starts again with the new tick.
    void tickFollowsTheSize()
    {
        makeGraph(600, 100, 300);
        graph->setWidth(0);
        QVERIFY(!graph->isTicking());
        clock->advance(100000);
        QVERIFY(graph->trace().isEmpty());
        graph->setWidth(300);
        QVERIFY(graph->isTicking());
        clock->advance(1000);
        QCOMPARE(graph->trace().size(), 1);
        // Turning the graph upright measures the time axis along the height.
        graph->setVertical(true);
        QCOMPARE(graph->tickInterval(), 3000);
    }

    void averageOfATick_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("average");

        QTest::newRow("plain mean")
            << int(CustomGraph::NoWrap) << QList<double> { 4, 6, 11 } << 7.0;
        QTest::newRow("nothing: a gap") << int(CustomGraph::NoWrap) << QList<double> {} << kNone;
        QTest::newRow("north from both sides")
            << int(CustomGraph::Wrap360) << QList<double> { 350, 10 } << 0.0;
        QTest::newRow("cancelling directions")
            << int(CustomGraph::Wrap360) << QList<double> { 90, 270 } << 0.0;
        QTest::newRow("180 kept, -180 folded up")
            << int(CustomGraph::Wrap180) << QList<double> { 170, -170 } << 180.0;
        QTest::newRow("360 range")
            << int(CustomGraph::WrapContinuous360) << QList<double> { -10, -30 } << 340.0;
        QTest::newRow("180 range")
            << int(CustomGraph::WrapContinuous180) << QList<double> { 200, 220 } << -150.0;
    }

    void averageOfATick()
    {
        QFETCH(int, mode);
        QFETCH(QList<double>, values);
        QFETCH(double, average);
        makeGraph(100, 50, 10);
        graph->setWrapMode(CustomGraph::WrapMode(mode));
        const double computed = graph->computeAverage(values);
        QVERIFY2(std::isnan(average) ? std::isnan(computed) : std::abs(computed - average) < 1e-9,
                 qPrintable(QString::number(computed)));
    }

    void fold_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("folded");

        QTest::newRow("180 stays") << 180.0 << 180.0;
        QTest::newRow("-180 stays") << -180.0 << -180.0;
        QTest::newRow("just past") << 181.0 << -179.0;
        QTest::newRow("several turns") << -1000.0 << 80.0;
        QTest::newRow("huge, at once") << 3.6e17 << 0.0;
    }

    void fold()
    {
        QFETCH(double, angle);
        QFETCH(double, folded);
        QCOMPARE(CustomGraph::fold(angle), folded);
        QVERIFY(std::isinf(CustomGraph::fold(std::numeric_limits<double>::infinity())));
    }

    void tickAppendsTheMeanAndScrolls()
    {
        makeGraph(5, 50, 1); // 200 ms a tick
        graph->append(4);
        graph->append(6);
        clock->advance(200);
        QCOMPARE(graph->trace(), (QList<QPointF> { { 4, 5 } }));
        clock->advance(200); // nothing came: a gap
        QCOMPARE(graph->trace().size(), 2);
        QCOMPARE(graph->trace()[0], QPointF(3, 5));
        QVERIFY(std::isnan(graph->trace()[1].y()));
        // Two points stay beyond the oldest edge so the line runs to it.
        for (int tick = 0; tick < 10; ++tick) {
            graph->append(tick);
            clock->advance(200);
        }
        QCOMPARE(graph->trace().size(), 7);
        QCOMPARE(graph->trace().first().x(), -2.0);
        QCOMPARE(graph->trace().last(), QPointF(4, 9));
        // An infinite reading is no reading.
        graph->append(std::numeric_limits<double>::infinity());
        clock->advance(200);
        QVERIFY(std::isnan(graph->trace().last().y()));
    }

    void historySpreadOverTheAxis()
    {
        QList<QPointF> week;
        for (int i = 0; i < 800; ++i)
            week.append(QPointF(i, i));

        makeGraph(400, 100, 604800);
        graph->setData(history(week));
        QCOMPARE(graph->trace().size(), 401);
        QCOMPARE(graph->trace()[100], QPointF(100, 199.5)); // the samples 199 and 200
        QCOMPARE(graph->trace()[0], QPointF(0, 0)); // only sample 0

        // Longer than the history: every second position stays a gap, still one line.
        graph->setWidth(1600);
        graph->setData(history(week));
        QCOMPARE(graph->trace().size(), 1601);
        QVERIFY(std::isnan(graph->trace()[1].y()));
        QCOMPARE(graph->trace()[2], QPointF(2, 1));
        QCOMPARE(graph->splitValidPointGroups().size(), 1);
    }

    // Points outside the history scale land at its ends; samples without a value (NaN,
    // or null where JSON cannot hold NaN), points without both keys and other elements
    // are left out, never drawn as 0.
    void historyElementsChecked()
    {
        makeGraph(80, 50, 300);
        QJsonArray points = history({ { 900, 7 }, { -5, 3 }, { 400, kNone } });
        points.append(QJsonObject { { "x", 200 }, { "y", QJsonValue::Null } });
        points.append(QJsonObject { { "x", 300 } });
        points.append(QJsonObject { { "x", 500 }, { "y", "12" } });
        points.append(42);
        graph->setData(points);
        QCOMPARE(graph->trace().size(), 81);
        QCOMPARE(graph->trace().first(), QPointF(0, 3));
        QCOMPARE(graph->trace().last(), QPointF(80, 7));
        for (qsizetype i = 1; i < 80; ++i)
            QVERIFY2(std::isnan(graph->trace()[i].y()), qPrintable(QString::number(i)));
    }

    void nothingToLoad()
    {
        makeGraph(80, 50, 300);
        graph->setData(trace({ 1, 2 }));
        graph->setData({});
        QVERIFY(graph->trace().isEmpty());
        graph->setWidth(0.5);
        graph->setData(trace({ 1, 2 }));
        QVERIFY(graph->trace().isEmpty());
    }

    // A heading turning to 170 moves the centre there once the newest points average 10
    // degrees or more away from it; the trace then shows values near 0. A shift of less
    // than 10 degrees leaves the centre where it is.
    void continuousCentreFollowsTheAngle()
    {
        makeGraph(800, 50, 80); // 100 ms a tick
        graph->setWrapMode(CustomGraph::WrapContinuous180);
        graph->append(5);
        clock->advance(200);
        QCOMPARE(graph->centre(), 0.0);

        makeGraph(800, 50, 80);
        graph->setWrapMode(CustomGraph::WrapContinuous180);
        for (int tick = 0; tick < 3; ++tick) {
            graph->append(170);
            clock->advance(100);
        }
        QVERIFY(std::abs(graph->centre() - 170) < 1e-9);
        for (const QPointF &p : graph->trace())
            QVERIFY2(std::abs(p.y()) < 1e-9, qPrintable(QString::number(p.y())));

        // A history moves the centre to itself as its points are laid out.
        graph->setData(trace({ 100, 100, 100 }));
        QVERIFY(std::abs(graph->centre() - 100) < 1e-9);
        QVERIFY(std::abs(graph->trace()[0].y()) < 1e-9);
        QVERIFY(std::abs(graph->trace()[2].y()) < 1e-9);
    }

    void groups_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("polar");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<QList<QPointF>>>("groups");

        QTest::newRow("two gaps bridged")
            << int(CustomGraph::NoWrap) << false << QList<double> { 1, kNone, kNone, 2 }
            << QList<QList<QPointF>> { { { 0, 1 }, { 3, 2 } } };
        QTest::newRow("third gap breaks")
            << int(CustomGraph::NoWrap) << false
            << QList<double> { 1, 2, kNone, kNone, kNone, 3, 4 }
            << QList<QList<QPointF>> { { { 0, 1 }, { 1, 2 } }, { { 5, 3 }, { 6, 4 } } };
        QTest::newRow("lone points not drawn")
            << int(CustomGraph::NoWrap) << false << QList<double> { 1, kNone, kNone, kNone, 2 }
            << QList<QList<QPointF>> {};
        QTest::newRow("wrap leaves at +180, comes back at -180")
            << int(CustomGraph::Wrap180) << false << QList<double> { 170, 175, -170, -175 }
            << QList<QList<QPointF>> { { { 0, 170 }, { 1, 175 }, { 2, 180 } },
                                       { { 2, -180 }, { 2, -170 }, { 3, -175 } } };
        QTest::newRow("wrap right after the start: short run dropped")
            << int(CustomGraph::Wrap180) << false << QList<double> { 170, -170 }
            << QList<QList<QPointF>> { { { 1, -180 }, { 1, -170 } } };
        QTest::newRow("wrap 360 through north")
            << int(CustomGraph::Wrap360) << false << QList<double> { 340, 350, 10 }
            << QList<QList<QPointF>> { { { 0, 340 }, { 1, 350 }, { 2, 180 } },
                                       { { 2, -180 }, { 2, 10 } } };
        QTest::newRow("no wrap across a gap")
            << int(CustomGraph::Wrap180) << false << QList<double> { 170, 175, kNone, -170 }
            << QList<QList<QPointF>> { { { 0, 170 }, { 1, 175 }, { 3, -170 } } };
        QTest::newRow("polar turns share a point")
            << int(CustomGraph::NoWrap) << true << QList<double> { 10, 20, 30, 20, 10 }
            << QList<QList<QPointF>> { { { 0, 10 }, { 1, 20 }, { 2, 30 } },
                                       { { 2, 30 }, { 3, 20 }, { 4, 10 } } };
    }

    void groups()
    {
        QFETCH(int, mode);
        QFETCH(bool, polar);
        QFETCH(QList<double>, values);
        QFETCH(QList<QList<QPointF>>, groups);
        makeGraph(polar ? 1600 : 800, polar ? 1600 : 100, 300);
        graph->setWrapMode(CustomGraph::WrapMode(mode));
        graph->setPolar(polar);
        graph->setData(trace(values));
        QCOMPARE(graph->splitValidPointGroups(), groups);
    }

    void settersAnnounceChanges()
    {
        makeGraph(100, 50, 300);
        QSignalSpy defaultMax(graph.get(), &CustomGraph::defaultMaxChanged);
        QSignalSpy max(graph.get(), &CustomGraph::maxChanged);
        QSignalSpy period(graph.get(), &CustomGraph::periodChanged);
        graph->setDefaultMax(72.9);
        QCOMPARE(graph->max(), 72);
        graph->setDefaultMax(kNone);
        graph->setDefaultMax(kNone); // NaN never equals: announced again
        QCOMPARE(graph->max(), 0);
        QCOMPARE(defaultMax.count(), 3);
        QCOMPARE(max.count(), 0);
        graph->setMax(45);
        graph->setMax(45);
        QCOMPARE(max.count(), 1);
        graph->setPeriod(300);
        QCOMPARE(period.count(), 0);
    }

    void splineOnlyWhileSplineMode()
    {
        makeGraph(100, 50, 10); // 100 ms a tick
        QVERIFY(!graph->spline());
        graph->setDrawMode(CustomGraph::LineSpline);
        QVERIFY(graph->spline());
        // Four positions of history, then a gap: one group.
        graph->setData(history({ { 0, 1 }, { 8, 2 }, { 16, 3 }, { 24, 4 } }));
        QCOMPARE(graph->spline()->groups().size(), 1);
        graph->append(5);
        clock->advance(100);
        // The live point is far from the history's: a group of its own, scrolled once.
        QCOMPARE(graph->spline()->groups().size(), 2);
        QCOMPARE(graph->spline()->groups().last().control.first(), QPointF(99, 5));
        graph->setDrawMode(CustomGraph::LineFill);
        QVERIFY(!graph->spline());
    }
};

QTEST_MAIN(TestCustomGraph)
#include "tst_customgraph.moc"
