// The Sun's apparent diameter against the almanac: 32′ 32″ at perihelion in early
// January, 31′ 28″ at aphelion in early July (959.63″ at one astronomical unit, over
// 0.98329 and 1.01671 of it). A part in a thousand is what the picture's scale needs.
#include "guiding/ephemeris/SunEphemeris.h"

#include <gtest/gtest.h>

TEST(SunEphemeris, ApparentDiameterMatchesTheAlmanacThroughTheYear)
{
    struct Case {
        const char* moment;
        double unixSeconds;
        double arcSeconds;
    };
    const Case cases[] = {
        {"2026-01-03 17:15 UTC, perihelion", 1767460500.0, 2.0 * 959.63 / 0.98329},
        {"2026-07-06 17:30 UTC, aphelion", 1783359000.0, 2.0 * 959.63 / 1.01671},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SunApparentDiameter(c.unixSeconds) / c.arcSeconds, 1.0, 0.001) << c.moment;
    // Between them the diameter only shrinks.
    EXPECT_GT(SunApparentDiameter(1775260800.0), cases[1].arcSeconds);
    EXPECT_LT(SunApparentDiameter(1775260800.0), cases[0].arcSeconds);
}
