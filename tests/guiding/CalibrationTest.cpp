#include "guiding/Calibration.h"
#include "guiding/GuidingTexts.h"
#include "sim/CameraOrientation.h"
#include "tests/guiding/CalibrationBench.h"

#include <gtest/gtest.h>

#include <cmath>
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
