/*
 * Tracks whether a motion command is in force and when the last frame or command came. OnTick and
 * OnCameraLost drop the motion and mark the mount stopped, and the next OnFrame reports that and
 * clears it.
 */
#include "guiding/FrameWatchdog.h"

#include <algorithm>

bool CFrameWatchdog::OnFrame(double time)
{
    // max keeps an event with an earlier stamp from moving the last sign back.
    m_lastSign = std::max(m_lastSign, time);
    const bool resumed = m_stopped;
    m_stopped = false;
    return resumed;
}

void CFrameWatchdog::OnCommandSent(double time, MotionCommand command)
{
    m_motionInForce = command != MotionCommand::Stop;
    m_lastSign = std::max(m_lastSign, time);
}

bool CFrameWatchdog::OnTick(double time)
{
    if (!m_motionInForce || time - m_lastSign < kFrameTimeout)
        return false;
    m_motionInForce = false;
    m_stopped = true;
    return true;
}

bool CFrameWatchdog::OnCameraLost()
{
    if (!m_motionInForce)
        return false;
    m_motionInForce = false;
    m_stopped = true;
    return true;
}

void CFrameWatchdog::Reset()
{
    m_motionInForce = false;
    m_stopped = false;
    m_lastSign = 0.0;
}
