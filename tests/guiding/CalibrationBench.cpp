/*
 * Builds the model telescope and the Sun renderer from one bench setup, then runs a calibration
 * against them on a virtual clock. Each step draws the Sun where the telescope's picture is,
 * measures it and hands the result to the calibration, then gives a clock tick halfway to the next
 * frame. Every command the calibration answers is recorded and sent to the telescope, as a timed
 * pulse when the calibration gives a pulse length.
 */
#include "tests/guiding/CalibrationBench.h"

#include "guiding/DiscDiameter.h"
#include "guiding/DiscMeasurement.h"

#include <cmath>
#include <numbers>

namespace {

// Copies the bench's telescope fields one for one, except that the bench's jitterSigma becomes the
// telescope's seeing.
TelescopeSetup TelescopeOf(const BenchSetup& setup)
{
    TelescopeSetup telescope;
    telescope.raPlus = setup.raPlus;
    telescope.decPlus = setup.decPlus;
    telescope.drift = setup.drift;
    telescope.backlash = setup.backlash;
    telescope.playStart = setup.playStart;
    telescope.latency = setup.latency;
    telescope.seeing = setup.jitterSigma;
    telescope.seed = setup.seed;
    telescope.boxAnswers = setup.boxAnswers;
    telescope.pulseSpeed = setup.pulseSpeed;
    telescope.latencyJitter = setup.latencyJitter;
    return telescope;
}

}  // namespace

// At 0° unmirrored this gives RA+ (-10, 0) and DEC+ (0, -10), the bench's defaults; at 90° it
// gives RA+ (0, -10) and DEC+ (10, 0). Mirroring flips only the sign of RA+.
void BenchSetup::TurnCamera(double degrees, bool mirrored)
{
    const double turn = degrees * std::numbers::pi / 180.0;
    const double raSide = mirrored ? 1.0 : -1.0;
    raPlus = {10.0 * raSide * std::cos(turn), 10.0 * raSide * std::sin(turn)};
    decPlus = {10.0 * std::sin(turn), -10.0 * std::cos(turn)};
}

// The renderer's appearance comes from a lambda called at once, which takes only the disc radius
// from the setup. The frame buffer is one heap array, reused for every frame.
CCalibrationBench::CCalibrationBench(const BenchSetup& setup)
    : m_setup(setup),
      m_telescope(TelescopeOf(setup)),
      m_renderer(5, [&setup] {
          SunAppearance sun;
          sun.radius = setup.discRadius;
          return sun;
      }()),
      m_frame(std::make_unique<std::array<std::uint8_t, CSunRenderer::kFrameBytes>>())
{
}

void CCalibrationBench::Run()
{
    double time = 0.0;
    m_calibration.Start(time, m_setup.sunDiameter, m_setup.expectedSpeed, m_setup.timedPulses);
    // Virtual time is capped at 60 s, so a calibration that never ends still returns.
    while (m_calibration.Running() && time < 60.0) {
        // A cancel is checked before the frame: its STOP is applied and the loop ends at once,
        // with no further frame or tick.
        if (time >= m_setup.cancelAt) {
            Apply(m_calibration.Cancel(), time);
            break;
        }
        if (time < m_setup.framesStopAt) {
            const PicturePoint seen = m_telescope.Look();
            // From discGoneAt on, the disc is drawn 400 px to the side, which the setup treats as
            // the Sun being out of the picture.
            const double x = time >= m_setup.discGoneAt ? seen.x + 400.0 : seen.x;
            m_renderer.Render(x, seen.y, *m_frame);
            const DiscMeasurement disc = MeasureDiscBgr(m_frame->data(), m_frame->size(),
                                                        CSunRenderer::kWidth, CSunRenderer::kHeight);
            // The diameter as the panel measures it, where calibration reads it: for the
            // scale, and for the circle through the limb where the disc runs out of the
            // frame. Left out elsewhere, it saves the tests half their time.
            const bool diameterRead = m_setup.sunDiameter > 0.0 || disc.problem == DiscProblem::TouchesEdge;
            const DiscDiameter diameter =
                diameterRead ? MeasureDiscDiameterBgr(m_frame->data(), m_frame->size(), CSunRenderer::kWidth,
                                                      CSunRenderer::kHeight)
                             : DiscDiameter{};
            Apply(m_calibration.OnFrame(time, disc, diameter), time);
        }
        // A clock tick between frames, as a timer would give.
        m_telescope.AdvanceTo(time + kFrameInterval / 2);
        // The telescope is advanced before the tick, so a command the tick answers acts from the
        // tick's time. For example: a frame at 0, a tick at 0.033, then the next frame at 0.066.
        Apply(m_calibration.OnTick(time + kFrameInterval / 2), time + kFrameInterval / 2);
        time += kFrameInterval;
        m_telescope.AdvanceTo(time);
    }
}

double CCalibrationBench::CommandedDistance() const
{
    const PicturePoint commanded = m_telescope.Commanded();
    return std::hypot(commanded.x, commanded.y);
}

void CCalibrationBench::Apply(const std::optional<MotionCommand>& answer, double time)
{
    if (!answer)
        return;
    const std::optional<std::chrono::milliseconds> pulse = m_calibration.PulseLength();
    // A non-STOP answer is sent as a pulse when the calibration reports a pulse length, and it is
    // recorded with that many seconds. STOP, and any answer without a pulse length, is sent plain
    // and recorded with pulse 0.
    if (*answer != MotionCommand::Stop && pulse) {
        const double seconds = std::chrono::duration<double>(*pulse).count();
        m_commands.push_back({time, *answer, seconds});
        m_telescope.SendPulse(*answer, seconds);
        return;
    }
    m_commands.push_back({time, *answer});
    m_telescope.Send(*answer);
}
