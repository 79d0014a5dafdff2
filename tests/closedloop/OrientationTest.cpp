// The guiding loop on every camera orientation, closed through the real panel, its port
// object and a pseudo-terminal: the panel's runaway guard stops a setup the default
// directions do not fit, and its calibration finds the directions that hold the limb on
// each.
#include "guiding/GuidingTexts.h"
#include "sim/CameraOrientation.h"
#include "tests/closedloop/SteppedGuiding.h"
#include "tracking/TrackingStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double kTenMinutes = 600.0;
constexpr double kSettling = 2.0;
constexpr int kSearchLimit = 15;

struct OrientationCase {
    const char* name;
    int degrees;
    bool mirror;
    const char* directions;  // the directions that fit
};

const OrientationCase kOrientations[] = {
    {"Upright", 0, false, "RA+,DEC+"},      {"Turned90", 90, false, "DEC-,RA+"},
    {"Turned180", 180, false, "RA-,DEC-"},  {"Turned270", 270, false, "DEC+,RA-"},
    {"Mirrored", 0, true, "RA-,DEC+"},      {"Mirrored90", 90, true, "DEC-,RA-"},
    {"Mirrored180", 180, true, "RA+,DEC-"}, {"Mirrored270", 270, true, "DEC+,RA+"},
};

ObservatoryOptions OptionsFor(const OrientationCase& orientation)
{
    ObservatoryOptions options;
    options.mount.camera = {*CameraRotationFromDegrees(orientation.degrees), orientation.mirror};
    return options;
}

bool IsMotion(std::uint8_t byte)
{
    return byte == 'R' || byte == 'D' || byte == 'U' || byte == 'L';
}

class ClosedLoopOrientation : public ::testing::TestWithParam<OrientationCase> {};

// The default directions on a camera they do not fit: some correction pushes the limb
// away; the guard stops the mount and switches processing off before the limb leaves
// the tracker's search.
TEST_P(ClosedLoopOrientation, DefaultDirections_GuardStopsWithinThreeSeconds)
{
    const OrientationCase& orientation = GetParam();
    if (std::string(orientation.directions) == "RA+,DEC+")
        GTEST_SKIP() << "the default directions fit this camera";
    ObservatoryOptions options = OptionsFor(orientation);
    // Along both picture axes, so both need correcting within seconds.
    options.mount.driftX = 1.2;
    options.mount.driftY = -1.0;
    CSteppedGuiding guiding(options);
    std::string error;
    ASSERT_TRUE(guiding.Start(&error)) << error;
    guiding.ClickLimbsWhereTheDiscIs();
    ASSERT_TRUE(guiding.Tracking());

    guiding.Run(30.0);

    ASSERT_TRUE(guiding.GuardFiredAt()) << "the guard never fired";
    const double firedAt = *guiding.GuardFiredAt();
    const auto& received = guiding.Observatory().Box().Received();
    const auto firstMotion = std::find_if(received.begin(), received.end(),
                                          [](const auto& byte) { return IsMotion(byte.value); });
    ASSERT_NE(firstMotion, received.end());
    EXPECT_LE(firedAt - firstMotion->time, 3.0);
    // Processing is off, and the box heard STOP after the last motion and nothing since.
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().value, 'S');
    for (const auto& byte : received) {
        if (byte.time > firedAt) {
            EXPECT_FALSE(IsMotion(byte.value)) << "motion at " << byte.time << " s";
        }
    }
    // The limb never left the search: the Sun is still where tracking can pick it up.
    for (const GuidedFrame& frame : guiding.TrackedFrames()) {
        EXPECT_FALSE(frame.LostLimb()) << "at " << frame.time << " s";
        EXPECT_LT(frame.Error(), kSearchLimit) << "at " << frame.time << " s";
    }
}

// Calibration on the camera, then ten minutes of guiding with what it found: the limb is
// held as well as on the upright camera with the default directions.
TEST_P(ClosedLoopOrientation, Calibrated_FindsTheDirectionsAndHoldsTheLimb)
{
    const OrientationCase& orientation = GetParam();
    const ObservatoryOptions options = OptionsFor(orientation);
    CSteppedGuiding guiding(options);
    std::string error;
    ASSERT_TRUE(guiding.Start(&error)) << error;
    const double calibrationStart = guiding.Observatory().Time();

    const CalibrationResult result = guiding.Calibrate();

    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;
    EXPECT_EQ(DirectionsToText(result.directions), orientation.directions) << result.message;
    EXPECT_NEAR(result.guideRate, options.mount.guideRate, 0.5) << result.message;
    EXPECT_FALSE(result.angleWarning) << result.message;
    // The angle the operator reads is the camera's turn, a flip or not.
    EXPECT_NEAR(std::remainder(result.cameraTurn - orientation.degrees, 360.0), 0.0, 3.0) << result.message;
    EXPECT_EQ(result.message.find("카메라 각도 -180°"), std::string::npos) << result.message;
    EXPECT_EQ(result.flipped, orientation.mirror) << result.message;
    const auto& received = guiding.Observatory().Box().Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().value, 'S');
    // Back where it started, but for the drift meanwhile.
    const double elapsed = guiding.Observatory().Time() - calibrationStart;
    const CMount& mount = guiding.Observatory().Mount();
    EXPECT_NEAR(mount.PointingX() - options.mount.driftX * elapsed, 0.0, 2.0);
    EXPECT_NEAR(mount.PointingY() - options.mount.driftY * elapsed, 0.0, 2.0);

    guiding.SetDirections(result.directions);
    guiding.ClickLimbsWhereTheDiscIs();
    ASSERT_TRUE(guiding.Tracking());
    guiding.Run(kTenMinutes);

    const GuidingFigures held = MeasureGuiding(guiding.TrackedFrames(), *guiding.TrackingStart() + kSettling);
    ASSERT_GT(held.frames, 9000);
    EXPECT_LE(held.largestError, 5.0) << "RMS " << held.rmsError << " px";
    EXPECT_EQ(held.lostLimbFrames, 0);
    EXPECT_FALSE(guiding.GuardFiredAt());
    EXPECT_TRUE(guiding.Tracking());
}

INSTANTIATE_TEST_SUITE_P(EightOrientations, ClosedLoopOrientation, ::testing::ValuesIn(kOrientations),
                         [](const auto& info) { return std::string(info.param.name); });

struct DriftCase {
    const char* name;
    double driftX;  // pixels per second
    double driftY;
    double jitterSigma;
};

class ClosedLoopGuardQuiet : public ::testing::TestWithParam<DriftCase> {};

// The upright camera with the default directions: ten minutes at each drift, the guard
// never fires and the limb is held.
TEST_P(ClosedLoopGuardQuiet, UprightCamera_GuardNeverFires)
{
    const DriftCase& drift = GetParam();
    ObservatoryOptions options;
    options.mount.driftX = drift.driftX;
    options.mount.driftY = drift.driftY;
    options.mount.jitterSigma = drift.jitterSigma;
    CSteppedGuiding guiding(options);
    std::string error;
    ASSERT_TRUE(guiding.Start(&error)) << error;
    guiding.ClickLimbsWhereTheDiscIs();
    ASSERT_TRUE(guiding.Tracking());

    guiding.Run(kTenMinutes);

    EXPECT_FALSE(guiding.GuardFiredAt()) << "fired at " << guiding.GuardFiredAt().value_or(0.0) << " s";
    EXPECT_TRUE(guiding.Tracking());
    const GuidingFigures held = MeasureGuiding(guiding.TrackedFrames(), *guiding.TrackingStart() + kSettling);
    EXPECT_EQ(held.lostLimbFrames, 0);
    EXPECT_LE(held.largestError, 5.0) << "RMS " << held.rmsError << " px";
}

INSTANTIATE_TEST_SUITE_P(
    Drifts, ClosedLoopGuardQuiet,
    ::testing::Values(DriftCase{"Slow", 0.3, 0.0, 0.0}, DriftCase{"SlowWithSeeing", 0.0, -0.3, 0.5},
                      DriftCase{"Default", 0.6, 0.3, 0.0}, DriftCase{"DefaultWithSeeing", 0.6, 0.3, 0.5},
                      DriftCase{"Fast", -1.4, 1.4, 0.0}, DriftCase{"FastWithSeeing", 1.4, -1.4, 0.5},
                      DriftCase{"FastestAlongColumns", -2.0, 0.0, 0.5},
                      DriftCase{"FastestAlongRows", 0.0, 2.0, 0.5},
                      DriftCase{"FastestWithStrongSeeing", 2.0, 0.0, 1.0},
                      DriftCase{"DiagonalWithStrongSeeing", -1.0, -1.0, 1.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
