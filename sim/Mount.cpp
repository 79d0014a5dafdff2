#include "sim/Mount.h"

#include <algorithm>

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
    const double backlash = std::max(parameters.backlash, 0.0);
    m_ra.play = m_dec.play = backlash;
}

void CMount::SetAxes(int raDirection, int decDirection)
{
    m_ra.direction = raDirection > 0 ? 1 : raDirection < 0 ? -1 : 0;
    m_dec.direction = decDirection > 0 ? 1 : decDirection < 0 ? -1 : 0;
}

double CMount::Axis::Drive(double distance, double backlash)
{
    if (direction == 0)
        return 0.0;
    // The motor first crosses the play towards the side it is turning to.
    const double room = direction > 0 ? std::max(backlash, 0.0) - play : play;
    const double absorbed = std::min(distance, room);
    play += direction * absorbed;
    return direction * (distance - absorbed);
}

void CMount::Advance(double dt)
{
    if (!(dt > 0.0))
        return;
    const double distance = m_parameters.guideRate * dt;
    const double ra = m_ra.Drive(distance, m_parameters.backlash);
    const double dec = m_dec.Drive(distance, m_parameters.backlash);
    m_x += m_parameters.driftX * dt + (ra * m_raStep.columns + dec * m_decStep.columns);
    m_y += m_parameters.driftY * dt + (ra * m_raStep.rows + dec * m_decStep.rows);
}

void CMount::Shake()
{
    if (m_parameters.jitterSigma <= 0.0)
        return;
    m_jitterX = m_parameters.jitterSigma * m_normal(m_random);
    m_jitterY = m_parameters.jitterSigma * m_normal(m_random);
}

void CMount::SetPointing(double x, double y)
{
    m_x = x;
    m_y = y;
}
