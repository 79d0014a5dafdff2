// The guiding loop closed through the real panel, its port object and a pseudo-terminal:
// the simulated mount drifts, the tracker sees it in the simulated Sun's limb and its
// commands, heard by the simulated box, bring the picture back.
#include "tests/closedloop/SteppedGuiding.h"
#include "tracking/TrackingStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The left limb at view position (70, 120): frame point (70, 120), the disc on its right.
constexpr int kLeftLimbX = 70;
constexpr int kLeftLimbY = 120;
// The bottom limb at view position (160, 210): frame point (160, 30), the disc above it.
constexpr int kBottomLimbX = 160;
constexpr int kBottomLimbY = 210;

const std::string kResultBox = "LimPosition1은 R, 2는 D두 림의 결과.";

constexpr double kTenMinutes = 600.0;
constexpr double kSettling = 2.0;

std::string BoxTexts(const CSteppedGuiding& guiding)
{
    std::string all;
    for (const MessageBoxRequest& box : guiding.Boxes())
        all += "[" + box.text + "]";
    return all;
}

TEST(ClosedLoopSelection, LeftAndBottomLimbs_GiveRAndDWithOnlyTheResultBox)
{
    CSteppedGuiding guiding;
    std::string error;
    ASSERT_TRUE(guiding.Start(&error)) << error;

    guiding.ClickLimb(kLeftLimbX, kLeftLimbY);
    EXPECT_EQ(g_trackingStore.limPosition1, 'R');
    EXPECT_TRUE(guiding.Boxes().empty()) << BoxTexts(guiding);

    guiding.ClickLimb(kBottomLimbX, kBottomLimbY);
    EXPECT_EQ(g_trackingStore.limPosition2, 'D');
    ASSERT_EQ(guiding.Boxes().size(), 1u) << BoxTexts(guiding);
    EXPECT_EQ(guiding.Boxes()[0].text, kResultBox);
    EXPECT_TRUE(guiding.Tracking());
    // The frame that found limb 2's side was tracked too, and its readout shown.
    EXPECT_EQ(guiding.TrackedFrames().size(), 1u);
    EXPECT_EQ(guiding.TrackShiftText().toStdString(), "RA방향0 DEC방향0");
}

struct HoldCase {
    const char* name;
    double jitterSigma;  // seeing, pixels
};

class ClosedLoopHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(ClosedLoopHold, DefaultDrift_LimbHeldForTenMinutes)
{
    ObservatoryOptions options;
    options.mount.jitterSigma = GetParam().jitterSigma;
    CSteppedGuiding guiding(options);
    std::string error;
    ASSERT_TRUE(guiding.Start(&error)) << error;
    guiding.ClickLimbsWhereTheDiscIs();
    ASSERT_TRUE(guiding.Tracking()) << BoxTexts(guiding);
    ASSERT_EQ(guiding.Boxes().size(), 1u) << BoxTexts(guiding);
    ASSERT_EQ(guiding.Boxes()[0].text, kResultBox);

    guiding.Run(kTenMinutes);

    // Judged by where the mount points: the seeing shake moves the picture whatever the
    // guiding does.
    const double start = *guiding.TrackingStart();
    const GuidingFigures held = MeasureGuiding(guiding.TrackedFrames(), start + kSettling);
    ASSERT_GT(held.frames, 9000);
    const std::string figures = "RMS " + std::to_string(held.rmsError) + " px, largest " +
                                std::to_string(held.largestError) + " px, within 4 px " +
                                std::to_string(held.ShareWithin(4.0)) + "; shown largest " +
                                std::to_string(held.shownLargestError) + " px";
    EXPECT_LE(held.largestError, 5.0) << figures;
    EXPECT_GE(held.ShareWithin(4.0), 0.99) << figures;
    EXPECT_TRUE(guiding.Tracking());

    // One command string per tracked frame, all of them the box's five, and the drift
    // needed both axes corrected.
    const auto& received = guiding.Observatory().Box().Received();
    EXPECT_EQ(received.size(), guiding.TrackedFrames().size());
    const CommandCounts commands = CountCommands(received);
    EXPECT_EQ(commands.others, 0);
    EXPECT_GT(commands.raMotions, 0);
    EXPECT_GT(commands.decMotions, 0);
    EXPECT_GT(commands.stops, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeing, ClosedLoopHold,
                         ::testing::Values(HoldCase{"Steady", 0.0}, HoldCase{"Jitter05px", 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
