#pragma once
// A small telescope for calibration tests: the simulated Sun drawn where a mount with
// chosen axis motions, drift and seeing puts it, measured each frame and fed to the
// calibration, whose answers drive the axes as the control box would. Every answered
// command is recorded.
#include "guiding/Calibration.h"
#include "sim/SunRenderer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

struct BenchSetup {
    PictureMotion raPlus{-10.0, 0.0};  // pixels per second while RA+ / DEC+ runs
    PictureMotion decPlus{0.0, -10.0};
    PictureMotion drift{0.6, 0.3};
    double jitterSigma = 0.0;
    bool boxAnswers = true;            // false: the box hears nothing, nothing moves
    double discGoneAt = 1e9;           // from then on the Sun is out of the picture
    double framesStopAt = 1e9;         // from then on only clock ticks arrive
    double cancelAt = 1e9;
    // The Sun's apparent diameter in arc-seconds: when set, every frame's disc diameter
    // is measured too and the calibration gives the picture's scale.
    double sunDiameter = 0.0;
    double discRadius = 90.0;  // pixels, as drawn
};

struct AnsweredCommand {
    double time;
    MotionCommand command;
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

private:
    void Apply(const std::optional<MotionCommand>& answer, double time);
    void Advance(double dt);

    BenchSetup m_setup;
    CCalibration m_calibration;
    CSunRenderer m_renderer;
    std::unique_ptr<std::array<std::uint8_t, CSunRenderer::kFrameBytes>> m_frame;
    std::mt19937 m_random{7};
    std::normal_distribution<double> m_normal;
    int m_ra = 0;
    int m_dec = 0;
    PictureMotion m_commanded;  // the integral of the axis motions
    PictureMotion m_drifted;
    std::vector<AnsweredCommand> m_commands;
};
