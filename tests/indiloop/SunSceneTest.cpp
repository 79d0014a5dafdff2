// Where the test camera puts the Sun: the mount's pointing against the home as picture
// pixels (the axes as the simulated box's unturned camera shows them, RA taken the short
// way round), the drift, and the renderer's picture made an 8-bit camera frame.
#include "tests/indiloop/SunScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// RA hours that are one arc-second on the sky at this declination.
double RaHoursPerArcsec(double dec)
{
    return 1.0 / (15.0 * 3600.0 * std::cos(dec * std::numbers::pi / 180.0));
}

struct OffsetCase {
    const char* name;
    EquatorialPointing reference;
    EquatorialPointing now;
    double seconds;
    double x, y;

    friend void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }
};

constexpr SunScene kScene{2.0, 0.6, -0.3};

class SceneOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(SceneOffsetTest, PointingAndDriftMoveThePicture)
{
    const OffsetCase& c = GetParam();
    const PictureOffset offset = SceneOffset(kScene, c.reference, c.now, c.seconds);
    EXPECT_NEAR(offset.x, c.x, 1e-6);
    EXPECT_NEAR(offset.y, c.y, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneOffsetTest,
    ::testing::Values(
        OffsetCase{"Home", {5.0, 10.0}, {5.0, 10.0}, 0.0, 0.0, 0.0},
        // 10 arc-seconds of RA+ at 2 arc-seconds a pixel: 5 columns to the left.
        OffsetCase{"RaPlusToSmallerColumns", {5.0, 10.0}, {5.0 + 10 * RaHoursPerArcsec(10.0), 10.0}, 0.0, -5.0, 0.0},
        OffsetCase{"RaMinusToLargerColumns", {5.0, 40.0}, {5.0 - 4 * RaHoursPerArcsec(40.0), 40.0}, 0.0, 2.0, 0.0},
        OffsetCase{"DecPlusToSmallerRows", {5.0, 10.0}, {5.0, 10.0 + 6.0 / 3600.0}, 0.0, 0.0, -3.0},
        OffsetCase{"RaAcrossZeroHours", {24.0 - 2 * RaHoursPerArcsec(0.0), 0.0}, {2 * RaHoursPerArcsec(0.0), 0.0},
                   0.0, -2.0, 0.0},
        OffsetCase{"DriftAlone", {5.0, 10.0}, {5.0, 10.0}, 10.0, 6.0, -3.0},
        OffsetCase{"DriftTakenOutByTheMount", {5.0, 10.0},
                   {5.0 + 12 * RaHoursPerArcsec(10.0), 10.0 - 6.0 / 3600.0}, 10.0, 0.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two columns, two rows: bottom-up blue-green-red in, top-down grey out.
TEST(BgrToGreyTest, RowsTurnTopDownAndChannelsWeighLikeLuminance)
{
    const std::array<std::uint8_t, 12> bgr = {
        255, 0, 0, 0, 255, 0,      // bottom row: blue, green
        0, 0, 255, 255, 255, 255,  // top row: red, white
    };
    std::array<std::uint8_t, 4> grey{};
    ASSERT_TRUE(BgrBottomUpToGreyTopDown(bgr, 2, 2, grey));
    EXPECT_EQ(grey, (std::array<std::uint8_t, 4>{76, 255, 29, 150}));
}

struct SizeCase {
    const char* name;
    std::size_t bgrBytes, greyBytes;
    int width, height;

    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class BgrToGreySizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BgrToGreySizeTest, FramesOfAnotherSizeAreRefusedAndTheOutputKept)
{
    const SizeCase& c = GetParam();
    const std::vector<std::uint8_t> bgr(c.bgrBytes, 200);
    std::vector<std::uint8_t> grey(c.greyBytes, 7);
    EXPECT_FALSE(BgrBottomUpToGreyTopDown(bgr, c.width, c.height, grey));
    EXPECT_EQ(grey, std::vector<std::uint8_t>(c.greyBytes, 7));
}

INSTANTIATE_TEST_SUITE_P(Cases, BgrToGreySizeTest,
                         ::testing::Values(SizeCase{"ColourShort", 11, 4, 2, 2}, SizeCase{"GreyShort", 12, 3, 2, 2},
                                           SizeCase{"GreyLong", 12, 5, 2, 2}, SizeCase{"NoWidth", 0, 0, 0, 2},
                                           SizeCase{"NegativeHeight", 12, 4, 2, -2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
