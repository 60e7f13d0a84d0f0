#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

// Smoothed curves for a graph trace: moving averages of the trace (control points) joined
// by a cubic Hermite curve whose tangents never overshoot a local extreme. Works in the
// graph's pixel coordinates and follows its tick: a new point, then a scroll by a pixel.
class SplineHelper : public QObject
{
    Q_OBJECT

public:
    struct SplineGroup
    {
        QList<QPointF> control; // averaged control points, in increasing x
        QList<QPointF> curve; // the points drawn
    };

    // gap: the largest x step inside one group; also sets the averaging windows.
    explicit SplineHelper(int gap);

    // Rebuilds every group from a whole trace.
    void setData(const QList<QPointF> &points);
    // The newest trace point of a tick, before the graph scrolls.
    void append(const QPointF &point);
    // Scrolls by one pixel, after the graph scrolled its own trace.
    void handleTimer();

    // The curve of every group, in group order; valid until the next of the three calls above.
    [[nodiscard]] QList<const QList<QPointF> *> getPoints() const;

    [[nodiscard]] QList<QPointF> averagePoints(const QList<QPointF> &points) const;
    [[nodiscard]] QList<QPointF> buildMonotoneHermite(const QList<QPointF> &points) const;

    [[nodiscard]] const QList<SplineGroup> &groups() const { return m_groups; }
    [[nodiscard]] const QList<QPointF> &pending() const { return m_pending; }

private:
    void closeRun(const QList<QPointF> &run, bool curveFromRunWhenPair);

    int m_gap;
    int m_subdivisions = 10;
    QList<QPointF> m_pending;
    QList<SplineGroup> m_groups;
};
