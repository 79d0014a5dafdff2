#include "tests/guiding/support/ModelTelescope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kGustFrames = 3;
constexpr double kGustChance = 0.005;  // per frame: about one every 13 s at 15 frames/s
constexpr double kGustAfterStopChance = 0.2;

}  // namespace

CModelTelescope::CModelTelescope(const TelescopeSetup& setup) : m_setup(setup), m_random(setup.seed)
{
    for (auto [axis, motion] : {std::pair{&m_ra, setup.raPlus}, std::pair{&m_dec, setup.decPlus}}) {
        axis->speed = std::hypot(motion.columns, motion.rows);
        if (axis->speed > 0.0)
            axis->unit = {motion.columns / axis->speed, motion.rows / axis->speed};
        axis->motor = (2.0 * std::clamp(setup.playStart, 0.0, 1.0) - 1.0) * setup.backlash / 2.0;
    }
}

void CModelTelescope::Send(MotionCommand command)
{
    m_stopped = m_stopped || command == MotionCommand::Stop;
    if (!m_setup.boxAnswers)
        return;
    // A box without delay acts at once, in the order it heard.
    if (m_setup.latency <= 0.0 && m_pending.empty())
        Apply(command);
    else
        m_pending.push_back({m_time + m_setup.latency, command});
}

void CModelTelescope::Apply(MotionCommand command)
{
    // A box that runs one command at a time ends the other axis's motion.
    if (m_setup.box == BoxKind::OneAtATime)
        m_ra.direction = m_dec.direction = 0;
    switch (command) {
    case MotionCommand::RaPlus: m_ra.direction = 1; break;
    case MotionCommand::RaMinus: m_ra.direction = -1; break;
    case MotionCommand::DecPlus: m_dec.direction = 1; break;
    case MotionCommand::DecMinus: m_dec.direction = -1; break;
    case MotionCommand::Stop: m_ra.direction = m_dec.direction = 0; break;
    }
}

double CModelTelescope::Drive(Axis& axis, double dt) const
{
    axis.motor += axis.direction * axis.speed * dt;
    const double half = m_setup.backlash / 2.0;
    const double before = axis.tube;
    axis.tube = std::clamp(axis.tube, axis.motor - half, axis.motor + half);
    return axis.tube - before;
}

void CModelTelescope::AdvanceTo(double time)
{
    while (m_time < time) {
        double step = time - m_time;
        if (!m_pending.empty() && m_pending.front().time <= m_time) {
            Apply(m_pending.front().command);
            m_pending.pop_front();
            continue;
        }
        if (!m_pending.empty())
            step = std::min(step, m_pending.front().time - m_time);
        const double ra = Drive(m_ra, step);
        const double dec = Drive(m_dec, step);
        const double columns = ra * m_ra.unit.x + dec * m_dec.unit.x;
        const double rows = ra * m_ra.unit.y + dec * m_dec.unit.y;
        m_x += m_setup.drift.columns * step + columns;
        m_y += m_setup.drift.rows * step + rows;
        m_commanded.x += columns;
        m_commanded.y += rows;
        m_time += step;
    }
    while (!m_pending.empty() && m_pending.front().time <= m_time) {
        Apply(m_pending.front().command);
        m_pending.pop_front();
    }
}

PicturePoint CModelTelescope::Look()
{
    const double shakeX = m_setup.seeing > 0.0 ? m_setup.seeing * m_normal(m_random) : 0.0;
    const double shakeY = m_setup.seeing > 0.0 ? m_setup.seeing * m_normal(m_random) : 0.0;
    Gust();
    const bool gusting = m_gustFrames > 0;
    return {m_x + shakeX + (gusting ? m_gustShake.x : 0.0), m_y + shakeY + (gusting ? m_gustShake.y : 0.0)};
}

void CModelTelescope::Gust()
{
    const bool afterStop = m_stopped;
    m_stopped = false;
    if (m_gustFrames > 0) {
        --m_gustFrames;
        return;
    }
    if (m_setup.gust <= 0.0)
        return;
    const double chance = afterStop ? kGustAfterStopChance : kGustChance;
    if (m_uniform(m_random) >= chance)
        return;
    const double angle = 2.0 * std::numbers::pi * m_uniform(m_random);
    m_gustShake = {m_setup.gust * std::cos(angle), m_setup.gust * std::sin(angle)};
    m_gustFrames = kGustFrames;
}

void CModelTelescope::Knock(double dx, double dy)
{
    m_x += dx;
    m_y += dy;
}
