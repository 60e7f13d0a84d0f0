// The smoother of spline graphs: control points as moving averages, a monotone Hermite
// curve that never overshoots them, a group for every stretch without gaps, and the live
// path that follows the graph's tick.

#include "graphs/SplineHelper.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

const double kNone = std::numeric_limits<double>::quiet_NaN();

QList<QPointF> line(int from, int to, const std::function<double(int)> &y)
{
    QList<QPointF> points;
    for (int x = from; x <= to; ++x)
        points.append(QPointF(x, y(x)));
    return points;
}

double mean(const QList<QPointF> &points, int from, int to)
{
    double sum = 0;
    for (int i = from; i <= to; ++i)
        sum += points[i].y();
    return sum / (to - from + 1);
}

} // namespace

class TestSplineHelper : public QObject
{
    Q_OBJECT

private slots:
    void controlPointsAreWindowMeans()
    {
        const SplineHelper spline(20);
        const QList<QPointF> points = line(0, 24, [](int x) { return x * x % 7; });
        const QList<QPointF> control = spline.averagePoints(points);
        const QList<QPointF> expected { { 0, mean(points, 0, 10) },
                                        { 10, mean(points, 0, 20) },
                                        { 20, mean(points, 10, 24) },
                                        { 24, mean(points, 5, 24) } };
        QCOMPARE(control, expected);

        // Shorter than a half window: the first and the last x, both with the mean of all.
        const QList<QPointF> ten = line(0, 9, [](int x) { return x; });
        QCOMPARE(spline.averagePoints(ten), (QList<QPointF> { { 0, 4.5 }, { 9, 4.5 } }));
        QCOMPARE(spline.averagePoints({ { 3, 1 } }), (QList<QPointF> { { 3, 1 } }));
    }

    void hermiteCurveDoesNotOvershoot()
    {
        const SplineHelper spline(20);
        const QList<QPointF> peak
            = spline.buildMonotoneHermite({ { 0, 0 }, { 10, 10 }, { 20, 0 } });
        QCOMPARE(peak.size(), 22);
        double highest = -1;
        for (const QPointF &p : peak)
            highest = std::max(highest, p.y());
        QCOMPARE(highest, 10.0);
        QCOMPARE(peak[10], QPointF(10, 10));
        QCOMPARE(peak[11], QPointF(10, 10));

        // Equal slopes on both sides: the straight line itself, a point every unit of x.
        const QList<QPointF> straight
            = spline.buildMonotoneHermite({ { 0, 0 }, { 10, 10 }, { 20, 20 } });
        for (const QPointF &p : straight)
            QVERIFY2(qFuzzyCompare(p.y() + 1, p.x() + 1), qPrintable(QString::number(p.x())));
        QCOMPARE(straight.first().x(), 0.0);
        QCOMPARE(straight.last().x(), 20.0);
    }

    void wholeTraceMakesAGroupPerStretch()
    {
        SplineHelper spline(20);
        QList<QPointF> points = line(0, 5, [](int x) { return 2 * x; });
        points.append(QPointF(12, kNone));
        points += line(30, 40, [](int x) { return 100 - x; });
        spline.setData(points);
        QCOMPARE(spline.groups().size(), 2);
        const QList<QPointF> first = points.mid(0, 6);
        QCOMPARE(spline.groups()[0].control, spline.averagePoints(first));
        QCOMPARE(spline.groups()[0].curve,
                 spline.buildMonotoneHermite(spline.averagePoints(first)));
        QCOMPARE(spline.groups()[1].control.first().x(), 30.0);
        QCOMPARE(spline.getPoints().size(), 2);
        QCOMPARE(*spline.getPoints()[1], spline.groups()[1].curve);
    }

    // Short stretches: two points before a gap are drawn as they are; a single point
    // before a gap makes no group, a single point at the end does.
    void shortStretches()
    {
        SplineHelper spline(20);
        spline.setData({ { 0, 1 }, { 1, 3 }, { 40, 5 }, { 80, 7 } });
        QCOMPARE(spline.groups().size(), 2);
        QCOMPARE(spline.groups()[0].curve, (QList<QPointF> { { 0, 1 }, { 1, 3 } }));
        QCOMPARE(spline.groups()[1].curve, (QList<QPointF> { { 80, 7 } }));
    }

    void liveValuesFixAControlPointEveryHalfWindow()
    {
        SplineHelper spline(20);
        const double newest = 100;
        for (int tick = 1; tick <= 20; ++tick) {
            spline.append(QPointF(newest, 4));
            spline.handleTimer();
        }
        QCOMPARE(spline.groups().size(), 1);
        QCOMPARE(spline.groups()[0].control.size(), 2);
        QCOMPARE(spline.pending().size(), 20);

        spline.append(QPointF(newest, 4)); // the 21st tick: pending spans 20 pixels
        QCOMPARE(spline.groups()[0].control.size(), 3);
        QCOMPARE(spline.groups()[0].control[1], QPointF(newest - 10, 4));
        QCOMPARE(spline.groups()[0].control.last(), QPointF(newest, 4));
        QCOMPARE(spline.pending().size(), 10);
        QCOMPARE(spline.pending().first().x(), newest - 9);
        QVERIFY(!spline.getPoints().first()->isEmpty());
    }

    void liveGapStartsANewGroupAndScrolledGroupsLeave()
    {
        SplineHelper spline(20);
        spline.append(QPointF(10, 1));
        spline.append(QPointF(11, 2));
        spline.append(QPointF(11, kNone)); // nothing added
        QCOMPARE(spline.pending().size(), 2);
        spline.append(QPointF(40, 3));
        QCOMPARE(spline.groups().size(), 2);
        QCOMPARE(spline.pending(), (QList<QPointF> { { 40, 3 } }));

        for (int tick = 0; tick < 12; ++tick)
            spline.handleTimer();
        QCOMPARE(spline.groups().size(), 1); // the first group's last control point is below 0
        QCOMPARE(spline.groups()[0].control.last().x(), 28.0);
    }
};

QTEST_GUILESS_MAIN(TestSplineHelper)
#include "tst_splinehelper.moc"
