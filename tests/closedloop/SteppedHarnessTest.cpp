// The stepped harness's own figures and its knocked, slow mount: the numbers the guiding
// report prints are counted right, a knock moves the tube at once, and a command's
// latency reaches the mount through the whole loop.
#include "guiding/GuidingTexts.h"
#include "tests/closedloop/SteppedGuiding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {


struct Heard {
    double time;
    char value;
};

struct ActivityCase {
    const char* name;
    std::vector<Heard> heard;
    double fromTime;
    int changes;
    int reversals;
};

class CommandActivityTest : public ::testing::TestWithParam<ActivityCase> {};

TEST_P(CommandActivityTest, CountsChangesAndQuickReversals)
{
    const ActivityCase& c = GetParam();
    std::vector<CControlBox::ReceivedByte> received;
    for (const Heard& byte : c.heard)
        received.push_back({byte.time, static_cast<std::uint8_t>(byte.value)});
    const CommandActivity activity = MeasureCommandActivity(received, c.fromTime);
    EXPECT_EQ(activity.changes, c.changes);
    EXPECT_EQ(activity.reversals, c.reversals);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandActivityTest,
    ::testing::Values(
        ActivityCase{"RepeatsAreNoChange", {{0, 'S'}, {0.1, 'S'}, {0.2, 'R'}, {0.3, 'R'}, {0.4, 'S'}}, 0, 3, 0},
        ActivityCase{"DirectReversal", {{0, 'R'}, {0.066, 'D'}}, 0, 2, 1},
        ActivityCase{"ReversalAfterAStop", {{0, 'R'}, {0.1, 'S'}, {1.0, 'D'}}, 0, 3, 1},
        ActivityCase{"TooLateToBeAReversal", {{0, 'R'}, {0.1, 'S'}, {1.2, 'D'}}, 0, 3, 0},
        ActivityCase{"SameWayAgainIsNoReversal", {{0, 'U'}, {0.1, 'S'}, {0.2, 'U'}}, 0, 3, 0},
        ActivityCase{"DecBackAndForth", {{0, 'U'}, {0.1, 'S'}, {0.5, 'L'}, {0.6, 'S'}, {1.0, 'U'}}, 0, 5, 2},
        ActivityCase{"AxesApart", {{0, 'R'}, {0.1, 'S'}, {0.2, 'U'}, {0.3, 'D'}}, 0, 4, 1},
        ActivityCase{"StopEndsBothAxes", {{0, 'R'}, {0.05, 'L'}, {0.1, 'S'}, {0.2, 'D'}, {0.3, 'U'}}, 0, 5, 2},
        ActivityCase{"OnlyFromTheStart", {{0, 'R'}, {0.1, 'D'}, {0.2, 'S'}}, 0.15, 1, 0},
        ActivityCase{"OtherBytesIgnored", {{0, 'R'}, {0.1, '\r'}, {0.2, 'R'}, {0.3, 'x'}}, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SettleCase {
    const char* name;
    std::vector<double> errorsX;  // one frame every 0.25 s from 0 s
    std::vector<double> errorsY;
    double tolerance;
    std::optional<double> settled;
};

class TimeToSettleTest : public ::testing::TestWithParam<SettleCase> {};

// Back within tolerance on both limbs and held there for 1 s of frames.
TEST_P(TimeToSettleTest, FirstFrameOfTheFirstHeldRun)
{
    const SettleCase& c = GetParam();
    std::vector<GuidedFrame> frames;
    for (std::size_t i = 0; i < c.errorsX.size(); ++i) {
        GuidedFrame frame;
        frame.time = 10.0 + 0.25 * static_cast<double>(i);
        frame.errorX = c.errorsX[i];
        frame.errorY = c.errorsY[i];
        frames.push_back(frame);
    }
    const std::optional<double> settled = TimeToSettle(frames, 10.0, c.tolerance, 1.0);
    ASSERT_EQ(settled.has_value(), c.settled.has_value());
    if (settled) {
        EXPECT_DOUBLE_EQ(*settled, *c.settled);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TimeToSettleTest,
    ::testing::Values(
        SettleCase{"AtOnce", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 1.0, 0.0},
        SettleCase{"AfterTheKnock", {6, 3, 1, -1, 0.5, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, 1.0, 0.5},
        SettleCase{"ShortVisitsDoNotCount", {6, 0.5, 2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 1.0, 0.75},
        SettleCase{"BothLimbs", {6, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 3, 0, 0, 0, 0, 0}, 1.0, 0.75},
        SettleCase{"HeldTooShort", {6, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 1.0, std::nullopt},
        SettleCase{"NeverWithin", {3.3, 3.4, 3.3, 3.2, 3.3}, {0, 0, 0, 0, 0}, 1.0, std::nullopt},
        SettleCase{"WiderTolerance", {3.3, 3.4, 3.3, 3.2, 3.3}, {0, 0, 0, 0, 0}, 4.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A still mount without seeing: the limb stays on its reference until the tube is knocked.
class KnockedLoop : public ::testing::Test {
protected:
    void Start(double latency)
    {
        ObservatoryOptions options;
        options.mount.driftX = 0.0;
        options.mount.driftY = 0.0;
        options.commandLatency = latency;
        m_guiding = std::make_unique<CSteppedGuiding>(options);
        std::string error;
        ASSERT_TRUE(m_guiding->Start(&error)) << error;
        m_guiding->ClickLimbsWhereTheDiscIs();
        ASSERT_TRUE(m_guiding->Tracking());
        m_guiding->Run(1.0);
        m_knockedAt = m_guiding->Observatory().Time();
        m_guiding->Knock(6.0, 0.0);
    }

    // The first frame tracked from time on.
    const GuidedFrame* FrameFrom(double time) const
    {
        for (const GuidedFrame& frame : m_guiding->TrackedFrames()) {
            if (frame.time >= time - 1e-9)
                return &frame;
        }
        return nullptr;
    }

    // When the box first heard an RA motion.
    std::optional<double> FirstRaMotion() const
    {
        for (const CControlBox::ReceivedByte& byte : m_guiding->Observatory().Box().Received()) {
            if (byte.value == 'R' || byte.value == 'D')
                return byte.time;
        }
        return std::nullopt;
    }

    std::unique_ptr<CSteppedGuiding> m_guiding;
    double m_knockedAt = 0.0;
};

TEST_F(KnockedLoop, KnockShowsOnTheNextFrameAndTheLoopTakesItBack)
{
    Start(0.0);
    ASSERT_FALSE(FirstRaMotion().has_value());
    m_guiding->Run(5.0);

    const GuidedFrame* knocked = FrameFrom(m_knockedAt);
    ASSERT_NE(knocked, nullptr);
    EXPECT_NEAR(knocked->errorX, 6.0, 1e-9);
    EXPECT_NEAR(knocked->errorY, 0.0, 1e-9);
    ASSERT_TRUE(FirstRaMotion().has_value());
    EXPECT_GE(*FirstRaMotion(), m_knockedAt);
    EXPECT_LT(*FirstRaMotion(), m_knockedAt + 0.5);
    // The default step corrects until a shift reads less than 4.
    const std::optional<double> settled = TimeToSettle(m_guiding->TrackedFrames(), m_knockedAt, 4.0);
    ASSERT_TRUE(settled.has_value());
    EXPECT_LT(*settled, 1.0);
    EXPECT_TRUE(m_guiding->Tracking());
}

// Three frames of latency: the mount holds still until the first correction is acted on,
// and the correction runs on for as long after its STOP.
TEST_F(KnockedLoop, LatencyDelaysTheCorrectionThroughTheLoop)
{
    constexpr double kLatency = 3 * CSteppedGuiding::kFrameInterval;
    Start(kLatency);
    m_guiding->Run(5.0);

    ASSERT_TRUE(FirstRaMotion().has_value());
    const double heard = *FirstRaMotion();
    const double acted = heard + kLatency;
    for (const GuidedFrame& frame : m_guiding->TrackedFrames()) {
        if (frame.time >= m_knockedAt && frame.time <= acted) {
            EXPECT_NEAR(frame.errorX, 6.0, 1e-9) << "at " << frame.time;
        }
    }
    const GuidedFrame* moved = FrameFrom(acted + 1e-6);
    ASSERT_NE(moved, nullptr);
    EXPECT_LT(moved->errorX, 6.0 - 1e-9);

    // Held within the default step's band in the end, the correction having overrun.
    const auto& frames = m_guiding->TrackedFrames();
    EXPECT_LT(std::abs(frames.back().errorX), 4.0);
    EXPECT_TRUE(m_guiding->Tracking());
}

// The panel's own lines are kept as they are written, though the box's replies replace
// the log's text on every command.
TEST(SteppedStatusLog, KeepsThePanelsLinesAndLeavesOutTheBoxsReplies)
{
    CSteppedGuiding guiding;
    std::string error;
    ASSERT_TRUE(guiding.Start(&error)) << error;
    const CalibrationResult result = guiding.Calibrate();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
    // Each axis driven out and back, each drive stopped: eight commands, each answered.
    ASSERT_GE(guiding.Observatory().Box().Received().size(), 8u);

    EXPECT_EQ(guiding.CountStatusLines(kCalibrationStartText), 1);
    EXPECT_EQ(guiding.CountStatusLines(kCalibrationDoneText), 1);
    EXPECT_EQ(guiding.CountStatusLines(kCalibrationStartText, 1.0), 0);
    for (const StatusLine& line : guiding.StatusLines())
        EXPECT_FALSE(line.text.startsWith(QStringLiteral("OK "))) << line.text.toStdString();
    EXPECT_EQ(guiding.CountStatusLines({}), static_cast<int>(guiding.StatusLines().size()));
}

struct PanelCalibrationCase {
    const char* name;
    double radius;
    double seeing;
};

class PanelCalibration : public ::testing::TestWithParam<PanelCalibrationCase> {};

// Through the panel's own frame path: a disc that overfills the frame calibrates from the
// limb in its corners, and 2 px of seeing leaves each rate within 5 %.
TEST_P(PanelCalibration, MeasuresTheRatesWithinFivePercent)
{
    const PanelCalibrationCase& c = GetParam();
    ObservatoryOptions options;
    options.sun.radius = c.radius;
    options.mount.jitterSigma = c.seeing;
    CSteppedGuiding guiding(options);
    std::string error;
    ASSERT_TRUE(guiding.Start(&error)) << error;
    const CalibrationResult result = guiding.Calibrate();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
    EXPECT_NEAR(result.raRate, options.mount.guideRate, 0.05 * options.mount.guideRate);
    EXPECT_NEAR(result.decRate, options.mount.guideRate, 0.05 * options.mount.guideRate);
    EXPECT_FALSE(result.rateWarning) << result.rateUncertainty;
}

INSTANTIATE_TEST_SUITE_P(Scenes, PanelCalibration,
                         ::testing::Values(PanelCalibrationCase{"OverfillingDisc", 180.0, 0.0},
                                           PanelCalibrationCase{"SeeingTwo", 90.0, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
