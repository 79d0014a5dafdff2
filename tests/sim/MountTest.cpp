/*
 * Tests CMount, a simulated mount whose state is an offset of the picture in pixels. SetAxes sets
 * each axis to -1, 0 or +1, and Advance(seconds) adds guide-rate motion for the set axes plus the
 * constant drift. MountParameters sets the rate, drift, camera quarter turn, mirror, fine turn,
 * backlash, gust size and jitter. Shake adds a random throw to OffsetX/OffsetY, while
 * PointingX/PointingY leave it out, and SetPointing moves the mount back to a chosen point. Each
 * test checks the offsets against numbers worked out by hand.
 */
#include "sim/Mount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A motion case: the axis directions held for the given time, and the offset expected at the end.
struct MotionCase {
    const char* name;
    int ra;
    int dec;
    double seconds;
    double x;
    double y;
};

class MountMotionTest : public ::testing::TestWithParam<MotionCase> {};

// Worked example for RaPlusTowardsSmallerColumns: drift 0.6 × 6.6 = 3.96 minus rate 10 × 6.6 = 66
// gives -62.04, and y is 0.3 × 6.6 = 1.98. For BothAxes the time is 0.66 s: x is 0.396 - 6.6 =
// -6.204 and y is 0.198 + 6.6 = 6.798.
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
    // driftY is 0, so y changes only through the DEC axis, and the x drift of -1 px/s adds to
    // every interval below.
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

    // Negative and zero times are both checked, and neither moves the -11.5 reached above.
    mount.Advance(-3.0);  // time never runs backwards
    mount.Advance(0.0);
    EXPECT_DOUBLE_EQ(mount.OffsetX(), -11.5);
}

// A camera orientation and the unit picture step that RA+ and DEC+ each give at that orientation.
struct OrientationCase {
    const char* name;
    int degrees;
    bool mirror;
    PictureStep raPlus;  // where one pixel of RA+ and of DEC+ goes in the picture
    PictureStep decPlus;
};

class MountOrientationTest : public ::testing::TestWithParam<OrientationCase> {};

// The camera turned counter-clockwise by quarter turns, after a left-right flip: the
// axes' motions turn with it, the drift is the picture's own.
TEST_P(MountOrientationTest, AxisMotionsShowTurnedAndFlipped)
{
    const OrientationCase& c = GetParam();
    MountParameters parameters;
    parameters.guideRate = 4.0;
    parameters.driftX = 0.5;
    parameters.driftY = -0.25;
    // CameraRotationFromDegrees returns an optional, and the quarter turns used here all hold a
    // value (see OnlyQuarterTurnsAreRotations).
    parameters.camera = {*CameraRotationFromDegrees(c.degrees), c.mirror};
    CMount mount(parameters);

    mount.SetAxes(+1, 0);
    mount.Advance(1.0);
    // One second of RA+ at rate 4 plus the drift. For Turned90, raPlus is {0, -1}, which gives x
    // 0.5 and y -0.25 - 4 = -4.25.
    EXPECT_DOUBLE_EQ(mount.OffsetX(), 0.5 + 4.0 * c.raPlus.columns);
    EXPECT_DOUBLE_EQ(mount.OffsetY(), -0.25 + 4.0 * c.raPlus.rows);

    // Moves the mount back to the origin so the DEC part starts from zero. Two seconds then give
    // drift 1.0 and -0.5, and DEC- moves against decPlus by 8 px.
    mount.SetPointing(0.0, 0.0);
    mount.SetAxes(0, -1);
    mount.Advance(2.0);
    EXPECT_DOUBLE_EQ(mount.OffsetX(), 1.0 - 8.0 * c.decPlus.columns);
    EXPECT_DOUBLE_EQ(mount.OffsetY(), -0.5 - 8.0 * c.decPlus.rows);
}

INSTANTIATE_TEST_SUITE_P(
    EightOrientations, MountOrientationTest,
    ::testing::Values(OrientationCase{"Upright", 0, false, {-1, 0}, {0, -1}},
                      OrientationCase{"Turned90", 90, false, {0, -1}, {1, 0}},
                      OrientationCase{"Turned180", 180, false, {1, 0}, {0, 1}},
                      OrientationCase{"Turned270", 270, false, {0, 1}, {-1, 0}},
                      OrientationCase{"Mirrored", 0, true, {1, 0}, {0, -1}},
                      OrientationCase{"Mirrored90", 90, true, {0, 1}, {1, 0}},
                      OrientationCase{"Mirrored180", 180, true, {-1, 0}, {0, 1}},
                      OrientationCase{"Mirrored270", 270, true, {0, -1}, {-1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A camera turned off the quarter turns: each axis moves the picture along both the
// columns and the rows, turned on from where the quarter turn puts it.
TEST(Mount, AFineTurnMovesThePictureAlongBothAxes)
{
    struct Case {
        int quarter;
        double turn;
    };
    // Each axis's motion is the quarter turn plus the fine turn, in radians. RA+ moves by
    // -10·(cos, sin) and DEC+ by 10·(sin, -cos). At an angle of 0 these are (-10, 0) and (0, -10),
    // the Upright steps; the {90, 30} case uses 120°.
    for (const Case c : {Case{0, 30.0}, Case{0, -30.0}, Case{0, 45.0}, Case{90, 30.0}}) {
        MountParameters parameters;
        parameters.guideRate = 10.0;
        parameters.driftX = parameters.driftY = 0.0;
        parameters.camera = {*CameraRotationFromDegrees(c.quarter), false};
        parameters.turnDegrees = c.turn;
        CMount mount(parameters);
        const double angle = (c.quarter + c.turn) * std::numbers::pi / 180.0;
        mount.SetAxes(+1, 0);
        mount.Advance(1.0);
        EXPECT_NEAR(mount.OffsetX(), -10.0 * std::cos(angle), 1e-9) << c.quarter << " + " << c.turn;
        EXPECT_NEAR(mount.OffsetY(), -10.0 * std::sin(angle), 1e-9) << c.quarter << " + " << c.turn;
        mount.SetPointing(0.0, 0.0);
        mount.SetAxes(0, +1);
        mount.Advance(1.0);
        EXPECT_NEAR(mount.OffsetX(), 10.0 * std::sin(angle), 1e-9) << c.quarter << " + " << c.turn;
        EXPECT_NEAR(mount.OffsetY(), -10.0 * std::cos(angle), 1e-9) << c.quarter << " + " << c.turn;
    }
}

// Gusts throw the picture by their size for three frames, at random moments and far more
// often on the frame after an axis stops; the pointing stays where it is.
TEST(Mount, GustsThrowThePictureForAFewFrames)
{
    MountParameters parameters;
    parameters.driftX = parameters.driftY = 0.0;
    parameters.gust = 3.0;
    CMount mount(parameters);
    // thrown counts frames with a throw, run counts the length of the current gust, afterStop
    // counts gusts that start on a stopping frame, and stops counts the stopping frames.
    int thrown = 0, run = 0, afterStop = 0, stops = 0;
    const int frames = 20000;
    for (int i = 0; i < frames; ++i) {
        // On every tenth frame, an axis is started and stopped at once, which gives the frame
        // after an axis stops.
        const bool stopping = i % 10 == 0;
        if (stopping) {
            mount.SetAxes(1, 0);
            mount.SetAxes(0, 0);
            ++stops;
        }
        // Records whether a gust was already running, so that a gust that merely continues onto a
        // stopping frame is not counted as one the stop started.
        const bool before = run > 0;
        mount.Shake();
        const double size = std::hypot(mount.OffsetX(), mount.OffsetY());
        // With drift 0 and no Advance, any nonzero offset is a gust. A run that has just ended
        // must be three frames long; a run of 0 means no gust was under way.
        if (size == 0.0) {
            EXPECT_TRUE(run == 0 || run == 3) << "a gust of " << run << " frames at " << i;
            run = 0;
            continue;
        }
        EXPECT_NEAR(size, 3.0, 1e-9) << i;
        ++thrown;
        ++run;
        if (stopping && !before)
            ++afterStop;
    }
    EXPECT_EQ(mount.PointingX(), 0.0);
    EXPECT_EQ(mount.PointingY(), 0.0);
    // About one in five stops and one in two hundred other frames start a gust.
    EXPECT_GT(afterStop, stops / 10);
    EXPECT_LT(thrown, frames / 4);
}

// Only 0, 90, 180 and 270 degrees give a rotation, and each maps back to the same number; -90, 45,
// 360 and 1 give none.
TEST(CameraOrientation, OnlyQuarterTurnsAreRotations)
{
    for (int degrees : {0, 90, 180, 270})
        EXPECT_EQ(CameraRotationDegrees(CameraRotationFromDegrees(degrees).value()), degrees);
    for (int degrees : {-90, 45, 360, 1})
        EXPECT_FALSE(CameraRotationFromDegrees(degrees).has_value()) << degrees;
}

TEST(Mount, JitterShakesThePictureButNotThePointing)
{
    MountParameters parameters;
    parameters.driftX = parameters.driftY = 0.0;
    parameters.jitterSigma = 0.5;
    parameters.jitterSeed = 7;
    CMount mount(parameters);
    // A twin built from the same parameters, seed 7 included, must give the very same shake on
    // every frame.
    CMount twin(parameters);

    double sum = 0.0, sumSquares = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        mount.Advance(0.066);
        twin.Advance(0.066);
        mount.Shake();
        twin.Shake();
        ASSERT_EQ(mount.OffsetX(), twin.OffsetX());  // same seed, same shake
        ASSERT_EQ(mount.OffsetY(), twin.OffsetY());
        sum += mount.OffsetX();
        sumSquares += mount.OffsetX() * mount.OffsetX();
    }
    EXPECT_EQ(mount.PointingX(), 0.0);
    EXPECT_EQ(mount.PointingY(), 0.0);
    // Over 20000 shakes along x, the mean stays within 0.02 of zero and the root mean square
    // within 0.02 of jitterSigma, 0.5.
    EXPECT_NEAR(sum / n, 0.0, 0.02);
    EXPECT_NEAR(std::sqrt(sumSquares / n), 0.5, 0.02);
}

// With no axis set and no drift, Advance adds nothing, so the offset after three steps is still
// exactly the last shake; only the next Shake replaces it.
TEST(Mount, MovingLeavesTheShakeUntilTheNextOne)
{
    MountParameters parameters;
    parameters.driftX = parameters.driftY = 0.0;
    parameters.jitterSigma = 1.0;
    CMount mount(parameters);
    mount.Shake();
    const double shake = mount.OffsetX();
    ASSERT_NE(shake, 0.0);
    for (int i = 0; i < 3; ++i)
        mount.Advance(0.066);
    EXPECT_EQ(mount.OffsetX(), shake);
    mount.Shake();
    EXPECT_NE(mount.OffsetX(), shake);
}

// A run of axis commands, each held for its time.
struct Drive {
    // Direction for RA, in -1, 0 or +1.
    int ra;
    int dec;
    double seconds;
};

// A backlash case: the camera turn, the drives applied in order, and the final offset. Drift
// defaults to 0, so most cases show only the play.
struct BacklashCase {
    const char* name;
    int degrees;  // the camera's turn
    std::vector<Drive> drives;
    double x;  // where the picture ends, pixels
    double y;
    double driftX = 0.0;
    double driftY = 0.0;
};

class MountBacklashTest : public ::testing::TestWithParam<BacklashCase> {};

// 2 px of play on each axis at 10 px/s: a reversal costs the motor 0.2 s of motion the
// tube does not make. The gears start taken up on the + side of each axis.
TEST_P(MountBacklashTest, ReversalsTakeUpThePlayFirst)
{
    const BacklashCase& c = GetParam();
    MountParameters parameters;
    parameters.guideRate = 10.0;
    parameters.driftX = c.driftX;
    parameters.driftY = c.driftY;
    parameters.backlash = 2.0;
    // Only the rotation is set here; the mirror keeps its default.
    parameters.camera.rotation = *CameraRotationFromDegrees(c.degrees);
    CMount mount(parameters);
    for (const Drive& drive : c.drives) {
        mount.SetAxes(drive.ra, drive.dec);
        mount.Advance(drive.seconds);
    }
    EXPECT_NEAR(mount.OffsetX(), c.x, 1e-9);
    EXPECT_NEAR(mount.OffsetY(), c.y, 1e-9);
}

// A run of frames copies of one drive, each 0.066 s long, the frame step used above.
std::vector<Drive> InFrames(int ra, int dec, int frames)
{
    return std::vector<Drive>(static_cast<std::size_t>(frames), Drive{ra, dec, 0.066});
}

// Worked examples, with the play counted from the + side, 0 to 2 px. In RaReversal, +1 for 1 s
// gives -10; then -1 for 1 s spends 2 px taking up the play and moves 8, ending at -2. In
// PlayPartlyTakenUp, -0.1 s takes up 1 px and +0.05 s gives back 0.5. The final 2 px of -1 then
// spend 1.5 on the play and move the tube 0.5. In ReversalOverManyFrames, 10 × 0.66 px = 6.6,
// minus 2 px of play, gives 4.6.
INSTANTIATE_TEST_SUITE_P(
    TwoPixelsOfPlay, MountBacklashTest,
    ::testing::Values(
        BacklashCase{"SameDirectionMovesAtOnce", 0, {{+1, 0, 1.0}, {+1, 0, 1.0}}, -20.0, 0.0},
        BacklashCase{"RaReversal", 0, {{+1, 0, 1.0}, {-1, 0, 1.0}}, -2.0, 0.0},
        BacklashCase{"FirstMinusCrossesThePlay", 0, {{-1, 0, 1.0}}, 8.0, 0.0},
        BacklashCase{"StopKeepsThePlayWhereItIs", 0, {{-1, 0, 1.0}, {0, 0, 1.0}, {-1, 0, 1.0}}, 18.0, 0.0},
        BacklashCase{"ReversalWithinThePlayMovesNothing", 0, {{-1, 0, 0.1}, {+1, 0, 0.1}}, 0.0, 0.0},
        BacklashCase{"PlayPartlyTakenUp", 0, {{-1, 0, 0.1}, {+1, 0, 0.05}, {-1, 0, 0.2}}, 0.5, 0.0},
        BacklashCase{"BackAndForth", 0, {{+1, 0, 0.5}, {-1, 0, 0.5}, {+1, 0, 0.5}}, -5.0, 0.0},
        BacklashCase{"DecReversal", 0, {{0, +1, 1.0}, {0, -1, 1.0}}, 0.0, -2.0},
        BacklashCase{"EachAxisItsOwnPlay", 0, {{+1, -1, 1.0}, {-1, -1, 1.0}}, -2.0, 18.0},
        BacklashCase{"ReversalOverManyFrames", 0, InFrames(-1, 0, 10), 4.6, 0.0},
        BacklashCase{"DriftIsNotHeldByThePlay", 0, {{-1, 0, 1.0}}, 8.6, 0.3, 0.6, 0.3},
        BacklashCase{"TurnedCameraRaReversalShowsInRows", 90, {{+1, 0, 1.0}, {-1, 0, 1.0}}, 0.0, -2.0},
        BacklashCase{"TurnedCameraDecPlayShowsInColumns", 90, {{0, -1, 1.0}}, -8.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
