#include "sim/Mount.h"

CMount::CMount(const MountParameters& parameters)
{
    SetParameters(parameters);
}

void CMount::SetParameters(const MountParameters& parameters)
{
    m_parameters = parameters;
    m_raStep = RaPlusStep(parameters.camera);
    m_decStep = DecPlusStep(parameters.camera);
    m_random.seed(parameters.jitterSeed);
    m_normal.reset();
    if (parameters.jitterSigma <= 0.0)
        m_jitterX = m_jitterY = 0.0;
}

void CMount::SetAxes(int raDirection, int decDirection)
{
    m_ra = raDirection > 0 ? 1 : raDirection < 0 ? -1 : 0;
    m_dec = decDirection > 0 ? 1 : decDirection < 0 ? -1 : 0;
}

void CMount::Advance(double dt)
{
    if (!(dt > 0.0))
        return;
    const int columns = m_ra * m_raStep.columns + m_dec * m_decStep.columns;
    const int rows = m_ra * m_raStep.rows + m_dec * m_decStep.rows;
    m_x += (m_parameters.driftX + columns * m_parameters.guideRate) * dt;
    m_y += (m_parameters.driftY + rows * m_parameters.guideRate) * dt;
    if (m_parameters.jitterSigma > 0.0) {
        m_jitterX = m_parameters.jitterSigma * m_normal(m_random);
        m_jitterY = m_parameters.jitterSigma * m_normal(m_random);
    }
}

void CMount::SetPointing(double x, double y)
{
    m_x = x;
    m_y = y;
}
