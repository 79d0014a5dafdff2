#include "guiding/CalibrationDrive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kInterval = 0.066;

struct DriveCase {
    const char* name;
    int frames;
    // The picture holds still until this long after the drive's first frame (the box's
    // delay, the play taken up), then moves at this speed.
    double stillFor;
    double speedX;
    double speedY;
    int leastMoving;  // moving frames that must be kept; 0: the drive gives none
};

class DriveMovingFrames : public ::testing::TestWithParam<DriveCase> {};

// Only the frames after the picture began to move are kept, so their line's slope is the
// picture's speed however long it stood still first.
TEST_P(DriveMovingFrames, KeepTheSpeedAfterTheStillStart)
{
    const DriveCase& c = GetParam();
    std::vector<DriveFrame> frames;
    for (int i = 0; i < c.frames; ++i) {
        const double since = i * kInterval;
        const double moving = since > c.stillFor ? since - c.stillFor : 0.0;
        frames.push_back({100.0 + since, 160.0 + c.speedX * moving, 120.0 + c.speedY * moving});
    }
    const DriveSlope slope = MovingFrames(frames, true, -1);
    EXPECT_TRUE(slope.decAxis);
    EXPECT_EQ(slope.sign, -1);
    if (c.leastMoving == 0) {
        EXPECT_EQ(slope.frames, 0);
        return;
    }
    EXPECT_GE(slope.frames, c.leastMoving);
    ASSERT_GT(slope.timeSpread, 0.0);
    EXPECT_NEAR(slope.alongX / slope.timeSpread, c.speedX, 1e-9);
    EXPECT_NEAR(slope.alongY / slope.timeSpread, c.speedY, 1e-9);
    EXPECT_NEAR(slope.spreadX, 0.0, 1e-9);
    EXPECT_NEAR(slope.spreadY, 0.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, DriveMovingFrames,
    ::testing::Values(DriveCase{"MovingFromTheStart", 23, 0.0, -10.0, 0.0, 21},
                      DriveCase{"PlayTakenUpBetweenFrames", 23, 0.2 + 0.3 * kInterval, -10.0, 0.0, 18},
                      DriveCase{"BoxLateAndPlay", 30, 0.5, 6.0, -8.0, 21},
                      DriveCase{"FastAndShort", 8, 0.1, 30.0, 0.0, 4},
                      DriveCase{"NeverMoved", 23, 10.0, -10.0, 0.0, 0},
                      DriveCase{"TooFewFrames", 3, 0.0, -10.0, 0.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
