#include "qt/qml/Zelvo/DrawnAngle.h"

#include <QtMath>

#include <cmath>

namespace {

// A quarter of a pixel at the rim: below what antialiased edges show as a move.
constexpr double kRimPixels = 0.25;

} // namespace

DrawnAngle::DrawnAngle(QObject *parent)
    : QObject(parent)
{
}

void DrawnAngle::setAngle(double angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    emit angleChanged();
    // Exact at rest, and whenever the move since the last drawing would show.
    if (angle == m_restAngle || std::abs(angle - m_drawn) >= m_step)
        draw(angle);
}

void DrawnAngle::setRestAngle(double angle)
{
    if (angle == m_restAngle)
        return;
    m_restAngle = angle;
    emit restAngleChanged();
    if (m_angle == angle)
        draw(angle);
}

void DrawnAngle::setRimRadius(double pixels)
{
    if (pixels == m_rimRadius)
        return;
    m_rimRadius = pixels;
    updateStep();
}

void DrawnAngle::setUnitsPerDegree(double units)
{
    if (units == m_unitsPerDegree)
        return;
    m_unitsPerDegree = units;
    updateStep();
}

void DrawnAngle::updateStep()
{
    // No radius yet: every change is drawn.
    m_step = m_rimRadius > 0
        ? m_unitsPerDegree * qRadiansToDegrees(kRimPixels / std::max(1.0, m_rimRadius))
        : 0;
    emit stepChanged();
}

void DrawnAngle::draw(double angle)
{
    if (angle == m_drawn)
        return;
    m_drawn = angle;
    emit drawnChanged();
}
