#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The angle a dial draws its needle or card at, following the angle that its smoothed
// movement sets on every animation tick. While the movement runs the drawn angle is
// renewed only once the moving angle is a whole step away from it, a step being what
// moves the rim of the dial by a fraction of a pixel; at rest it is the exact angle. So
// a needle creeping toward a value that changed a little asks for a frame when it has
// visibly moved, not sixty times a second.
class DrawnAngle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The moving angle (any unit; the cell counts sixteenths of a degree).
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY angleChanged)
    // Where the movement comes to rest: set before the moving angle is given a new value.
    Q_PROPERTY(double restAngle READ restAngle WRITE setRestAngle NOTIFY restAngleChanged)
    // The dial's radius in pixels and the angle's units in a degree: while moving, a
    // change is drawn once it moves the rim by a quarter of a pixel.
    Q_PROPERTY(double rimRadius READ rimRadius WRITE setRimRadius NOTIFY stepChanged)
    Q_PROPERTY(double unitsPerDegree READ unitsPerDegree WRITE setUnitsPerDegree NOTIFY stepChanged)
    Q_PROPERTY(double drawn READ drawn NOTIFY drawnChanged)

public:
    explicit DrawnAngle(QObject *parent = nullptr);

    [[nodiscard]] double angle() const { return m_angle; }
    void setAngle(double angle);
    [[nodiscard]] double restAngle() const { return m_restAngle; }
    void setRestAngle(double angle);
    [[nodiscard]] double rimRadius() const { return m_rimRadius; }
    void setRimRadius(double pixels);
    [[nodiscard]] double unitsPerDegree() const { return m_unitsPerDegree; }
    void setUnitsPerDegree(double units);
    [[nodiscard]] double drawn() const { return m_drawn; }

signals:
    void angleChanged();
    void restAngleChanged();
    void stepChanged();
    void drawnChanged();

private:
    void draw(double angle);
    void updateStep();

    double m_angle = 0;
    double m_restAngle = 0;
    double m_rimRadius = 0;
    double m_unitsPerDegree = 1;
    double m_step = 0;
    double m_drawn = 0;
};
