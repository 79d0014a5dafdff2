#pragma once
// Calibration on the model telescope: the simulated Sun drawn where the telescope's
// picture is, measured each frame and fed to the calibration, whose answers go to the
// box, or as timed pulses to a mount that times its own. Every answered command is
// recorded.
#include "guiding/Calibration.h"
#include "sim/SunRenderer.h"
#include "tests/guiding/support/ModelTelescope.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct BenchSetup {
    PictureMotion raPlus{-10.0, 0.0};  // pixels per second while RA+ / DEC+ runs
    PictureMotion decPlus{0.0, -10.0};
    PictureMotion drift{0.6, 0.3};
    double backlash = 0.0;   // the gears' play, and where each motor starts in it
    double playStart = 0.5;
    double latency = 0.0;    // seconds from a command to the box acting on it
    double jitterSigma = 0.0;
    unsigned seed = 7;                 // the air's shake
    bool boxAnswers = true;            // false: the box hears nothing, nothing moves
    double discGoneAt = 1e9;           // from then on the Sun is out of the picture
    double framesStopAt = 1e9;         // from then on only clock ticks arrive
    double cancelAt = 1e9;
    // The Sun's apparent diameter in arc-seconds: when set, every frame's disc diameter
    // is measured too and the calibration gives the picture's scale.
    double sunDiameter = 0.0;
    double discRadius = 90.0;  // pixels, as drawn
    // The speed the mount says its axis commands run at, arc-seconds per second; none
    // for the box, which does not know it.
    std::optional<SkySpeed> expectedSpeed;
    // A mount that times its own pulses, which run at pulseSpeed times its motion's speed;
    // it hears each command up to latencyJitter seconds later than the latency says.
    bool timedPulses = false;
    double pulseSpeed = 1.0;
    double latencyJitter = 0.0;  // up to this much more, differing from command to command

    // The camera turned counter-clockwise by degrees from upright, both axes at 10 px/s;
    // mirrored, RA+ runs the other way.
    void TurnCamera(double degrees, bool mirrored = false);
};

struct AnsweredCommand {
    double time;
    MotionCommand command;
    double pulse = 0.0;  // seconds of a timed pulse; 0: runs until STOP
};

class CCalibrationBench {
public:
    static constexpr double kFrameInterval = 0.066;

    explicit CCalibrationBench(const BenchSetup& setup);

    // Runs the calibration to its end (or a minute of virtual time).
    void Run();

    const CalibrationResult& Result() const { return m_calibration.Result(); }
    bool Running() const { return m_calibration.Running(); }
    const std::vector<AnsweredCommand>& Commands() const { return m_commands; }
    // How far the commanded motion alone has moved the picture, drift and shake left out.
    double CommandedDistance() const;
    const CModelTelescope& Telescope() const { return m_telescope; }

private:
    void Apply(const std::optional<MotionCommand>& answer, double time);

    BenchSetup m_setup;
    CModelTelescope m_telescope;
    CCalibration m_calibration;
    CSunRenderer m_renderer;
    std::unique_ptr<std::array<std::uint8_t, CSunRenderer::kFrameBytes>> m_frame;
    std::vector<AnsweredCommand> m_commands;
};
