// The readout's tick: carries, borrows, the RA wrap and the pole folds, and the texts.
#include "dialogs/SkyPosition.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// One starting state and multiplier, with the texts and DEC direction expected after exactly one
// AdvanceSkyPosition call.
struct TickCase {
    const char* name;
    SkyState before;
    int multiplier;
    std::string ra;
    std::string dec;
    int decDirectionAfter;
};

// Arguments come in reading order (directions RA then DEC, then RA h m s, then DEC d m s), and
// every field is assigned, so no case depends on SkyState's own field order or initial values.
SkyState Sky(int raDir, int decDir, int h, int m, int s, int d, int dm, int ds)
{
    SkyState sky;
    sky.raDirection = raDir;
    sky.decDirection = decDir;
    sky.raHours = h;
    sky.raMinutes = m;
    sky.raSeconds = s;
    sky.decDegrees = d;
    sky.decMinutes = dm;
    sky.decSeconds = ds;
    return sky;
}

class OneTick : public ::testing::TestWithParam<TickCase> {};

// The DEC direction is checked as well, because a pole fold reverses it.
TEST_P(OneTick, GivesTheReadout)
{
    const TickCase& c = GetParam();
    SkyState sky = c.before;
    AdvanceSkyPosition(sky, c.multiplier);
    EXPECT_EQ(FormatRaText(sky), c.ra);
    EXPECT_EQ(FormatDecText(sky), c.dec);
    EXPECT_EQ(sky.decDirection, c.decDirectionAfter);
}

// Each tick moves 3 seconds times the multiplier. RaCarryAndWrap: 30s + 48 = 78, giving 18s and a
// carried minute, then 60M becomes an hour and 24H wraps to 0. NoDirectionStillNormalises: -20S
// borrows a minute (74M 40S), then 74M carries to 2H 14M. The folds add 12H to RA and flip the DEC
// direction. Directions of 2 or -2 move nothing and are left unchanged.
INSTANTIATE_TEST_SUITE_P(
    Readout, OneTick,
    ::testing::Values(
        TickCase{"RaCarryAndWrap", Sky(1, 0, 23, 59, 30, 0, 0, 0), 16, "0H 0M 18S", "0D 0M 0S", 0},
        TickCase{"RaBorrowToPreviousDay", Sky(-1, 0, 0, 0, 1, 0, 0, 0), 1, "23H 59M 58S", "0D 0M 0S", 0},
        TickCase{"RaHourMinusFiveBecomes23", Sky(0, 0, -5, 0, 0, 0, 0, 0), 1, "23H 0M 0S", "0D 0M 0S", 0},
        TickCase{"RaHour25Becomes1", Sky(0, 0, 25, 0, 0, 0, 0, 0), 1, "1H 0M 0S", "0D 0M 0S", 0},
        TickCase{"DecBorrowSouthOfEquator", Sky(0, -1, 0, 0, 0, 0, 0, 1), 1, "0H 0M 0S", "-1D 59M 58S", -1},
        TickCase{"NorthFold", Sky(0, 1, 0, 0, 0, 89, 59, 57), 1, "12H 0M 0S", "89D 59M 59S", -1},
        TickCase{"SouthFold", Sky(0, -1, 3, 0, 0, -89, 0, 2), 1, "15H 0M 0S", "-89D 1M 1S", 1},
        TickCase{"NinetyTypedFoldsNorth", Sky(0, 0, 0, 0, 0, 90, 0, 0), 16, "12H 0M 0S", "89D 59M 59S", -1},
        TickCase{"MinusNinetyTypedFoldsSouth", Sky(0, 0, 0, 0, 0, -90, 0, 0), 16, "12H 0M 0S", "-89D 60M 60S", 1},
        TickCase{"NoDirectionStillNormalises", Sky(0, 0, 1, 75, -20, 0, 0, 0), 16, "2H 14M 40S", "0D 0M 0S", 0},
        TickCase{"OnlyExactDirectionsMove", Sky(2, -2, 1, 0, 0, 0, 0, 0), 16, "1H 0M 0S", "0D 0M 0S", -2}),
    [](const auto& info) { return std::string(info.param.name); });

// After the first tick folds at the pole, the direction is -1, so the second tick takes 3 seconds
// off: 59 becomes 56.
TEST(SkyTick, NorthFoldKeepsFallingWhileTheButtonIsHeld)
{
    SkyState sky = Sky(0, 1, 0, 0, 0, 89, 59, 57);
    AdvanceSkyPosition(sky, 1);
    AdvanceSkyPosition(sky, 1);
    EXPECT_EQ(FormatDecText(sky), "89D 59M 56S");
}

// The first tick folds at -90 and sets the direction to 1; only the second tick carries the folded
// sixties and adds 3 seconds.
TEST(SkyTick, SouthFoldedSixtiesCarryOnTheNextTick)
{
    SkyState sky = Sky(0, 0, 0, 0, 0, -90, 0, 0);
    AdvanceSkyPosition(sky, 1);
    AdvanceSkyPosition(sky, 1);  // rising by 3 now
    EXPECT_EQ(FormatDecText(sky), "-88D 1M 3S");
}

// Values typed near the 32-bit limits saturate and stay defined (UBSan checks the rest):
// a carry into a saturated field leaves the remainders, then the folds act as usual.
TEST(SkyTick, ThirtyTwoBitLimitsSaturate)
{
    SkyState high = Sky(1, 1, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    AdvanceSkyPosition(high, 16);
    EXPECT_EQ(FormatRaText(high), "19H 7M 7S");  // 7H after the wrap, 12 more by the north fold
    EXPECT_EQ(FormatDecText(high), "89D 52M 52S");
    EXPECT_EQ(high.decDirection, -1);

    SkyState low = Sky(-1, -1, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
    AdvanceSkyPosition(low, 16);
    EXPECT_EQ(FormatRaText(low), "11H 52M 52S");  // 23H by the hour rule, 12 more by the south fold
    EXPECT_EQ(FormatDecText(low), "-89D 8M 8S");
    EXPECT_EQ(low.decDirection, 1);
}

// Only the five exact item texts map to their multipliers; anything else, including lower-case
// "2x" and the empty text, gives 16.
TEST(SpeedList, ItemTextGivesMultiplier)
{
    EXPECT_EQ(SpeedMultiplierFromText("1X"), 1);
    EXPECT_EQ(SpeedMultiplierFromText("2X"), 2);
    EXPECT_EQ(SpeedMultiplierFromText("4X"), 4);
    EXPECT_EQ(SpeedMultiplierFromText("8X"), 8);
    EXPECT_EQ(SpeedMultiplierFromText("16X"), 16);
    EXPECT_EQ(SpeedMultiplierFromText("2x"), 16);
    EXPECT_EQ(SpeedMultiplierFromText(""), 16);
}

}  // namespace
