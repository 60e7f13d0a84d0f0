/*
 * Smooths a graph trace into groups split wherever neighbouring x values lie more than the gap
 * apart, each holding control points averaged over windows of the gap and a monotone cubic Hermite
 * curve through them. setData() rebuilds all groups from a whole trace, append() extends the
 * newest group with a running mean over m_pending, and handleTimer() scrolls everything one x unit
 * toward 0, dropping groups that have left.
 */
#include "graphs/SplineHelper.h"

#include <algorithm>
#include <cmath>

SplineHelper::SplineHelper(int gap)
    : m_gap(gap)
{
}

QList<QPointF> SplineHelper::averagePoints(const QList<QPointF> &points) const
{
    const qsizetype n = points.size();
    if (n < 2 || m_gap < 2)
        return points;

    QList<QPointF> control;
    // Windows count points, not x: with a gap of 10 and 12 points, centres 0, 5 and 10 average
    // indices 0 to 5, 0 to 10 and 5 to 11; an all-NaN window adds no control point.
    const qsizetype half = m_gap / 2;
    for (qsizetype f = 0; f < n; f += half) {
        double sum = 0;
        int count = 0;
        for (qsizetype i = std::max<qsizetype>(f - half, 0); i <= std::min(f + half, n - 1); ++i) {
            if (!std::isnan(points[i].y())) {
                sum += points[i].y();
                ++count;
            }
        }
        if (count > 0)
            control.append(QPointF(points[f].x(), sum / count));
    }
    // The newest end gets a point of its own, averaged over the last window.
    if (!control.isEmpty() && control.last().x() != points.last().x()) {
        const qsizetype from = std::max<qsizetype>(n - m_gap, 0);
        double sum = 0;
        for (qsizetype i = from; i < n; ++i)
            sum += points[i].y();
        control.append(QPointF(points.last().x(), sum / double(n - from)));
    }
    return control;
}

QList<QPointF> SplineHelper::buildMonotoneHermite(const QList<QPointF> &points) const
{
    const qsizetype n = points.size();
    if (n < 2)
        return points;

    QList<double> dx(n - 1);
    QList<double> slope(n - 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        dx[i] = points[i + 1].x() - points[i].x();
        slope[i] = (points[i + 1].y() - points[i].y()) / dx[i];
    }
    // A flat tangent at every local extreme keeps the curve from overshooting it.
    QList<double> tangent(n);
    tangent[0] = slope[0];
    tangent[n - 1] = slope[n - 2];
    for (qsizetype i = 1; i + 1 < n; ++i)
        tangent[i] = slope[i - 1] * slope[i] > 0 ? (slope[i - 1] + slope[i]) / 2 : 0;

    QList<QPointF> curve;
    // Each segment yields both its ends, so a point shared by two segments appears twice.
    curve.reserve((n - 1) * (m_subdivisions + 1));
    for (qsizetype i = 0; i + 1 < n; ++i) {
        for (int j = 0; j <= m_subdivisions; ++j) {
            const double t = double(j) / m_subdivisions;
            const double t2 = t * t;
            const double t3 = t2 * t;
            const double h00 = 2 * t3 - 3 * t2 + 1;
            const double h10 = t3 - 2 * t2 + t;
            const double h01 = -2 * t3 + 3 * t2;
            const double h11 = t3 - t2;
            curve.append(QPointF(points[i].x() + t * dx[i],
                                 h00 * points[i].y() + h10 * dx[i] * tangent[i]
                                     + h01 * points[i + 1].y() + h11 * dx[i] * tangent[i + 1]));
        }
    }
    return curve;
}

void SplineHelper::closeRun(const QList<QPointF> &run, bool curveFromRunWhenPair)
{
    SplineGroup group;
    group.control = averagePoints(run);
    group.curve = curveFromRunWhenPair ? run : buildMonotoneHermite(group.control);
    m_groups.append(group);
}

void SplineHelper::setData(const QList<QPointF> &points)
{
    m_groups.clear();
    QList<QPointF> run;
    double lastX = 0;
    for (const QPointF &point : points) {
        // lastX follows only non-NaN points, so a NaN stretch longer than the gap also splits the
        // trace.
        if (point.x() - lastX > m_gap) {
            // A lone point cut off by a gap forms no group; a run of two is drawn as its own
            // straight line, as is a final run of one or two.
            if (run.size() > 1)
                closeRun(run, run.size() == 2);
            run.clear();
        }
        if (std::isnan(point.y()))
            continue;
        run.append(point);
        lastX = point.x();
    }
    if (!run.isEmpty())
        closeRun(run, run.size() <= 2);
    m_pending.clear();
}

void SplineHelper::append(const QPointF &point)
{
    if (!std::isnan(point.y())) {
        if (m_groups.isEmpty()) {
            // The point goes in twice: the first stays as the group's start, the second is the
            // live end each later append moves.
            m_groups.append(SplineGroup { { point, point }, {} });
            m_pending.append(point);
            return;
        }
        double dx = 0;
        if (!m_pending.isEmpty())
            dx = point.x() - m_pending.last().x();
        else if (!m_groups.last().control.isEmpty())
            dx = point.x() - m_groups.last().control.last().x();
        m_pending.append(point);
        if (dx > m_gap) {
            m_groups.append(SplineGroup { { point, point }, {} });
            m_pending = { point };
            return;
        }
    }

    // A NaN point arrives here without joining m_pending and only refreshes the live end.
    if (m_groups.isEmpty() || m_groups.last().control.isEmpty() || m_pending.isEmpty())
        return;
    SplineGroup &group = m_groups.last();
    double sum = 0;
    for (const QPointF &p : std::as_const(m_pending))
        sum += p.y();
    const double mean = sum / double(m_pending.size());
    const double newest = m_pending.last().x();
    const int half = m_gap / 2;
    // Every half window the running mean becomes a fixed control point.
    if (newest - m_pending.first().x() >= m_gap) {
        // With a gap of 10 and pending points at each x from 0 to 10, the mean is fixed at x 5 and
        // points up to x 5 leave, so the next window starts at x 6.
        group.control.insert(group.control.size() - 1, QPointF(newest - half, mean));
        while (!m_pending.isEmpty() && m_pending.first().x() <= newest - half)
            m_pending.removeFirst();
    }
    group.control.last() = QPointF(newest, mean);
    group.curve = buildMonotoneHermite(group.control);
}

namespace {

void scroll(QList<QPointF> &points)
{
    for (QPointF &p : points)
        p.rx() -= 1;
    // The last point past 0 stays so the line still reaches the left edge.
    while (points.size() > 2 && points[1].x() < 0)
        points.removeFirst();
}

} // namespace

void SplineHelper::handleTimer()
{
    for (QPointF &p : m_pending)
        p.rx() -= 1;
    for (SplineGroup &group : m_groups) {
        scroll(group.control);
        scroll(group.curve);
    }
    // A group goes once even its newest control point has passed 0.
    m_groups.removeIf([](const SplineGroup &group) {
        return group.control.isEmpty() || group.control.last().x() < 0;
    });
}

QList<const QList<QPointF> *> SplineHelper::getPoints() const
{
    QList<const QList<QPointF> *> curves;
    curves.reserve(m_groups.size());
    // The pointers lead into this helper's groups, so callers read them before the next call that
    // changes them.
    for (const SplineGroup &group : m_groups)
        curves.append(&group.curve);
    return curves;
}
