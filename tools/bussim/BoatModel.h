#pragma once

// A boat sailing to windward in a steady breeze with small oscillations, so that every
// value moves a little, as real instruments do.

#include <QDateTime>

struct BoatState
{
    double boatSpeedKt;
    double headingDeg;        // magnetic
    double apparentWindSpeedKt;
    double apparentWindAngleDeg; // -180..180, negative to port
    double trueWindSpeedKt;
    double trueWindAngleDeg;
    double trueWindDirectionDeg;
    double depthM;
    double courseOverGroundDeg;
    double speedOverGroundKt;
    double latitudeDeg;       // north positive
    double longitudeDeg;      // east positive
    double engineRevsHundreds; // hundreds of revolutions per minute
    QTime localTime;
};

class BoatModel
{
public:
    // The state seconds after the start.
    [[nodiscard]] BoatState at(double seconds, const QTime &localTime) const;
};
