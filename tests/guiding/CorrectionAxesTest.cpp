// A turned camera's readings split between the two correcting commands: a picture motion
// made by one command alone must come out wholly on that command's axis.
#include "guiding/CorrectionAxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

struct SplitCase {
    const char* name;
    GuidingDirections directions;
    double turn;  // the camera's turn, degrees counter-clockwise
    bool split;   // false: the angles are not trusted and the reading stays as it is
};

// The West and North commands' picture directions of a camera turned by turn degrees.
GuideAngles AnglesOfTurn(double turn)
{
    return {turn, turn - 90.0};
}

// The picture motion of one second of a command at 10 px/s.
std::pair<double, double> MotionOf(MotionCommand command, double turn)
{
    const double angle = turn * std::numbers::pi / 180.0;
    const double ra = 10.0, dec = 10.0;
    switch (command) {
    case MotionCommand::RaPlus: return {-ra * std::cos(angle), -ra * std::sin(angle)};
    case MotionCommand::RaMinus: return {ra * std::cos(angle), ra * std::sin(angle)};
    case MotionCommand::DecPlus: return {dec * std::sin(angle), -dec * std::cos(angle)};
    case MotionCommand::DecMinus: return {-dec * std::sin(angle), dec * std::cos(angle)};
    case MotionCommand::Stop: break;
    }
    return {0.0, 0.0};
}

class CorrectionAxesSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CorrectionAxesSplit, PutsEachCommandsMotionOnItsOwnAxis)
{
    const SplitCase& c = GetParam();
    const CCorrectionAxes axes(c.directions, AnglesOfTurn(c.turn));
    if (!c.split) {
        const AxisParts parts = axes.Split(1.5, -2.5);
        EXPECT_DOUBLE_EQ(parts.columns, 1.5);
        EXPECT_DOUBLE_EQ(parts.rows, -2.5);
        return;
    }
    // The command that brings the columns back, run the other way, moves the picture by
    // its own part alone, and so for the rows.
    const auto [cx, cy] = MotionOf(Opposite(c.directions.columns), c.turn);
    const AxisParts columns = axes.Split(cx, cy);
    EXPECT_NEAR(columns.columns, 10.0, 1e-9);
    EXPECT_NEAR(columns.rows, 0.0, 1e-9);
    const auto [rx, ry] = MotionOf(Opposite(c.directions.rows), c.turn);
    const AxisParts rows = axes.Split(rx, ry);
    EXPECT_NEAR(rows.columns, 0.0, 1e-9);
    EXPECT_NEAR(rows.rows, 10.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CorrectionAxesSplit,
    ::testing::Values(SplitCase{"Upright", {}, 0.0, true},
                      SplitCase{"Turned30", {}, 30.0, true},
                      SplitCase{"TurnedMinus30", {}, -30.0, true},
                      SplitCase{"Turned45", {}, 45.0, true},
                      SplitCase{"Turned100", {MotionCommand::DecMinus, MotionCommand::RaPlus}, 100.0, true},
                      // Directions set by hand against the calibrated angles: not split.
                      SplitCase{"RaReversedByHand", {MotionCommand::RaMinus, MotionCommand::DecPlus}, 30.0, false},
                      SplitCase{"SwappedByHand", {MotionCommand::DecPlus, MotionCommand::RaPlus}, 0.0, false},
                      SplitCase{"NoDirections", {MotionCommand::Stop, MotionCommand::Stop}, 30.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CorrectionAxes, LeavesTheReadingWithoutAnglesOrWithMotionsAlongOneLine)
{
    const AxisParts plain = CCorrectionAxes().Split(0.7, -0.2);
    EXPECT_DOUBLE_EQ(plain.columns, 0.7);
    EXPECT_DOUBLE_EQ(plain.rows, -0.2);
    // The two commands measured moving the picture 10 degrees from one line (West at 50,
    // South at 60): no split can be trusted.
    const AxisParts close = CCorrectionAxes({}, GuideAngles{50.0, -120.0}).Split(0.7, -0.2);
    EXPECT_DOUBLE_EQ(close.columns, 0.7);
    EXPECT_DOUBLE_EQ(close.rows, -0.2);
}

}  // namespace
