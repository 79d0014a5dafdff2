/*
 * Simulates a mount in exact time. Commands from Send or SendPulse get a heard time, which is the
 * latency plus jitter but never earlier than the last queued command, and are either applied at
 * once or queued in m_pending. AdvanceTo moves the clock in steps that end at the next queued
 * command or pulse end. In each step it drives both motors, lets each tube follow its motor
 * through the backlash play, and adds the projected tube travel plus drift to the pointing. Look
 * adds Gaussian seeing and occasional gusts to that pointing, and Knock shifts the pointing
 * directly.
 */
#include "tests/guiding/support/ModelTelescope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A gust shows on three consecutive Look calls. The call after that only counts the gust down to
// zero and draws no new gust.
constexpr int kGustFrames = 3;
constexpr double kGustChance = 0.005;  // per frame: about one every 13 s at 15 frames/s
constexpr double kGustAfterStopChance = 0.2;

}  // namespace

CModelTelescope::CModelTelescope(const TelescopeSetup& setup) : m_setup(setup), m_random(setup.seed)
{
    // Speed is the length of each axis's + motion, and unit is its direction. A zero motion leaves
    // unit at (0, 0), so that axis never moves the picture.
    for (auto [axis, motion] : {std::pair{&m_ra, setup.raPlus}, std::pair{&m_dec, setup.decPlus}}) {
        axis->speed = std::hypot(motion.columns, motion.rows);
        if (axis->speed > 0.0)
            axis->unit = {motion.columns / axis->speed, motion.rows / axis->speed};
        // The motor starts at -backlash/2 for playStart 0 and +backlash/2 for playStart 1, while
        // the tube starts at 0. With backlash 4 and playStart 1, a + drive moves the tube at once,
        // but a - drive takes up 4 px of play first.
        axis->motor = (2.0 * std::clamp(setup.playStart, 0.0, 1.0) - 1.0) * setup.backlash / 2.0;
    }
}

void CModelTelescope::Send(MotionCommand command)
{
    Hear({HeardAt(), command});
}

void CModelTelescope::SendPulse(MotionCommand command, double seconds)
{
    Hear({HeardAt(), command, seconds});
}

double CModelTelescope::HeardAt()
{
    // The jitter is uniform in [0, latencyJitter) and drawn anew for each command.
    const double jitter = m_setup.latencyJitter > 0.0 ? m_setup.latencyJitter * m_uniform(m_random) : 0.0;
    const double heard = m_time + m_setup.latency + jitter;
    // Taking the maximum with the last queued time keeps m_pending sorted, so commands act in the
    // order they were sent even when jitter would reorder them.
    return m_pending.empty() ? heard : std::max(heard, m_pending.back().time);
}

void CModelTelescope::Hear(const Pending& heard)
{
    // A STOP is recorded even when the box hears nothing, so the gust odds after it still rise.
    m_stopped = m_stopped || heard.command == MotionCommand::Stop;
    if (!m_setup.boxAnswers)
        return;
    // A box without delay acts at once, in the order it heard.
    if (heard.time <= m_time && m_pending.empty())
        Apply(heard.command, heard.pulse);
    else
        m_pending.push_back(heard);
}

void CModelTelescope::Apply(MotionCommand command, double pulse)
{
    // A box that runs one command at a time ends the other axis's motion.
    if (m_setup.box == BoxKind::OneAtATime || command == MotionCommand::Stop) {
        Interrupt(m_ra);
        Interrupt(m_dec);
        m_ra.direction = m_dec.direction = 0;
    }
    if (command == MotionCommand::Stop)
        return;
    const bool ra = command == MotionCommand::RaPlus || command == MotionCommand::RaMinus;
    Axis& axis = ra ? m_ra : m_dec;
    // Re-commanding the same axis counts its running pulse as cut short.
    Interrupt(axis);
    axis.direction = command == MotionCommand::RaPlus || command == MotionCommand::DecPlus ? 1 : -1;
    axis.pulsing = pulse > 0.0;
    // A timed pulse runs at pulseSpeed and stops itself at pulseEnd. A plain command runs at full
    // speed until something else halts it, and its pulseEnd is never read.
    axis.share = axis.pulsing ? m_setup.pulseSpeed : 1.0;
    axis.pulseEnd = m_time + pulse;
}

void CModelTelescope::Interrupt(Axis& axis)
{
    // A pulse counts as cut only if its axis still moves and its end lies ahead.
    if (axis.pulsing && axis.direction != 0 && axis.pulseEnd > m_time)
        ++m_pulsesCutShort;
    axis.pulsing = false;
}

void CModelTelescope::EndPulses()
{
    for (Axis* axis : {&m_ra, &m_dec}) {
        // Pulse ends are met exactly, because AdvanceTo shortens its step to end at them.
        if (axis->pulsing && axis->pulseEnd <= m_time) {
            axis->direction = 0;
            axis->pulsing = false;
        }
    }
}

double CModelTelescope::Drive(Axis& axis, double dt) const
{
    // The tube moves only when the motor pushes it past half the play. With backlash 2 and motor
    // and tube both at 0, a drive of +1.5 gives a motor at 1.5 and a tube clamped up to 0.5, so
    // the returned travel is 0.5.
    axis.motor += axis.direction * axis.speed * axis.share * dt;
    const double half = m_setup.backlash / 2.0;
    const double before = axis.tube;
    axis.tube = std::clamp(axis.tube, axis.motor - half, axis.motor + half);
    return axis.tube - before;
}

void CModelTelescope::AdvanceTo(double time)
{
    while (m_time < time) {
        EndPulses();
        double step = time - m_time;
        // A command due now is applied without advancing the clock, and the loop checks again
        // before choosing a step.
        if (!m_pending.empty() && m_pending.front().time <= m_time) {
            Apply(m_pending.front().command, m_pending.front().pulse);
            m_pending.pop_front();
            continue;
        }
        if (!m_pending.empty())
            step = std::min(step, m_pending.front().time - m_time);
        for (const Axis* axis : {&m_ra, &m_dec})
            if (axis->pulsing)
                step = std::min(step, axis->pulseEnd - m_time);
        const double ra = Drive(m_ra, step);
        const double dec = Drive(m_dec, step);
        // The tube travel is projected onto the picture. m_commanded gets only this part, not the
        // drift.
        const double columns = ra * m_ra.unit.x + dec * m_dec.unit.x;
        const double rows = ra * m_ra.unit.y + dec * m_dec.unit.y;
        m_x += m_setup.drift.columns * step + columns;
        m_y += m_setup.drift.rows * step + rows;
        m_commanded.x += columns;
        m_commanded.y += rows;
        m_time += step;
    }
    // Pulses ending exactly at the target time, and commands heard exactly then, still take
    // effect, so the state matches the time reached.
    EndPulses();
    while (!m_pending.empty() && m_pending.front().time <= m_time) {
        Apply(m_pending.front().command, m_pending.front().pulse);
        m_pending.pop_front();
    }
}

PicturePoint CModelTelescope::Look()
{
    // The default normal distribution is standard, so seeing is the shake's standard deviation on
    // each axis, drawn independently.
    const double shakeX = m_setup.seeing > 0.0 ? m_setup.seeing * m_normal(m_random) : 0.0;
    const double shakeY = m_setup.seeing > 0.0 ? m_setup.seeing * m_normal(m_random) : 0.0;
    Gust();
    const bool gusting = m_gustFrames > 0;
    return {m_x + shakeX + (gusting ? m_gustShake.x : 0.0), m_y + shakeY + (gusting ? m_gustShake.y : 0.0)};
}

void CModelTelescope::Gust()
{
    // The STOP flag is used up by this frame, so only the first frame after a STOP gets the higher
    // gust odds.
    const bool afterStop = m_stopped;
    m_stopped = false;
    if (m_gustFrames > 0) {
        --m_gustFrames;
        return;
    }
    // With gusts off, no random number is drawn here.
    if (m_setup.gust <= 0.0)
        return;
    const double chance = afterStop ? kGustAfterStopChance : kGustChance;
    if (m_uniform(m_random) >= chance)
        return;
    const double angle = 2.0 * std::numbers::pi * m_uniform(m_random);
    // The gust has a fixed size, gust pixels, in a uniformly random direction.
    m_gustShake = {m_setup.gust * std::cos(angle), m_setup.gust * std::sin(angle)};
    m_gustFrames = kGustFrames;
}

void CModelTelescope::Knock(double dx, double dy)
{
    // A knock moves the pointing but not m_commanded.
    m_x += dx;
    m_y += dy;
}
