#include "guiding/Calibration.h"
#include "guiding/CalibrationPicture.h"
#include "guiding/GuidingTexts.h"
#include "sim/CameraOrientation.h"
#include "sim/SunRenderer.h"
#include "tests/guiding/CalibrationBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using enum MotionCommand;

PictureMotion Scaled(PictureStep step, double rate)
{
    return {step.columns * rate, step.rows * rate};
}

std::string Sequence(const std::vector<AnsweredCommand>& commands)
{
    std::string text;
    for (const AnsweredCommand& answered : commands)
        text += std::string(CommandName(answered.command)) + " ";
    return text;
}

struct OrientationCase {
    const char* name;
    int degrees;
    bool mirror;
    const char* directions;  // what calibration must find
};

struct SeeingCase {
    const char* name;
    double jitterSigma;
    PictureMotion drift;
};

class CalibrationOnEachOrientation
    : public ::testing::TestWithParam<std::tuple<OrientationCase, SeeingCase>> {};

TEST_P(CalibrationOnEachOrientation, FindsTheDirectionsAndComesBackToTheStart)
{
    const auto& [orientation, seeing] = GetParam();
    const CameraOrientation camera{*CameraRotationFromDegrees(orientation.degrees), orientation.mirror};
    BenchSetup setup;
    setup.raPlus = Scaled(RaPlusStep(camera), 10.0);
    setup.decPlus = Scaled(DecPlusStep(camera), 10.0);
    setup.drift = seeing.drift;
    setup.jitterSigma = seeing.jitterSigma;
    CCalibrationBench bench(setup);
    bench.Run();

    const CalibrationResult& result = bench.Result();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
    EXPECT_EQ(DirectionsToText(result.directions), orientation.directions);
    EXPECT_NEAR(result.raRate, 10.0, 0.3);
    EXPECT_NEAR(result.decRate, 10.0, 0.3);
    EXPECT_NEAR(result.guideRate, 10.0, 0.3);
    EXPECT_NEAR(result.cameraAngle, 0.0, 2.0);
    EXPECT_FALSE(result.angleWarning);
    // Each axis out and back, every drive ended by STOP.
    const std::vector<MotionCommand> expected = {RaPlus, Stop, RaMinus, Stop, DecPlus, Stop, DecMinus, Stop};
    ASSERT_EQ(bench.Commands().size(), expected.size()) << Sequence(bench.Commands());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(bench.Commands()[i].command, expected[i]) << Sequence(bench.Commands());
    EXPECT_LE(bench.CommandedDistance(), 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    EightOrientations, CalibrationOnEachOrientation,
    ::testing::Combine(
        ::testing::Values(OrientationCase{"Upright", 0, false, "RA+,DEC+"},
                          OrientationCase{"Turned90", 90, false, "DEC-,RA+"},
                          OrientationCase{"Turned180", 180, false, "RA-,DEC-"},
                          OrientationCase{"Turned270", 270, false, "DEC+,RA-"},
                          OrientationCase{"Mirrored", 0, true, "RA-,DEC+"},
                          OrientationCase{"Mirrored90", 90, true, "DEC-,RA-"},
                          OrientationCase{"Mirrored180", 180, true, "RA+,DEC-"},
                          OrientationCase{"Mirrored270", 270, true, "DEC+,RA+"}),
        ::testing::Values(SeeingCase{"Steady", 0.0, {0.6, 0.3}},
                          SeeingCase{"FastDriftAndSeeing", 0.5, {-2.0, 1.5}})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

struct TurnCase {
    const char* name;
    double degrees;  // the camera's turn from upright, counter-clockwise
    bool warning;
};

class CalibrationOnATurnedCamera : public ::testing::TestWithParam<TurnCase> {};

TEST_P(CalibrationOnATurnedCamera, MeasuresTheTurnAndWarnsPastTwentyDegrees)
{
    const TurnCase& c = GetParam();
    BenchSetup setup;
    setup.TurnCamera(c.degrees);
    CCalibrationBench bench(setup);
    bench.Run();

    const CalibrationResult& result = bench.Result();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
    EXPECT_NEAR(result.cameraAngle, c.degrees, 1.0);
    EXPECT_EQ(result.angleWarning, c.warning);
    EXPECT_EQ(result.message.find("20° 안쪽으로") != std::string::npos, c.warning) << result.message;
    // Still the upright camera's directions: within 45 degrees the nearer axis serves.
    EXPECT_EQ(DirectionsToText(result.directions), "RA+,DEC+");
    EXPECT_EQ(bench.Commands().back().command, Stop);
}

INSTANTIATE_TEST_SUITE_P(Turns, CalibrationOnATurnedCamera,
                         ::testing::Values(TurnCase{"Ten", 10.0, false},
                                           TurnCase{"MinusEighteen", -18.0, false},
                                           TurnCase{"TwentyFive", 25.0, true},
                                           TurnCase{"MinusForty", -40.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Calibration, SuccessTextNamesEachCommandsDirectionRateAndAngle)
{
    CCalibrationBench bench(BenchSetup{});
    bench.Run();
    const std::string& message = bench.Result().message;
    EXPECT_NE(message.find("방향 보정 완료 (RA+,DEC+)"), std::string::npos) << message;
    EXPECT_NE(message.find("RA+는 화면을 왼쪽으로, DEC+는 아래로 움직입니다"), std::string::npos) << message;
    EXPECT_NE(message.find("가이드 속도 10.0 px/s"), std::string::npos) << message;
    EXPECT_NE(message.find("카메라 각도 0°"), std::string::npos) << message;
    EXPECT_NE(message.find("(RA+,DEC+): 림이 오른쪽으로 밀리면 RA+, 위로 밀리면 DEC+ 명령으로 되돌립니다."),
              std::string::npos)
        << message;
}

// The angle the operator reads is the camera's whole turn, quarters included; a star
// diagonal's flip is named and leaves the turn as it is.
TEST(Calibration, SuccessTextGivesTheWholeTurnAndNamesAFlip)
{
    struct Case {
        double degrees;
        bool mirrored;
        double turn;
        const char* angleText;
    };
    const Case cases[] = {
        {0.0, false, 0.0, "카메라 각도 0°"},     {90.0, false, 90.0, "카메라 각도 90°"},
        {180.0, false, 180.0, "카메라 각도 180°"}, {270.0, false, -90.0, "카메라 각도 -90°"},
        {10.0, false, 10.0, "카메라 각도 10°"},    {90.0, true, 90.0, "카메라 각도 90°"},
        {0.0, true, 0.0, "카메라 각도 0°"},
    };
    for (const Case& c : cases) {
        BenchSetup setup;
        setup.TurnCamera(c.degrees, c.mirrored);
        CCalibrationBench bench(setup);
        bench.Run();
        const CalibrationResult& result = bench.Result();
        ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
        EXPECT_NEAR(result.cameraTurn, c.turn, 1.0) << c.degrees;
        EXPECT_EQ(result.flipped, c.mirrored) << c.degrees;
        const std::string text = DescribeCalibration(result);
        EXPECT_NE(text.find(c.angleText), std::string::npos) << text;
        EXPECT_EQ(text.find("뒤집혀") != std::string::npos, c.mirrored) << text;
    }
}

// The Sun drawn at a known size under a known apparent diameter: the scale the
// calibration reports is that ratio, and its text says it.
TEST(Calibration, MeasuresThePictureScaleFromTheSunsDiameter)
{
    constexpr double kSunDiameter = 1940.0;  // arc-seconds
    for (double radius : {55.0, 101.5}) {
        BenchSetup setup;
        setup.sunDiameter = kSunDiameter;
        setup.discRadius = radius;
        setup.jitterSigma = 0.3;
        CCalibrationBench bench(setup);
        bench.Run();
        const CalibrationResult& result = bench.Result();
        ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
        const double truth = kSunDiameter / (2.0 * radius);
        EXPECT_NEAR(result.imageScale / truth, 1.0, 0.01) << "radius " << radius;
        char shown[32];
        std::snprintf(shown, sizeof shown, "화면 배율 %.2f″/px", result.imageScale);
        EXPECT_NE(result.message.find(shown), std::string::npos) << result.message;
    }
    // Without the Sun's apparent diameter there is no scale, and the text does not guess.
    CCalibrationBench unknown(BenchSetup{});
    unknown.Run();
    EXPECT_EQ(unknown.Result().imageScale, 0.0);
    EXPECT_EQ(unknown.Result().message.find("화면 배율"), std::string::npos);
}

// The mount's own speed, over the scale the disc gives at the start, is calibration's
// first estimate: a slow mount's first drives run long enough to move the picture far
// enough, and a measured rate more than 30 % from the mount's is told. Without the scale
// or the speed nothing is estimated.
struct EstimateCase {
    const char* name;
    double rate;  // pixels per second the commands really move the picture
    std::optional<std::pair<double, double>> told;  // the mount's RA and DEC speed, in shares of the real ones
    double sunDiameter;
    bool mismatch;
    bool firstDriveFarEnough;
};

class CalibrationEstimate : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(CalibrationEstimate, TheMountsSpeedSizesTheFirstDrivesAndChecksTheRates)
{
    constexpr double kRadius = 90.0;
    const EstimateCase& c = GetParam();
    BenchSetup setup;
    setup.raPlus = {-c.rate, 0.0};
    setup.decPlus = {0.0, -c.rate};
    setup.sunDiameter = c.sunDiameter;
    setup.discRadius = kRadius;
    const double scale = 1940.0 / (2.0 * kRadius);
    if (c.told)
        setup.expectedSpeed = SkySpeed{c.told->first * c.rate * scale, c.told->second * c.rate * scale};
    CCalibrationBench bench(setup);
    bench.Run();
    const CalibrationResult& result = bench.Result();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;

    const bool estimated = c.told && c.sunDiameter > 0.0;
    EXPECT_NEAR(result.expectedRaRate, estimated ? c.told->first * c.rate : 0.0, 0.02 * c.rate);
    EXPECT_NEAR(result.expectedDecRate, estimated ? c.told->second * c.rate : 0.0, 0.02 * c.rate);
    EXPECT_EQ(result.expectedRateMismatch, c.mismatch);
    EXPECT_EQ(result.message.find("가이드 속도 설정을 확인하십시오") != std::string::npos, c.mismatch) << result.message;
    for (const CalibrationLeg leg : {CalibrationLeg::East, CalibrationLeg::North}) {
        double moved = 0.0;
        for (const CalibrationStep& step : result.steps)
            if (step.leg == leg)
                moved = std::hypot(step.dx, step.dy);
        EXPECT_EQ(moved >= CalibrationTiming{}.targetMove, c.firstDriveFarEnough)
            << "moved " << moved << " px on leg " << static_cast<int>(leg);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, CalibrationEstimate,
    ::testing::Values(
        EstimateCase{"MountAgrees", 10.0, std::pair{1.0, 1.0}, 1940.0, false, true},
        EstimateCase{"RaTwiceWhatTheMountSays", 10.0, std::pair{0.5, 1.0}, 1940.0, true, true},
        EstimateCase{"DecHalfAgainWhatTheMountSays", 10.0, std::pair{1.0, 1.0 / 1.5}, 1940.0, true, true},
        EstimateCase{"DecWithinThirtyPercent", 10.0, std::pair{1.0, 0.8}, 1940.0, false, true},
        EstimateCase{"SlowMountDrivesUntilFarEnough", 2.0, std::pair{1.0, 1.0}, 1940.0, false, true},
        EstimateCase{"NoScaleNoEstimate", 10.0, std::pair{0.5, 0.5}, 0.0, false, true},
        EstimateCase{"BoxKnowsNoSpeed_SlowDrivesEndAtTheLimit", 2.0, std::nullopt, 1940.0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A mount that times its own guide pulses is driven with them, whatever speed its motion
// commands run at: the rate found is the pulses' own, so the mount's guide speed agrees
// with it. Each drive is pulses of one command, a second at most, each let run out before
// the next and before the drive's STOP, even on a mount that hears each command late by
// a time of its own; each axis is pulsed back as long as it was pulsed out.
struct PulsedCase {
    const char* name;
    double pulseSpeed;  // a pulse's speed as a share of the motion's 10 px/s
    double latency;
    double latencyJitter;
    double seeing;
    bool speedTold;  // the mount tells its guide speed, and the Sun's diameter gives the scale
};

class CalibrationByTimedPulses : public ::testing::TestWithParam<PulsedCase> {};

TEST_P(CalibrationByTimedPulses, MeasuresThePulsesOwnRateAndLetsEachPulseRunOut)
{
    constexpr double kRadius = 90.0;
    const PulsedCase& c = GetParam();
    BenchSetup setup;
    setup.timedPulses = true;
    setup.pulseSpeed = c.pulseSpeed;
    setup.latency = c.latency;
    setup.latencyJitter = c.latencyJitter;
    setup.jitterSigma = c.seeing;
    const double truth = 10.0 * c.pulseSpeed;
    if (c.speedTold) {
        setup.sunDiameter = 1940.0;
        setup.discRadius = kRadius;
        const double scale = 1940.0 / (2.0 * kRadius);
        setup.expectedSpeed = SkySpeed{truth * scale, truth * scale};
    }
    CCalibrationBench bench(setup);
    bench.Run();

    const CalibrationResult& result = bench.Result();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
    EXPECT_EQ(DirectionsToText(result.directions), "RA+,DEC+");
    const double tolerance = (c.seeing > 0.0 ? 0.05 : 0.02) * truth;
    EXPECT_NEAR(result.raRate, truth, tolerance);
    EXPECT_NEAR(result.decRate, truth, tolerance);
    EXPECT_FALSE(result.expectedRateMismatch) << result.message;
    EXPECT_EQ(result.message.find("가이드 속도 설정을 확인하십시오"), std::string::npos) << result.message;

    double raPulsed = 0.0;
    double decPulsed = 0.0;
    const AnsweredCommand* previous = nullptr;
    for (const AnsweredCommand& answered : bench.Commands()) {
        if (previous && previous->command != Stop) {
            EXPECT_GE(answered.time, previous->time + previous->pulse) << "a pulse cut short: " << Sequence(bench.Commands());
            if (answered.command != Stop) {
                EXPECT_EQ(answered.command, previous->command) << "one command for each drive";
            }
        }
        if (answered.command != Stop) {
            EXPECT_GT(answered.pulse, 0.0);
            EXPECT_LE(answered.pulse, CalibrationTiming{}.pulse);
            const double sign = answered.command == RaPlus || answered.command == DecPlus ? 1.0 : -1.0;
            (answered.command == RaPlus || answered.command == RaMinus ? raPulsed : decPulsed) += sign * answered.pulse;
        }
        previous = &answered;
    }
    EXPECT_EQ(bench.Commands().back().command, Stop);
    EXPECT_NEAR(raPulsed, 0.0, 1e-6);
    EXPECT_NEAR(decPulsed, 0.0, 1e-6);
    EXPECT_EQ(bench.Telescope().PulsesCutShort(), 0);
    EXPECT_FALSE(bench.Telescope().Moving());
    EXPECT_LE(bench.CommandedDistance(), 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, CalibrationByTimedPulses,
    ::testing::Values(PulsedCase{"PulsesAtHalfTheMotionsSpeed", 0.5, 0.0, 0.0, 0.0, true},
                      PulsedCase{"PulsesAsFastAsTheMotion", 1.0, 0.0, 0.0, 0.0, false},
                      PulsedCase{"PulsesTwiceTheMotionsSpeed", 2.0, 0.0, 0.0, 0.0, true},
                      PulsedCase{"MountHearsEachCommandLate", 0.5, 0.2, 0.0, 0.0, false},
                      PulsedCase{"MountHearsCommandsUnevenlyLate", 0.5, 0.05, 0.2, 0.0, false},
                      PulsedCase{"UnderSeeing", 0.8, 0.0, 0.0, 2.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every frame of the four drives is kept in order, numbered from 1 in each, measured from
// where its drive began; each drive's angle is the way it moved the picture.
TEST(Calibration, KeepsEachDrivesFramesAndAngle)
{
    BenchSetup setup;  // RA+ left, DEC+ down, and no drift to turn the drives
    setup.drift = {0.0, 0.0};
    CCalibrationBench bench(setup);
    bench.Run();
    const CalibrationResult& result = bench.Result();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
    const CalibrationLeg order[] = {CalibrationLeg::East, CalibrationLeg::West, CalibrationLeg::North,
                                    CalibrationLeg::South};
    std::size_t next = 0;
    for (CalibrationLeg leg : order) {
        int expectedStep = 1;
        for (; next < result.steps.size() && result.steps[next].leg == leg; ++next, ++expectedStep)
            EXPECT_EQ(result.steps[next].step, expectedStep);
        EXPECT_GT(expectedStep, 5) << "a drive of at least five frames";
    }
    EXPECT_EQ(next, result.steps.size()) << "drives out of order";
    const CalibrationStep& first = result.steps.front();
    EXPECT_NEAR(first.x - first.dx, 160.0, 0.1) << "measured from where the drive began";
    const double expectedAngles[] = {180.0, 0.0, -90.0, 90.0};
    for (std::size_t leg = 0; leg < 4; ++leg) {
        const double off = std::remainder(result.legAngles[leg] - expectedAngles[leg], 360.0);
        EXPECT_NEAR(off, 0.0, 1.0) << "leg " << leg;
    }
}

// Seeing shakes the disc in each averaged position: the result says how far the guide
// rate may be off, the rate found is within three times that of the true one, and past
// 10 % the box warns and says to calibrate again. Calibration averages longer under
// seeing, so only seeing as poor as 10 px leaves that much.
TEST(Calibration, KnowsHowFarItsRateMayBeOff)
{
    struct Case {
        double seeing;
        bool warning;
    };
    for (const Case& c : {Case{0.0, false}, Case{2.0, false}, Case{10.0, true}}) {
        BenchSetup setup;
        setup.jitterSigma = c.seeing;
        CCalibrationBench bench(setup);
        bench.Run();
        const CalibrationResult& result = bench.Result();
        ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << c.seeing << ": " << result.message;
        const double error = std::max(std::abs(result.raRate - 10.0), std::abs(result.decRate - 10.0)) / 10.0;
        EXPECT_LE(error, 3.0 * result.rateUncertainty + 0.01) << c.seeing;
        if (c.seeing == 0.0) {
            EXPECT_LT(result.rateUncertainty, 0.01);
        }
        EXPECT_EQ(result.rateWarning, c.warning) << c.seeing << ": " << result.rateUncertainty;
        EXPECT_NE(result.message.find("가이드 속도 측정 오차 ±"), std::string::npos) << result.message;
        EXPECT_EQ(result.message.find("시상이 좋을 때 다시 보정하십시오") != std::string::npos, c.warning)
            << result.message;
    }
}

std::vector<MotionCommand> Commanded(const CCalibrationBench& bench)
{
    std::vector<MotionCommand> commands;
    for (const AnsweredCommand& answered : bench.Commands())
        commands.push_back(answered.command);
    return commands;
}

struct SeeingSeedCase {
    const char* name;
    PictureMotion drift;
    unsigned seed;
};

class CalibrationUnderSeeing : public ::testing::TestWithParam<SeeingSeedCase> {};

// Under 2 px of seeing each axis swings out, back past its start and out again, every
// position averaged longer: each rate within 5 % of the truth, the uncertainty it gives
// holding the error, no warning, in about twice the steady sky's time, and the mount back
// where it began.
TEST_P(CalibrationUnderSeeing, MeasuresEachRateWithinFivePercent)
{
    const SeeingSeedCase& c = GetParam();
    BenchSetup setup;
    setup.jitterSigma = 2.0;
    setup.drift = c.drift;
    setup.seed = c.seed;
    CCalibrationBench bench(setup);
    bench.Run();

    const CalibrationResult& result = bench.Result();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
    EXPECT_EQ(DirectionsToText(result.directions), "RA+,DEC+");
    const double raError = std::abs(result.raRate - 10.0) / 10.0;
    const double decError = std::abs(result.decRate - 10.0) / 10.0;
    EXPECT_LE(raError, 0.05) << result.raRate;
    EXPECT_LE(decError, 0.05) << result.decRate;
    EXPECT_LE(std::max(raError, decError), 3.0 * result.rateUncertainty) << result.rateUncertainty;
    EXPECT_FALSE(result.rateWarning) << result.rateUncertainty;
    EXPECT_NEAR(result.cameraAngle, 0.0, 3.0);
    const std::vector<MotionCommand> swing = {RaPlus,  Stop, RaMinus,  Stop, RaPlus,  Stop,
                                              DecPlus, Stop, DecMinus, Stop, DecPlus, Stop};
    EXPECT_EQ(Commanded(bench), swing) << Sequence(bench.Commands());
    EXPECT_LT(bench.Commands().back().time, 30.0);
    EXPECT_LE(bench.CommandedDistance(), 2.0);
}

INSTANTIATE_TEST_SUITE_P(TwoPixels, CalibrationUnderSeeing,
                         ::testing::Values(SeeingSeedCase{"Seed1", {0.6, 0.3}, 1},
                                           SeeingSeedCase{"Seed2", {0.6, 0.3}, 2},
                                           SeeingSeedCase{"Seed3", {0.6, 0.3}, 3},
                                           SeeingSeedCase{"FastDriftSeed5", {-2.0, 1.5}, 5},
                                           SeeingSeedCase{"FastDriftSeed6", {-2.0, 1.5}, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// The steady sky keeps the single drive out and back: the longer plan is for seeing only.
TEST(Calibration, SteadySkyDrivesEachAxisOutAndBackOnce)
{
    CCalibrationBench bench(BenchSetup{});
    bench.Run();
    ASSERT_EQ(bench.Result().outcome, CalibrationOutcome::Succeeded) << bench.Result().message;
    EXPECT_EQ(bench.Commands().size(), 8u) << Sequence(bench.Commands());
    EXPECT_LT(bench.Commands().back().time, 13.0);
}

struct PlayCase {
    const char* name;
    double playStart;  // where each motor starts within its 2 px of play
    double latency;    // seconds
    double seeing;
    unsigned seed;
    double discRadius;
    double turn;       // the camera's turn, degrees counter-clockwise
    double tolerance;  // the rates' share off the truth allowed
    double playTolerance;  // pixels the play measured may be off
};

class CalibrationWithGearPlay : public ::testing::TestWithParam<PlayCase> {};

// Gears with 2 px of play lose part of each drive that turns an axis round (2 px of a
// 15 px drive); the rate is read from the picture's speed while it moved, so it comes out
// true wherever the play starts, with the box late or not, and the play itself is told.
TEST_P(CalibrationWithGearPlay, MeasuresTheRateAndThePlay)
{
    const PlayCase& c = GetParam();
    BenchSetup setup;
    setup.TurnCamera(c.turn);
    setup.backlash = 2.0;
    setup.playStart = c.playStart;
    setup.latency = c.latency;
    setup.jitterSigma = c.seeing;
    setup.seed = c.seed;
    setup.discRadius = c.discRadius;
    CCalibrationBench bench(setup);
    bench.Run();

    const CalibrationResult& result = bench.Result();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
    EXPECT_EQ(DirectionsToText(result.directions), "RA+,DEC+");
    const double raError = std::abs(result.raRate - 10.0) / 10.0;
    const double decError = std::abs(result.decRate - 10.0) / 10.0;
    EXPECT_LE(raError, c.tolerance) << result.raRate;
    EXPECT_LE(decError, c.tolerance) << result.decRate;
    EXPECT_LE(std::max(raError, decError), 3.0 * result.rateUncertainty + 0.01) << result.rateUncertainty;
    EXPECT_FALSE(result.rateWarning) << result.rateUncertainty;
    EXPECT_NEAR(result.cameraAngle, c.turn, 3.0);
    EXPECT_NEAR(result.raPlay, 2.0, c.playTolerance);
    EXPECT_NEAR(result.decPlay, 2.0, c.playTolerance);
    EXPECT_EQ(bench.Commands().back().command, Stop);
}

INSTANTIATE_TEST_SUITE_P(
    TwoPixels, CalibrationWithGearPlay,
    ::testing::Values(PlayCase{"SteadyPlayInTheMiddle", 0.5, 0.0, 0.0, 7, 90.0, 0.0, 0.015, 0.3},
                      PlayCase{"SteadyPlayOnThePlusSide", 1.0, 0.0, 0.0, 7, 90.0, 0.0, 0.015, 0.3},
                      PlayCase{"SteadyPlayOnTheMinusSide", 0.0, 0.0, 0.0, 7, 90.0, 0.0, 0.015, 0.3},
                      PlayCase{"SteadyBoxLate300ms", 0.0, 0.3, 0.0, 7, 90.0, 0.0, 0.015, 0.3},
                      PlayCase{"SteadyTurned30", 1.0, 0.0, 0.0, 7, 90.0, 30.0, 0.015, 0.3},
                      PlayCase{"SteadyOverfilling", 1.0, 0.0, 0.0, 7, 180.0, 0.0, 0.015, 0.3},
                      PlayCase{"SeeingTwoSeed1", 1.0, 0.0, 2.0, 1, 90.0, 0.0, 0.05, 2.0},
                      PlayCase{"SeeingTwoSeed2", 0.5, 0.0, 2.0, 2, 90.0, 0.0, 0.05, 2.0},
                      PlayCase{"SeeingTwoSeed3", 0.0, 0.0, 2.0, 3, 90.0, 0.0, 0.05, 2.0},
                      PlayCase{"SeeingTwoSeed5BoxLate", 1.0, 0.2, 2.0, 5, 90.0, 0.0, 0.05, 2.0},
                      PlayCase{"SeeingTwoOverfilling", 1.0, 0.0, 2.0, 6, 180.0, 0.0, 0.05, 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct OverfillCase {
    const char* name;
    int degrees;  // the camera's turn
    double seeing;
    double tolerance;  // the rates' share off the truth allowed
    const char* directions;
};

class CalibrationOnAnOverfillingDisc : public ::testing::TestWithParam<OverfillCase> {};

// A disc of radius 180 in the 320 x 240 frame shows its limb in the corners only: the
// centre is read from the circle through the limb in view, and calibration ends as on a
// whole disc, with the same texts.
TEST_P(CalibrationOnAnOverfillingDisc, CalibratesFromTheLimbInView)
{
    const OverfillCase& c = GetParam();
    const CameraOrientation camera{*CameraRotationFromDegrees(c.degrees), false};
    BenchSetup setup;
    setup.raPlus = Scaled(RaPlusStep(camera), 10.0);
    setup.decPlus = Scaled(DecPlusStep(camera), 10.0);
    setup.discRadius = 180.0;
    setup.jitterSigma = c.seeing;
    CCalibrationBench bench(setup);
    bench.Run();

    const CalibrationResult& result = bench.Result();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
    EXPECT_EQ(DirectionsToText(result.directions), c.directions);
    EXPECT_NEAR(result.raRate, 10.0, 10.0 * c.tolerance);
    EXPECT_NEAR(result.decRate, 10.0, 10.0 * c.tolerance);
    EXPECT_NEAR(result.cameraAngle, 0.0, 2.0);
    EXPECT_EQ(result.message.rfind("방향 보정 완료 (", 0), 0u) << result.message;
    EXPECT_NE(result.message.find("가이드 속도 측정 오차 ±"), std::string::npos) << result.message;
    EXPECT_EQ(bench.Commands().back().command, Stop);
    EXPECT_LE(bench.CommandedDistance(), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Radius180, CalibrationOnAnOverfillingDisc,
                         ::testing::Values(OverfillCase{"Steady", 0, 0.0, 0.02, "RA+,DEC+"},
                                           OverfillCase{"Turned90", 90, 0.0, 0.02, "DEC-,RA+"},
                                           OverfillCase{"SeeingTwo", 0, 2.0, 0.05, "RA+,DEC+"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame's own centre stands while the whole disc is in view; a disc run out of the
// frame takes the circle through its limb when that limb goes round the centre, and is
// still refused when it does not.
TEST(CalibrationPicture, TakesTheLimbsCircleOnlyForADiscRunOutOfTheFrame)
{
    DiscMeasurement whole;
    whole.valid = true;
    whole.problem = DiscProblem::None;
    whole.x = 150.0;
    whole.y = 110.0;
    DiscDiameter limb;
    limb.valid = true;
    limb.problem = DiscProblem::None;
    limb.x = 151.0;
    limb.y = 111.0;
    EXPECT_EQ(CalibrationDiscCentre(whole, limb).x, 150.0);

    DiscMeasurement cut;
    cut.problem = DiscProblem::TouchesEdge;
    cut.x = 140.0;
    const DiscMeasurement fromLimb = CalibrationDiscCentre(cut, limb);
    EXPECT_TRUE(fromLimb.valid);
    EXPECT_EQ(fromLimb.problem, DiscProblem::None);
    EXPECT_EQ(fromLimb.x, 151.0);
    EXPECT_EQ(fromLimb.y, 111.0);

    DiscDiameter shortArc = limb;
    shortArc.valid = false;
    shortArc.problem = DiscProblem::TouchesEdge;
    EXPECT_FALSE(CalibrationDiscCentre(cut, shortArc).valid);
    DiscMeasurement none;
    none.problem = DiscProblem::NoDisc;
    EXPECT_FALSE(CalibrationDiscCentre(none, limb).valid);
}

// On the simulated Sun of radius 180 the limb's circle lands on the centre wherever the
// disc stands within a calibration's reach; pushed so far that one short arc is left, the
// frame gives no centre.
TEST(CalibrationPicture, ReadsAnOverfillingDiscsCentreFromItsLimb)
{
    SunAppearance sun;
    sun.radius = 180.0;
    CSunRenderer renderer(5, sun);
    auto frame = std::make_unique<std::array<std::uint8_t, CSunRenderer::kFrameBytes>>();
    auto measure = [&](double dx, double dy) {
        renderer.Render(dx, dy, *frame);
        return CalibrationDiscCentre(
            MeasureDiscBgr(frame->data(), frame->size(), CSunRenderer::kWidth, CSunRenderer::kHeight),
            MeasureDiscDiameterBgr(frame->data(), frame->size(), CSunRenderer::kWidth, CSunRenderer::kHeight));
    };
    for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, std::pair{-20.0, 0.0}, std::pair{20.0, 5.0},
                                 std::pair{0.0, -20.0}, std::pair{7.5, 20.0}}) {
        const DiscMeasurement centre = measure(dx, dy);
        ASSERT_TRUE(centre.valid) << dx << ", " << dy;
        EXPECT_NEAR(centre.x, sun.centreX + dx, 0.7) << dx << ", " << dy;
        EXPECT_NEAR(centre.y, sun.centreY + dy, 0.7) << dx << ", " << dy;
    }
    EXPECT_FALSE(measure(150.0, 0.0).valid);
}

struct RefusalCase {
    const char* name;
    BenchSetup setup;
    CalibrationOutcome outcome;
    std::string_view message;
};

class CalibrationRefused : public ::testing::TestWithParam<RefusalCase> {};

// Whatever goes wrong, the last command answered is STOP and nothing more comes after.
TEST_P(CalibrationRefused, SaysWhyAndEndsWithStop)
{
    const RefusalCase& c = GetParam();
    CCalibrationBench bench(c.setup);
    bench.Run();

    EXPECT_FALSE(bench.Running());
    EXPECT_EQ(bench.Result().outcome, c.outcome);
    EXPECT_EQ(bench.Result().message, c.message);
    ASSERT_FALSE(bench.Commands().empty());
    EXPECT_EQ(bench.Commands().back().command, Stop) << Sequence(bench.Commands());
}

BenchSetup Silent()
{
    BenchSetup setup;
    setup.boxAnswers = false;
    return setup;
}

BenchSetup DecDead()
{
    BenchSetup setup;
    setup.decPlus = {0.0, 0.0};
    return setup;
}

BenchSetup Slow()
{
    BenchSetup setup;  // 0.5 px/s: 2.5 px in the longest drive
    setup.raPlus = {-0.5, 0.0};
    return setup;
}

// A mount that says it is slow but does not move at all is still given up, after the
// longest drive its speed asks for.
BenchSetup SilentSaysSlow()
{
    BenchSetup setup = Silent();
    setup.sunDiameter = 1940.0;
    setup.expectedSpeed = SkySpeed{0.1, 0.1};
    return setup;
}

BenchSetup OneMotorForBoth()
{
    BenchSetup setup;  // both commands move the picture along the columns
    setup.decPlus = {-10.0, -1.0};
    return setup;
}

BenchSetup DiscGone(double at)
{
    BenchSetup setup;
    setup.discGoneAt = at;
    return setup;
}

BenchSetup FramesStop(double at)
{
    BenchSetup setup;
    setup.framesStopAt = at;
    return setup;
}

BenchSetup CancelledAt(double at)
{
    BenchSetup setup;
    setup.cancelAt = at;
    return setup;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CalibrationRefused,
    ::testing::Values(
        RefusalCase{"BoxSilent", Silent(), CalibrationOutcome::Refused, kCalibrationTooSmallText},
        RefusalCase{"SilentMountThatSaysItIsSlow", SilentSaysSlow(), CalibrationOutcome::Refused,
                    kCalibrationTooSmallText},
        RefusalCase{"DecDoesNotMove", DecDead(), CalibrationOutcome::Refused, kCalibrationTooSmallText},
        RefusalCase{"TooSlowToSee", Slow(), CalibrationOutcome::Refused, kCalibrationTooSmallText},
        RefusalCase{"OneMotorForBoth", OneMotorForBoth(), CalibrationOutcome::Refused, kCalibrationSkewedAxesText},
        RefusalCase{"NoSunFromTheStart", DiscGone(0.0), CalibrationOutcome::Refused, kCalibrationDiscLostText},
        RefusalCase{"SunLostDrivingRa", DiscGone(0.9), CalibrationOutcome::Refused, kCalibrationDiscLostText},
        RefusalCase{"SunLostDrivingDecBack", DiscGone(8.5), CalibrationOutcome::Refused, kCalibrationDiscLostText},
        RefusalCase{"CameraStallsDrivingRa", FramesStop(0.9), CalibrationOutcome::Refused, kCalibrationNoFramesText},
        RefusalCase{"CameraStallsSettling", FramesStop(2.3), CalibrationOutcome::Refused, kCalibrationNoFramesText},
        RefusalCase{"CancelledDrivingRa", CancelledAt(0.9), CalibrationOutcome::Cancelled, kCalibrationCancelledText},
        RefusalCase{"CancelledDrivingDec", CancelledAt(6.0), CalibrationOutcome::Cancelled, kCalibrationCancelledText}),
    [](const auto& info) { return std::string(info.param.name); });

struct PulsedEndCase {
    const char* name;
    BenchSetup setup;
    CalibrationOutcome outcome;
    std::string_view message;  // how the operator's text begins
    bool stopEndsAPulse;       // the end came mid-pulse, and its STOP ended the pulse
};

class CalibrationByTimedPulsesEnds : public ::testing::TestWithParam<PulsedEndCase> {};

// However a calibration by pulses ends, STOP is the last command and the mount is still;
// a cancel or a fault mid-pulse does not wait for the pulse to run out.
TEST_P(CalibrationByTimedPulsesEnds, EndsWithStopAndTheMountStill)
{
    const PulsedEndCase& c = GetParam();
    CCalibrationBench bench(c.setup);
    bench.Run();

    EXPECT_FALSE(bench.Running());
    EXPECT_EQ(bench.Result().outcome, c.outcome);
    EXPECT_EQ(bench.Result().message.rfind(c.message, 0), 0u) << bench.Result().message;
    ASSERT_FALSE(bench.Commands().empty());
    EXPECT_EQ(bench.Commands().back().command, Stop) << Sequence(bench.Commands());
    EXPECT_EQ(bench.Telescope().PulsesCutShort(), c.stopEndsAPulse ? 1 : 0);
    EXPECT_FALSE(bench.Telescope().Moving());
}

BenchSetup Pulsed(BenchSetup setup)
{
    setup.timedPulses = true;
    setup.pulseSpeed = 0.5;
    return setup;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CalibrationByTimedPulsesEnds,
    ::testing::Values(
        PulsedEndCase{"Done", Pulsed({}), CalibrationOutcome::Succeeded, "방향 보정 완료 (RA+,DEC+)", false},
        PulsedEndCase{"CancelledMidPulse", Pulsed(CancelledAt(0.9)), CalibrationOutcome::Cancelled,
                      kCalibrationCancelledText, true},
        PulsedEndCase{"CameraStallsMidPulse", Pulsed(FramesStop(0.9)), CalibrationOutcome::Refused,
                      kCalibrationNoFramesText, true},
        PulsedEndCase{"SunLostMidPulse", Pulsed(DiscGone(0.9)), CalibrationOutcome::Refused,
                      kCalibrationDiscLostText, true},
        PulsedEndCase{"MountSilent", Pulsed(Silent()), CalibrationOutcome::Refused, kCalibrationTooSmallText,
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Calibration, NothingAnsweredBeforeStartOrAfterTheEnd)
{
    CCalibration calibration;
    DiscMeasurement disc;
    disc.valid = true;
    disc.problem = DiscProblem::None;
    EXPECT_FALSE(calibration.OnFrame(0.0, disc));
    EXPECT_FALSE(calibration.OnTick(5.0));
    EXPECT_FALSE(calibration.Cancel());
    EXPECT_EQ(calibration.Result().outcome, CalibrationOutcome::None);

    calibration.Start(10.0);
    EXPECT_TRUE(calibration.Running());
    EXPECT_EQ(calibration.Cancel(), Stop);
    EXPECT_FALSE(calibration.Running());
    EXPECT_FALSE(calibration.Cancel());
    EXPECT_FALSE(calibration.OnTick(30.0));
}

}  // namespace
