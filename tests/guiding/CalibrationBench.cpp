#include "tests/guiding/CalibrationBench.h"

#include "guiding/DiscDiameter.h"
#include "guiding/DiscMeasurement.h"

#include <cmath>

CCalibrationBench::CCalibrationBench(const BenchSetup& setup)
    : m_setup(setup),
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
    m_calibration.Start(time, m_setup.sunDiameter);
    while (m_calibration.Running() && time < 60.0) {
        if (time >= m_setup.cancelAt) {
            Apply(m_calibration.Cancel(), time);
            break;
        }
        if (time < m_setup.framesStopAt) {
            double x = m_commanded.columns + m_drifted.columns;
            double y = m_commanded.rows + m_drifted.rows;
            if (m_setup.jitterSigma > 0.0) {
                x += m_setup.jitterSigma * m_normal(m_random);
                y += m_setup.jitterSigma * m_normal(m_random);
            }
            if (time >= m_setup.discGoneAt)
                x += 400.0;
            m_renderer.Render(x, y, *m_frame);
            const DiscMeasurement disc = MeasureDiscBgr(m_frame->data(), m_frame->size(),
                                                        CSunRenderer::kWidth, CSunRenderer::kHeight);
            const DiscDiameter diameter =
                m_setup.sunDiameter > 0.0
                    ? MeasureDiscDiameterBgr(m_frame->data(), m_frame->size(), CSunRenderer::kWidth,
                                             CSunRenderer::kHeight)
                    : DiscDiameter{};
            Apply(m_calibration.OnFrame(time, disc, diameter), time);
        }
        // A clock tick between frames, as a timer would give.
        Advance(kFrameInterval / 2);
        Apply(m_calibration.OnTick(time + kFrameInterval / 2), time + kFrameInterval / 2);
        Advance(kFrameInterval / 2);
        time += kFrameInterval;
    }
}

double CCalibrationBench::CommandedDistance() const
{
    return std::hypot(m_commanded.columns, m_commanded.rows);
}

void CCalibrationBench::Apply(const std::optional<MotionCommand>& answer, double time)
{
    if (!answer)
        return;
    m_commands.push_back({time, *answer});
    if (!m_setup.boxAnswers)
        return;
    switch (*answer) {
    case MotionCommand::RaPlus: m_ra = 1; break;
    case MotionCommand::RaMinus: m_ra = -1; break;
    case MotionCommand::DecPlus: m_dec = 1; break;
    case MotionCommand::DecMinus: m_dec = -1; break;
    case MotionCommand::Stop: m_ra = m_dec = 0; break;
    }
}

void CCalibrationBench::Advance(double dt)
{
    m_commanded.columns += (m_ra * m_setup.raPlus.columns + m_dec * m_setup.decPlus.columns) * dt;
    m_commanded.rows += (m_ra * m_setup.raPlus.rows + m_dec * m_setup.decPlus.rows) * dt;
    m_drifted.columns += m_setup.drift.columns * dt;
    m_drifted.rows += m_setup.drift.rows * dt;
}
