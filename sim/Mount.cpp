/*
 * Keeps the simulated pointing. SetAxes records the box's directions, and Advance integrates
 * guide-rate motion through each axis's play, plus the drift. Shake, once a frame, draws the
 * seeing jitter and adds any gust on top. SetParameters precomputes each axis's picture motion
 * from the camera and the extra turn and reseeds the generator, so equal parameters give equal
 * shakes.
 */
#include "sim/Mount.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kGustFrames = 3;
constexpr double kGustChance = 0.005;  // a frame: about one every 13 s at 15 frames a second
constexpr double kGustAfterStopChance = 0.2;

}  // namespace

CMount::CMount(const MountParameters& parameters)
{
    SetParameters(parameters);
}

void CMount::SetParameters(const MountParameters& parameters)
{
    m_parameters = parameters;
    const double turn = parameters.turnDegrees * std::numbers::pi / 180.0;
    // Turns the step counter-clockwise by turnDegrees: at 90 degrees RA+ {-1, 0} becomes about {0,
    // -1}.
    const auto turned = [turn](PictureStep step) {
        return Motion{step.columns * std::cos(turn) - step.rows * std::sin(turn),
                      step.columns * std::sin(turn) + step.rows * std::cos(turn)};
    };
    m_raStep = turned(RaPlusStep(parameters.camera));
    m_decStep = turned(DecPlusStep(parameters.camera));
    m_random.seed(parameters.jitterSeed);
    m_normal.reset();
    m_uniform.reset();
    m_gustFrames = 0;
    if (parameters.jitterSigma <= 0.0 && parameters.gust <= 0.0)
        m_jitterX = m_jitterY = 0.0;
    const double backlash = std::max(parameters.backlash, 0.0);
    // With play at the + side, a first + motion moves the tube at once, while a first - motion
    // crosses the whole backlash first.
    m_ra.play = m_dec.play = backlash;
}

void CMount::SetAxes(int raDirection, int decDirection)
{
    // The flag latches until the next Gust: an axis going from moving to 0 makes the next frame's
    // gust far likelier.
    m_stopped = m_stopped || (raDirection == 0 && m_ra.direction != 0) || (decDirection == 0 && m_dec.direction != 0);
    m_ra.direction = raDirection > 0 ? 1 : raDirection < 0 ? -1 : 0;
    m_dec.direction = decDirection > 0 ? 1 : decDirection < 0 ? -1 : 0;
}

double CMount::Axis::Drive(double distance, double backlash)
{
    if (direction == 0)
        return 0.0;
    // The motor first crosses the play towards the side it is turning to.
    const double room = direction > 0 ? std::max(backlash, 0.0) - play : play;
    // Example: backlash 2, play 2, direction -1, distance 0.5 gives room 2 and absorbed 0.5, so
    // play becomes 1.5 and the tube moves 0.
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
    m_jitterX = m_jitterY = 0.0;
    if (m_parameters.jitterSigma > 0.0) {
        m_jitterX = m_parameters.jitterSigma * m_normal(m_random);
        m_jitterY = m_parameters.jitterSigma * m_normal(m_random);
    }
    Gust();
    if (m_gustFrames > 0) {
        m_jitterX += m_gustThrow.columns;
        m_jitterY += m_gustThrow.rows;
    }
}

void CMount::Gust()
{
    const bool afterStop = m_stopped;
    m_stopped = false;
    if (m_gustFrames > 0) {
        --m_gustFrames;
        return;
    }
    if (m_parameters.gust <= 0.0)
        return;
    if (m_uniform(m_random) >= (afterStop ? kGustAfterStopChance : kGustChance))
        return;
    const double angle = 2.0 * std::numbers::pi * m_uniform(m_random);
    m_gustThrow = {m_parameters.gust * std::cos(angle), m_parameters.gust * std::sin(angle)};
    // The throw shows on this frame and the next two, as Gust counts 3, 2, 1 before Shake adds it;
    // the call that counts down to 0 starts no new gust.
    m_gustFrames = kGustFrames;
}

void CMount::SetPointing(double x, double y)
{
    m_x = x;
    m_y = y;
}
