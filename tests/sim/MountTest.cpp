#include "sim/Mount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct MotionCase {
    const char* name;
    int ra;
    int dec;
    double seconds;
    double x;
    double y;
};

class MountMotionTest : public ::testing::TestWithParam<MotionCase> {};

TEST_P(MountMotionTest, IntegratesAxisCommandsAndDrift)
{
    const MotionCase& c = GetParam();
    CMount mount;
    mount.SetAxes(c.ra, c.dec);
    // In preview-sized steps, as the stepped simulation advances it.
    const int steps = static_cast<int>(std::lround(c.seconds / 0.066));
    for (int i = 0; i < steps; ++i)
        mount.Advance(0.066);
    EXPECT_NEAR(mount.OffsetX(), c.x, 1e-9);
    EXPECT_NEAR(mount.OffsetY(), c.y, 1e-9);
}

// Guide rate 10 px/s; drift 0.6 px/s along columns, 0.3 px/s along rows.
INSTANTIATE_TEST_SUITE_P(
    DefaultRates, MountMotionTest,
    ::testing::Values(MotionCase{"DriftOnly", 0, 0, 6.6, 3.96, 1.98},
                      MotionCase{"RaPlusTowardsSmallerColumns", +1, 0, 6.6, -62.04, 1.98},
                      MotionCase{"RaMinusTowardsLargerColumns", -1, 0, 6.6, 69.96, 1.98},
                      MotionCase{"DecPlusTowardsSmallerRows", 0, +1, 6.6, 3.96, -64.02},
                      MotionCase{"DecMinusTowardsLargerRows", 0, -1, 6.6, 3.96, 67.98},
                      MotionCase{"BothAxes", +1, -1, 0.66, -6.204, 6.798}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mount, FollowsChangesOfTheAxesAndSettableRates)
{
    MountParameters parameters;
    parameters.guideRate = 4.0;
    parameters.driftX = -1.0;
    parameters.driftY = 0.0;
    CMount mount(parameters);

    mount.SetAxes(+1, 0);
    mount.Advance(2.0);  // x: (-1 - 4) * 2
    mount.SetAxes(0, -1);
    mount.Advance(1.0);  // x: -1; y: +4
    mount.SetAxes(0, 0);
    mount.Advance(0.5);  // x: -0.5
    EXPECT_DOUBLE_EQ(mount.OffsetX(), -11.5);
    EXPECT_DOUBLE_EQ(mount.OffsetY(), 4.0);

    mount.Advance(-3.0);  // time never runs backwards
    mount.Advance(0.0);
    EXPECT_DOUBLE_EQ(mount.OffsetX(), -11.5);
}

TEST(Mount, JitterShakesThePictureButNotThePointing)
{
    MountParameters parameters;
    parameters.driftX = parameters.driftY = 0.0;
    parameters.jitterSigma = 0.5;
    parameters.jitterSeed = 7;
    CMount mount(parameters);
    CMount twin(parameters);

    double sum = 0.0, sumSquares = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        mount.Advance(0.066);
        twin.Advance(0.066);
        ASSERT_EQ(mount.OffsetX(), twin.OffsetX());  // same seed, same shake
        ASSERT_EQ(mount.OffsetY(), twin.OffsetY());
        sum += mount.OffsetX();
        sumSquares += mount.OffsetX() * mount.OffsetX();
    }
    EXPECT_EQ(mount.PointingX(), 0.0);
    EXPECT_EQ(mount.PointingY(), 0.0);
    EXPECT_NEAR(sum / n, 0.0, 0.02);
    EXPECT_NEAR(std::sqrt(sumSquares / n), 0.5, 0.02);
}

}  // namespace
