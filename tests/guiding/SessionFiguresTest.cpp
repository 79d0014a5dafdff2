// The session figures: what counts as a command, which frames enter the RMS and the band
// share, and the line the operator reads.
#include "guiding/SessionFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One guide frame as the Session helper feeds it: the limb's shift in whole pixels along each
// picture axis and the command in force for that frame.
struct Frame {
    int shiftW;
    int shiftH;
    MotionCommand command;
};

// Builds a whole session: a Start mark at start, one Frame sample per entry spaced interval
// seconds apart beginning at start itself, then an End mark. The lost flag comes only from
// IsLostLimb on the shift, so a test makes a frame lost by its shift alone; e.g. three frames from
// 100.0 land at 100.0, 100.5 and 101.0, with End at 101.5.
CSessionFigures Session(const std::vector<Frame>& frames, double start = 100.0,
                        double interval = 0.5)
{
    CSessionFigures figures;
    // The Start sample has zero shift and STOP, so it only marks where the session begins.
    figures.Add(GuideSample{start, 0, 0, MotionCommand::Stop, GuideMark::Start, false});
    double time = start;
    for (const Frame& f : frames) {
        figures.Add(GuideSample{time, static_cast<std::int16_t>(f.shiftW),
                                static_cast<std::int16_t>(f.shiftH), f.command, GuideMark::Frame,
                                IsLostLimb(f.shiftW, f.shiftH)});
        // The time advances after each frame is added, which puts the End sample one interval past
        // the last frame.
        time += interval;
    }
    figures.Add(GuideSample{time, 0, 0, MotionCommand::Stop, GuideMark::End, false});
    return figures;
}

// Short aliases keep the command tables below readable.
constexpr MotionCommand S = MotionCommand::Stop;
constexpr MotionCommand RP = MotionCommand::RaPlus;
constexpr MotionCommand RM = MotionCommand::RaMinus;
constexpr MotionCommand DP = MotionCommand::DecPlus;

}  // namespace

// The expected counts follow one rule: a command counts when a frame's command is not STOP and
// differs from the previous frame's. So RP held three frames counts once, RP, DP, DP, RM counts
// RP, DP and RM, and RP, S, RP counts twice because the STOP ends the first correction.
TEST(SessionFigures, CommandsCountCorrectionsStartedNotFramesHeld)
{
    struct Case {
        const char* name;
        std::vector<MotionCommand> commands;
        int expected;
    };
    const Case cases[] = {
        {"all STOP", {S, S, S}, 0},
        {"one correction held three frames", {RP, RP, RP, S}, 1},
        {"direction change without STOP", {RP, DP, DP, RM}, 3},
        {"same direction again after a STOP", {RP, S, RP}, 2},
    };
    for (const Case& c : cases) {
        // Every frame sits on the reference, so the cases differ only in their commands.
        std::vector<Frame> frames;
        for (MotionCommand command : c.commands)
            frames.push_back({0, 0, command});
        EXPECT_EQ(Session(frames).Commands(), c.expected) << c.name;
    }
}

TEST(SessionFigures, LostFramesStayOutOfTheRmsAndCountOutsideTheBand)
{
    // The shifts of 15 pixels, (15, 0) and (0, -15), are the expected lost frames; the other three
    // are measured, including (4, 0) under RP.
    const CSessionFigures figures =
        Session({{3, -3, S}, {-3, 3, S}, {15, 0, S}, {4, 0, RP}, {0, -15, S}});
    // Frames counts lost frames too: 5 in all, 2 of them lost.
    EXPECT_EQ(figures.Frames(), 5);
    EXPECT_EQ(figures.LostFrames(), 2);
    // The RMS uses the three measured frames only: RA from 3, -3 and 4 gives sqrt(34/3) ≈ 3.37,
    // and DEC from -3, 3 and 0 gives sqrt(18/3) ≈ 2.45.
    EXPECT_DOUBLE_EQ(figures.RmsW(), std::sqrt((9.0 + 9.0 + 16.0) / 3.0));
    EXPECT_DOUBLE_EQ(figures.RmsH(), std::sqrt((9.0 + 9.0) / 3.0));
    // The share divides by all five frames, so the lost ones count as outside. Of the measured
    // frames, (3, -3) and (-3, 3) count as inside, so a shift of exactly 3 is within the band,
    // while (4, 0) is outside.
    EXPECT_DOUBLE_EQ(figures.ShareInsideBand(), 2.0 / 5.0);
    // Five frames from 100.0 put the End mark at 102.5, which gives 2.5 s.
    EXPECT_DOUBLE_EQ(figures.Duration(), 2.5);
}

TEST(SessionFigures, ANewStartForgetsTheLastSession)
{
    CSessionFigures figures = Session({{5, 5, RP}, {5, 5, RP}});
    // A Start mark in mid-stream resets every figure, and the band share of zero frames reads 0.
    figures.Add(GuideSample{200.0, 0, 0, S, GuideMark::Start, false});
    EXPECT_EQ(figures.Frames(), 0);
    EXPECT_EQ(figures.Commands(), 0);
    EXPECT_DOUBLE_EQ(figures.RmsW(), 0.0);
    EXPECT_DOUBLE_EQ(figures.ShareInsideBand(), 0.0);
}

TEST(SessionFigures, SummaryLineNamesEveryFigure)
{
    // 150 frames parked at (1, -2). Frame 10 is lost and frame 20 is a correction at (5, 0) under
    // RP.
    std::vector<Frame> frames(150, Frame{1, -2, S});
    frames[10] = {15, 0, S};
    frames[20] = {5, 0, RP};
    // At 0.5 s per frame from 0.0, the End mark lands at 75.0 s. That is the one minute fifteen
    // the line shows. The band share is 148/150 ≈ 98.7%. The reference RA RMS is sqrt((148 +
    // 25)/149) ≈ 1.08.
    const CSessionFigures figures = Session(frames, 0.0, 0.5);
    // The limb parked at (1, -2): about the reference the RMS is mostly that offset, about
    // the mean only the one correction's frame.
    EXPECT_EQ(figures.Summary(), "추적 요약: 1분 15.0초, 150프레임, 기준 대비 RA RMS 1.08 px, DEC RMS 1.99 px, "
                                 "평균 대비 RA RMS 0.33 px, DEC RMS 0.16 px, "
                                 "±3 px 안 98.7%, 놓친 프레임 1, 보정 명령 1회");
    // With the picture's scale, each also in arc-seconds.
    EXPECT_EQ(figures.Summary(2.0), "추적 요약: 1분 15.0초, 150프레임, 기준 대비 RA RMS 1.08 px (2.16″), "
                                    "DEC RMS 1.99 px (3.99″), 평균 대비 RA RMS 0.33 px (0.65″), "
                                    "DEC RMS 0.16 px (0.33″), ±3 px 안 98.7%, 놓친 프레임 1, 보정 명령 1회");
}

// The RMS of a session with too few measured frames says nothing: they show "—". Lost
// frames do not count towards the thirty.
TEST(SessionFigures, RmsShownOnlyOverThirtyMeasuredFrames)
{
    struct Case {
        const char* name;
        int measured;
        int lost;
        bool shown;
    };
    const Case cases[] = {
        {"none", 0, 0, false},
        {"twenty-nine", 29, 0, false},
        {"two among many lost", 2, 200, false},
        {"thirty", 30, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<Frame> frames(static_cast<std::size_t>(c.measured), Frame{1, -2, S});
        // The lost frames come after the measured ones and do not change the measured RMS of 1.00
        // px.
        frames.insert(frames.end(), static_cast<std::size_t>(c.lost), Frame{15, 0, S});
        const std::string summary = Session(frames).Summary();
        EXPECT_EQ(summary.find("기준 대비 RA RMS —, DEC RMS —, 평균 대비 RA RMS —, DEC RMS —,") != std::string::npos,
                  !c.shown)
            << c.name << ": " << summary;
        EXPECT_EQ(summary.find("RA RMS 1.00 px") != std::string::npos, c.shown) << c.name << ": " << summary;
    }
}

// Only tracked time counts: a stall between frames adds no more than the watchdog's second.
TEST(SessionFigures, DurationCountsTrackedTimeOnly)
{
    CSessionFigures figures;
    figures.Add(GuideSample{10.0, 0, 0, S, GuideMark::Start, false});
    for (const double time : {10.0, 10.5, 11.0, 311.0, 311.5})
        figures.Add(GuideSample{time, 0, 0, S, GuideMark::Frame, false});
    figures.Add(GuideSample{312.0, 0, 0, S, GuideMark::End, false});
    // The intervals are 10.0–10.5, 10.5–11.0, the stall from 11.0 to 311.0 counted as kTrackedGap,
    // 311.0–311.5, and 311.5 to the End at 312.0. The Start at 10.0 coincides with the first frame
    // and adds nothing.
    EXPECT_DOUBLE_EQ(figures.Duration(), 0.5 + 0.5 + CSessionFigures::kTrackedGap + 0.5 + 0.5);
}
