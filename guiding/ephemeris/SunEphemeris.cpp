#include "guiding/ephemeris/SunEphemeris.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace {

constexpr double kUnixEpochJulianDate = 2440587.5;
constexpr double kSecondsPerDay = 86400.0;
// The solar radius the almanacs give the limb: 959.63 arc-seconds at one astronomical
// unit.
constexpr double kSunRadiusMetres = 6.96e8;

}  // namespace

double SunApparentDiameter(double unixSeconds)
{
    // ERFA wants the time as TDB; UTC is a minute behind it, and in a minute the Earth's
    // distance from the Sun changes by less than a part in a million.
    const double days = unixSeconds / kSecondsPerDay;
    double heliocentric[2][3];
    double barycentric[2][3];
    eraEpv00(kUnixEpochJulianDate, days, heliocentric, barycentric);
    const double distanceMetres = eraPm(heliocentric[0]) * ERFA_DAU;
    return 2.0 * std::asin(kSunRadiusMetres / distanceMetres) * ERFA_DR2AS;
}
