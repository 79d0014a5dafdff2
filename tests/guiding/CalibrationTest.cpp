#include "guiding/Calibration.h"
#include "guiding/GuidingTexts.h"
#include "sim/CameraOrientation.h"
#include "tests/guiding/CalibrationBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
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
    const double turn = c.degrees * std::numbers::pi / 180.0;
    BenchSetup setup;
    setup.raPlus = {-10.0 * std::cos(turn), -10.0 * std::sin(turn)};
    setup.decPlus = {10.0 * std::sin(turn), -10.0 * std::cos(turn)};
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
        const double turn = c.degrees * std::numbers::pi / 180.0;
        const double raSide = c.mirrored ? 1.0 : -1.0;  // a flip sends RA+ the other way
        BenchSetup setup;
        setup.raPlus = {10.0 * raSide * std::cos(turn), 10.0 * raSide * std::sin(turn)};
        setup.decPlus = {10.0 * std::sin(turn), -10.0 * std::cos(turn)};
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
