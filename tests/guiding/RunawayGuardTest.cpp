#include "guiding/GuidingDirections.h"
#include "guiding/RunawayGuard.h"
#include "sim/CameraOrientation.h"
#include "tests/guiding/support/ModelTelescope.h"
#include "tracking/LimbTracking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using enum MotionCommand;

constexpr double kFrameInterval = 0.066;

struct TrackedFrame {
    int shiftW;
    int shiftH;
    MotionCommand command;
    double time = -1.0;  // -1: one frame interval after the previous one
};

struct SequenceCase {
    const char* name;
    std::vector<TrackedFrame> frames;
    int firesBy;  // the frame it has fired by, at the latest; -1 for never
};

// n frames of one correction, the shifts moving on by a fixed step each frame.
std::vector<TrackedFrame> Ramp(double w, double stepW, double h, double stepH, int n, MotionCommand command)
{
    std::vector<TrackedFrame> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back({static_cast<int>(std::lround(w + stepW * i)), static_cast<int>(std::lround(h + stepH * i)), command});
    return frames;
}

std::vector<TrackedFrame> Then(std::vector<TrackedFrame> first, const std::vector<TrackedFrame>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Frames with the given rows shift, one per value; every third calls for RA+ on a limb
// held at the bound, the others for nothing.
std::vector<TrackedFrame> HoveringColumns(const std::vector<int>& rows)
{
    std::vector<TrackedFrame> frames;
    for (std::size_t i = 0; i < rows.size(); ++i)
        frames.push_back(i % 3 == 0 ? TrackedFrame{4, rows[i], RaPlus} : TrackedFrame{3, rows[i], Stop});
    return frames;
}

class RunawayGuardSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(RunawayGuardSequence, FiresOnlyWhenCorrectionsPushTheLimbAway)
{
    const SequenceCase& c = GetParam();
    CRunawayGuard guard;
    double time = 100.0;
    int fired = -1;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        const TrackedFrame& frame = c.frames[i];
        time = frame.time >= 0.0 ? frame.time : time + kFrameInterval;
        if (guard.OnTrackedFrame(time, frame.shiftW, frame.shiftH, frame.command)) {
            EXPECT_EQ(fired, -1) << "fired twice";
            fired = static_cast<int>(i);
        }
    }
    if (c.firesBy < 0) {
        EXPECT_EQ(fired, -1);
    } else {
        EXPECT_NE(fired, -1) << "never fired";
        EXPECT_LE(fired, c.firesBy);
    }
    EXPECT_EQ(guard.Fired(), c.firesBy >= 0);
}

const std::vector<int> kStrayingRows = {-3, -3, -4, 1, 1, -3, -3, 1, 1, 1, 1, -4, -3, -3, 1, -3, -3, -3,
                                        1, 1, 1, -3, -4, -3, -3, 1, 1, -3, -3, -3, -3, -3, 1, 1, -3, -3};

INSTANTIATE_TEST_SUITE_P(
    Runs, RunawayGuardSequence,
    ::testing::Values(
        SequenceCase{"CorrectedColumns", {{4, 0, RaPlus}, {3, 0, Stop}, {2, 0, Stop}, {3, 1, Stop}}, -1},
        SequenceCase{"CorrectionsOnBothAxes",
                     {{4, 3, RaPlus}, {3, 3, Stop}, {2, 4, DecPlus}, {2, 3, Stop}, {-4, 0, RaMinus}, {-3, 0, Stop}}, -1},
        // At 10 px/s the wrong way: fired well before the limb leaves the search.
        SequenceCase{"ReversedColumns", Ramp(4, 0.7, 0, 0, 20, RaPlus), 11},
        SequenceCase{"ReversedNegativeColumns", Ramp(-4, -0.7, 1, 0, 20, RaMinus), 11},
        SequenceCase{"ReversedRows", Ramp(0, 0, 4, 0.7, 20, DecPlus), 11},
        // The command moves the other picture axis; its own does not come back.
        SequenceCase{"SwappedAxes", Ramp(4, 0.05, 0, -0.7, 20, RaPlus), 12},
        SequenceCase{"SwappedTheOtherWay", Ramp(-4, -0.05, 2, 0.7, 20, RaMinus), 12},
        // Corrections on and off, as seeing makes them near the bound: still one run.
        SequenceCase{"SwappedWithPauses",
                     {{0, 4, DecPlus}, {1, 4, Stop}, {1, 4, DecPlus}, {2, 4, DecPlus}, {2, 4, Stop}, {3, 4, DecPlus},
                      {3, 4, DecPlus}, {4, 4, Stop}, {4, 4, DecPlus}, {5, 4, DecPlus}, {5, 4, Stop}, {6, 4, DecPlus},
                      {6, 4, DecPlus}, {7, 4, DecPlus}}, 13},
        // A rest longer than a pause ends the run.
        SequenceCase{"LongRestEndsTheRun",
                     {{0, 4, DecPlus}, {1, 4, Stop}, {1, 4, Stop}, {1, 4, Stop}, {1, 4, Stop}, {1, 4, Stop},
                      {2, 4, Stop}, {3, 4, DecPlus}, {3, 4, DecPlus}}, -1},
        // Where a run starts is the middle of the frames before it: a start on a frame
        // shaken by seeing does not count from the shake.
        SequenceCase{"StartOnAShakenFrame",
                     {{2, 0, Stop}, {2, 0, Stop}, {2, 0, Stop}, {4, -3, RaPlus}, {3, 0, Stop}, {3, 0, Stop}, {2, 0, Stop}}, -1},
        // The limb came back a lot more than it moved across: a turned camera that is
        // still well within an axis.
        SequenceCase{"CrossMotionSmallerThanTheCorrection",
                     {{8, 0, RaPlus}, {6, 1, RaPlus}, {4, 2, RaPlus}, {3, 3, Stop}}, -1},
        // One frame's seeing looks like a correction gone wrong; the next frame does not.
        SequenceCase{"OneFramesShake", {{4, 0, RaPlus}, {4, 3, RaPlus}, {3, 1, Stop}, {4, -1, RaPlus}, {7, 0, RaPlus}, {3, 0, Stop}}, -1},
        // Where two matches score alike the search leaps between them, on runs of frames,
        // while the correction on the other axis holds its limb at the bound.
        SequenceCase{"SearchLeapsAcross", HoveringColumns(kStrayingRows), -1},
        // The search ran to its limit and stays there: the tracker stops, the correction
        // before has failed. Once at the limit is no proof: the search can stray.
        SequenceCase{"LostAfterCorrecting", {{4, 0, RaPlus}, {5, 0, RaPlus}, {15, 0, Stop}, {15, 0, Stop}, {15, 0, Stop}}, 3},
        // Found at the edge and lost again, by turns.
        SequenceCase{"HoversAtTheLimit", Then(Ramp(4, 1.0, 0, 0, 10, RaPlus), {{15, 0, Stop}, {14, 0, RaPlus}, {15, 0, Stop}}), 12},
        // The search strays to a wrong match on two frames in a row; the third is right.
        SequenceCase{"StraysTwice", {{4, -3, RaPlus}, {3, 2, Stop}, {2, 2, Stop}, {3, -4, DecMinus}, {3, -3, Stop}}, -1},
        SequenceCase{"StrayLimitOnce", {{4, 0, RaPlus}, {15, 0, Stop}, {3, 0, Stop}, {3, 0, Stop}}, -1},
        SequenceCase{"LostWhileStopped", {{3, 0, Stop}, {15, 0, Stop}, {15, -15, Stop}}, -1},
        // A mount that does not move while the drift goes on: slow, but it adds up.
        SequenceCase{"BoxSilent", Ramp(4, 0.25, 0, 0, 24, RaPlus), 23},
        // A mount that does not move and no drift: a second of correcting has done nothing.
        SequenceCase{"MountStill", Ramp(4, 0, 0, 0, 24, RaPlus), 19},
        SequenceCase{"ComingBackOverall", {{4, 0, RaPlus}, {3, 0, Stop}, {5, 0, RaPlus}, {6, 0, RaPlus},
                                           {3, 0, Stop}, {4, 0, RaPlus}, {6, 0, RaPlus}, {3, 0, Stop}}, -1},
        // Across a gap the motion may have been stopped: the move tells nothing. The run
        // starts again after it.
        SequenceCase{"GapTellsNothing",
                     Then({{4, 0, RaPlus, 100.0}, {9, 0, RaPlus, 101.5}}, Ramp(9, 0.7, 0, 0, 4, RaPlus)), -1},
        // A knock mid-run, along the corrected axis or across it, with the mount bringing
        // the limb back: no correction did it.
        SequenceCase{"KnockAlongMidRun", Then(Ramp(4, -0.7, 0, 0, 3, RaPlus), Ramp(12, -0.7, 0, 0, 12, RaPlus)), -1},
        SequenceCase{"KnockAcrossMidRun", Then(Ramp(4, -0.7, 0, 0, 3, RaPlus), Ramp(2, -0.1, 8, -0.7, 10, DecPlus)), -1},
        SequenceCase{"KnockThenSeeing", Then(Ramp(4, -0.7, 0, 0, 3, RaPlus), {{13, 0, RaPlus}, {12, 1, RaPlus}, {12, -1, RaPlus},
                                                                             {10, 0, RaPlus}, {10, 1, RaPlus}, {9, 0, RaPlus}}), -1},
        // After a knock, a reversed axis still fires.
        SequenceCase{"ReversedAfterAKnock", Then(Ramp(0, 0, 0, 0, 3, Stop), Ramp(8, 0.7, 0, 0, 20, RaPlus)), 14},
        SequenceCase{"ShortGapCounts", Then({{4, 0, RaPlus, 100.0}, {8, 0, RaPlus, 100.9}}, Ramp(8, 0.7, 0, 0, 6, RaPlus)), 7},
        // Gusts throw the whole picture for three frames and let it go: the middle of five
        // follows them for three frames after, which no correction did. Right after a
        // correction, the thrown limb calling for it again:
        SequenceCase{"GustOf4RightAfterACorrection",
                     Then(Ramp(3, 0, 0, 0, 5, Stop), {{4, 0, RaPlus}, {3, 0, Stop}, {3, 0, Stop}, {7, 0, RaPlus}, {7, 0, RaPlus},
                                                      {7, 0, RaPlus}, {3, 0, Stop}, {3, 0, Stop}, {3, 0, Stop}, {3, 0, Stop}}), -1},
        SequenceCase{"GustOf4DiagonalRightAfterACorrection",
                     Then(Ramp(3, 0, 0, 0, 5, Stop), {{4, 0, RaPlus}, {3, 0, Stop}, {3, 0, Stop}, {6, 3, RaPlus}, {6, 3, RaPlus},
                                                      {6, 3, RaPlus}, {3, 0, Stop}, {3, 0, Stop}, {3, 0, Stop}, {3, 0, Stop}}), -1},
        // ...in the middle of a run, the mount still taking up its play:
        SequenceCase{"GustOf4AlongMidRun",
                     Then(Ramp(3, 0, 0, 0, 3, Stop), {{4, 0, RaPlus}, {4, 0, RaPlus}, {4, 0, RaPlus}, {8, 0, RaPlus}, {8, 1, RaPlus},
                                                      {9, 0, RaPlus}, {4, 0, RaPlus}, {3, 0, Stop}, {3, 0, Stop}, {2, 0, Stop}}), -1},
        SequenceCase{"GustOf3AlongMidRun",
                     Then(Ramp(0, 0, -3, 0, 3, Stop), {{0, -4, DecMinus}, {0, -4, DecMinus}, {1, -7, DecMinus}, {0, -7, DecMinus},
                                                       {1, -7, DecMinus}, {0, -4, DecMinus}, {0, -3, Stop}, {0, -3, Stop}}), -1},
        // A gust of 2 pixels across, each of its frames shaken one more by seeing.
        SequenceCase{"GustOf2AcrossWithSeeingMidRun",
                     Then(Ramp(3, 0, 0, 0, 3, Stop), {{4, 0, RaPlus}, {4, 0, RaPlus}, {4, -3, RaPlus}, {4, -3, RaPlus},
                                                      {4, -3, RaPlus}, {3, 0, Stop}, {3, 0, Stop}, {3, 0, Stop}}), -1},
        // A gust does not hide a reversed axis: thrown back towards the reference for
        // three frames, the limb runs on away after it.
        SequenceCase{"ReversedThroughAGust",
                     Then(Then(Ramp(4, 0.7, 0, 0, 4, RaPlus), Ramp(3.8, 0.7, 0, 0, 3, RaPlus)), Ramp(8.9, 0.7, 0, 0, 10, RaPlus)), 14}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunawayGuard, FiresOnceUntilResetAndNeverWhenSwitchedOff)
{
    CRunawayGuard guard;
    EXPECT_TRUE(guard.Enabled());
    EXPECT_FALSE(guard.OnTrackedFrame(0.0, 4, 0, RaPlus));
    EXPECT_FALSE(guard.OnTrackedFrame(0.1, 8, 0, RaPlus));  // once or twice could be a stray
    EXPECT_FALSE(guard.OnTrackedFrame(0.2, 15, 0, Stop));  // the search can stray to its limit
    EXPECT_TRUE(guard.OnTrackedFrame(0.3, 15, 0, Stop));
    EXPECT_FALSE(guard.OnTrackedFrame(0.4, 15, 0, Stop));
    EXPECT_TRUE(guard.Fired());

    guard.Reset();
    EXPECT_FALSE(guard.Fired());
    EXPECT_FALSE(guard.OnTrackedFrame(5.0, 4, 0, RaPlus));
    EXPECT_FALSE(guard.OnTrackedFrame(5.1, 15, 0, Stop));
    EXPECT_FALSE(guard.OnTrackedFrame(5.2, 14, 0, RaPlus));  // found again at the edge
    EXPECT_TRUE(guard.OnTrackedFrame(5.3, 15, 0, Stop));

    guard.Reset();
    guard.SetEnabled(false);
    EXPECT_FALSE(guard.OnTrackedFrame(9.0, 4, 0, RaPlus));
    EXPECT_FALSE(guard.OnTrackedFrame(9.1, 8, 0, RaPlus));
    EXPECT_FALSE(guard.Fired());
}

// A quick model of the guiding loop: the picture drifts and shakes, the tracker's own
// choice of correction (with its search limit) goes through the guiding directions to a
// mount whose camera has the given orientation, at 10 px/s, on a box that runs the one
// command it heard last, for a frame.
struct LoopOutcome {
    std::optional<double> firedAt;
    std::optional<double> firstCorrection;
    double largestOffset = 0.0;  // the picture's furthest from its reference, until the end or firing
};

struct LoopSetup {
    CameraOrientation camera;
    GuidingDirections directions;
    double driftX = 0.0;
    double driftY = 0.0;
    double jitterSigma = 0.0;
    double seconds = 600.0;
    std::uint32_t seed = 1;
    double gust = 0.0;
};

int MeasuredShift(double offset)
{
    return static_cast<int>(std::clamp(std::lround(offset), -15L, 15L));
}

TelescopeSetup TelescopeOf(const LoopSetup& setup)
{
    constexpr double kGuideRate = 10.0;
    const PictureStep ra = RaPlusStep(setup.camera);
    const PictureStep dec = DecPlusStep(setup.camera);
    TelescopeSetup telescope;
    telescope.raPlus = {kGuideRate * ra.columns, kGuideRate * ra.rows};
    telescope.decPlus = {kGuideRate * dec.columns, kGuideRate * dec.rows};
    telescope.drift = {setup.driftX, setup.driftY};
    telescope.box = BoxKind::OneAtATime;
    telescope.seeing = setup.jitterSigma;
    telescope.gust = setup.gust;
    telescope.seed = setup.seed;
    return telescope;
}

LoopOutcome RunModelLoop(const LoopSetup& setup)
{
    CModelTelescope telescope(TelescopeOf(setup));
    CRunawayGuard guard;
    LoopOutcome outcome;
    for (double time = 0.0; time < setup.seconds; time += kFrameInterval) {
        const PicturePoint shown = telescope.Look();
        const PicturePoint pointing = telescope.Pointing();
        const int shiftW = MeasuredShift(shown.x);
        const int shiftH = MeasuredShift(shown.y);
        outcome.largestOffset = std::max({outcome.largestOffset, std::abs(pointing.x), std::abs(pointing.y)});
        const MotionCommand chosen = CorrectionFor(shiftW, shiftH);
        if (guard.OnTrackedFrame(time, shiftW, shiftH, chosen)) {
            outcome.firedAt = time;
            return outcome;
        }
        if (chosen != Stop && !outcome.firstCorrection)
            outcome.firstCorrection = time;
        telescope.Send(MapCorrection(chosen, setup.directions));
        telescope.AdvanceTo(time + kFrameInterval);
    }
    return outcome;
}

const std::vector<CameraOrientation>& EightOrientations()
{
    static const std::vector<CameraOrientation> all = [] {
        std::vector<CameraOrientation> orientations;
        for (bool mirror : {false, true})
            for (int degrees : {0, 90, 180, 270})
                orientations.push_back({*CameraRotationFromDegrees(degrees), mirror});
        return orientations;
    }();
    return all;
}

// The directions that fit a camera: each correction moves the picture back.
GuidingDirections Fitting(const CameraOrientation& camera)
{
    for (const GuidingDirections& directions : AllDirections()) {
        auto step = [&](MotionCommand tracker) {
            const MotionCommand sent = MapCorrection(tracker, directions);
            const PictureStep plus = IsRa(sent) ? RaPlusStep(camera) : DecPlusStep(camera);
            const int sign = sent == RaPlus || sent == DecPlus ? 1 : -1;
            return PictureStep{sign * plus.columns, sign * plus.rows};
        };
        const PictureStep columns = step(RaPlus);
        const PictureStep rows = step(DecPlus);
        if (columns.columns == -1 && rows.rows == -1)
            return directions;
    }
    ADD_FAILURE() << "no directions fit";
    return {};
}

std::string Describe(const CameraOrientation& camera)
{
    return std::to_string(CameraRotationDegrees(camera.rotation)) + (camera.mirror ? " mirrored" : "");
}

// Drift 0.3 to 2 px/s in twelve directions, with and without seeing, ten minutes each:
// on every orientation guided with the directions that fit it.
TEST(RunawayGuardModelLoop, NeverFiresWhenTheDirectionsFit)
{
    for (const CameraOrientation& camera : EightOrientations()) {
        for (double rate : {0.3, 0.6, 1.0, 2.0}) {
            for (int bearing = 0; bearing < 360; bearing += 30) {
                for (double seeing : {0.0, 0.5, 1.0}) {
                    const double angle = bearing * std::numbers::pi / 180.0;
                    LoopSetup setup{camera, Fitting(camera), rate * std::cos(angle), rate * std::sin(angle), seeing};
                    setup.seed = static_cast<std::uint32_t>(bearing + 1);
                    const LoopOutcome outcome = RunModelLoop(setup);
                    EXPECT_FALSE(outcome.firedAt) << Describe(camera) << ", drift " << rate << " px/s at "
                                                  << bearing << " deg, seeing " << seeing << ": fired at "
                                                  << outcome.firedAt.value_or(0.0) << " s";
                    EXPECT_LE(outcome.largestOffset, 5.0) << Describe(camera);
                }
            }
        }
    }
}

// With the default directions every other orientation pushes some correction the wrong
// way: the guard fires within 3 s of the first correction, the picture still within the
// tracker's search. The drift runs along both picture axes, so both axes need correcting.
TEST(RunawayGuardModelLoop, FiresSoonOnEveryOrientationTheDefaultDoesNotFit)
{
    for (const CameraOrientation& camera : EightOrientations()) {
        if (Fitting(camera) == GuidingDirections{})
            continue;
        for (int bearing : {45, 135, 225, 315}) {
            for (double seeing : {0.0, 0.5}) {
                const double angle = bearing * std::numbers::pi / 180.0;
                const LoopSetup setup{camera, {}, 1.0 * std::cos(angle), 1.0 * std::sin(angle), seeing, 60.0};
                const LoopOutcome outcome = RunModelLoop(setup);
                ASSERT_TRUE(outcome.firedAt) << Describe(camera) << ", drift at " << bearing << " deg";
                ASSERT_TRUE(outcome.firstCorrection);
                EXPECT_LE(*outcome.firedAt - *outcome.firstCorrection, 3.0)
                    << Describe(camera) << ", drift at " << bearing << " deg";
                EXPECT_LT(outcome.largestOffset, 15.0) << Describe(camera);
            }
        }
    }
}

// Gusts of 2 to 4 px, many of them on the frame after a correction ends, on a mount whose
// directions fit, with and without seeing: never taken for a runaway. And a gusty sky
// does not hide directions that do not fit: the guard still fires before the limb leaves
// the search. (Gusts on nearly every stop can delay it past 3 s where the wrong axis keeps
// the limb near the bound.)
struct GustCase {
    double gust;
    double seeing;
};

class RunawayGuardUnderGusts : public ::testing::TestWithParam<GustCase> {};

TEST_P(RunawayGuardUnderGusts, NeverFiresWhenTheDirectionsFit)
{
    const GustCase& c = GetParam();
    // Guided with the directions that fit it, every orientation shows the model the same
    // picture: one camera does for all, over more draws of the air.
    const CameraOrientation camera;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        LoopSetup setup{camera, Fitting(camera), 0.6, 0.3, c.seeing};
        setup.seed = seed;
        setup.gust = c.gust;
        const LoopOutcome outcome = RunModelLoop(setup);
        EXPECT_FALSE(outcome.firedAt) << "seed " << seed << ": fired at " << outcome.firedAt.value_or(0.0) << " s";
    }
}

TEST_P(RunawayGuardUnderGusts, FiresBeforeTheLimbLeavesTheSearchWhenTheDefaultDoesNotFit)
{
    const GustCase& c = GetParam();
    for (const CameraOrientation& camera : EightOrientations()) {
        if (Fitting(camera) == GuidingDirections{})
            continue;
        for (std::uint32_t seed : {1U, 2U, 3U}) {
            LoopSetup setup{camera, {}, 0.7, 0.7, c.seeing, 60.0};
            setup.seed = seed;
            setup.gust = c.gust;
            const LoopOutcome outcome = RunModelLoop(setup);
            ASSERT_TRUE(outcome.firedAt) << Describe(camera) << ", seed " << seed;
            EXPECT_LT(outcome.largestOffset, 15.0) << Describe(camera) << ", seed " << seed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Gusts, RunawayGuardUnderGusts,
                         ::testing::Values(GustCase{2.0, 0.0}, GustCase{4.0, 0.0}, GustCase{2.0, 0.5}),
                         [](const auto& info) {
                             const GustCase& c = info.param;
                             return "Gust" + std::to_string(static_cast<int>(c.gust)) +
                                    (c.seeing > 0.0 ? "WithSeeing" : "");
                         });

}  // namespace
