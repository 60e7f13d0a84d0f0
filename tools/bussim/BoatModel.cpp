/*
 * Computes the simulated boat's instrument state from the elapsed seconds alone, as fixed values
 * plus sine oscillations, so at() keeps no state and can be asked for any time in any order. True
 * wind and heading are set first; the true wind angle, boat speed, apparent wind, course and speed
 * over ground and finally the position are derived from them in that order, and the local time is
 * passed through unchanged.
 */
#include "BoatModel.h"

#include <QtMath>

namespace {
constexpr double kStartLatitude = 50.5;    // 50°30'N
constexpr double kStartLongitude = -1.385; // 001°23.1'W
constexpr double kTrueWindDirection = 225.0;
constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kMetresPerDegreeLatitude = 111120.0;

double wave(double seconds, double period, double amplitude, double phase = 0)
{
    return amplitude * qSin(2 * M_PI * seconds / period + phase);
}

double normalised(double degrees)
{
    // std::fmod keeps the sign of its argument, so −30 comes back as −30 and is lifted to 330,
    // while 725 becomes 5.
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

double signedAngle(double degrees)
{
    degrees = normalised(degrees);
    // Maps onto −180..180: 200 becomes −160, while 180 stays 180.
    return degrees > 180 ? degrees - 360 : degrees;
}
} // namespace

BoatState BoatModel::at(double seconds, const QTime &localTime) const
{
    BoatState s {};
    s.trueWindSpeedKt = 14.0 + wave(seconds, 47, 1.8) + wave(seconds, 7, 0.4);
    s.trueWindDirectionDeg = normalised(kTrueWindDirection + wave(seconds, 90, 6));
    // Close-hauled on starboard tack.
    s.headingDeg = normalised(s.trueWindDirectionDeg + 42 + wave(seconds, 11, 2.5));
    s.trueWindAngleDeg = signedAngle(s.trueWindDirectionDeg - s.headingDeg);
    s.boatSpeedKt = 6.4 + wave(seconds, 23, 0.35) + 0.05 * (s.trueWindSpeedKt - 14.0);

    // Apparent wind: true wind plus the wind of the boat's own motion.
    const double twa = qDegreesToRadians(s.trueWindAngleDeg);
    // Worked with 14 kt of true wind at −42° and 6.4 kt of boat speed: along = 10.4 + 6.4 = 16.8
    // and across = −9.4, so the apparent wind is about 19.2 kt at −29°, further forward than the
    // true wind and on the same side.
    const double along = s.trueWindSpeedKt * qCos(twa) + s.boatSpeedKt;
    const double across = s.trueWindSpeedKt * qSin(twa);
    s.apparentWindSpeedKt = qSqrt(along * along + across * across);
    s.apparentWindAngleDeg = qRadiansToDegrees(qAtan2(across, along));

    s.depthM = 12.0 + wave(seconds, 120, 4.0) + wave(seconds, 9, 0.3);
    s.courseOverGroundDeg = normalised(s.headingDeg + 3 + wave(seconds, 31, 1.0));
    s.speedOverGroundKt = s.boatSpeedKt + 0.4 + wave(seconds, 37, 0.2);
    s.engineRevsHundreds = 18.5 + wave(seconds, 5, 0.3);

    // Dead reckoning along the mean course over ground.
    const double metres = s.speedOverGroundKt * kMetresPerNauticalMile * seconds / 3600.0;
    const double course = qDegreesToRadians(s.courseOverGroundDeg);
    s.latitudeDeg = kStartLatitude + metres * qCos(course) / kMetresPerDegreeLatitude;
    // A degree of longitude shrinks with the cosine of the latitude; taking it at the start
    // latitude of 50.5° gives about 70,700 m a degree, which holds while the boat stays near
    // there.
    s.longitudeDeg = kStartLongitude
            + metres * qSin(course) / (kMetresPerDegreeLatitude * qCos(qDegreesToRadians(kStartLatitude)));
    s.localTime = localTime;
    return s;
}
