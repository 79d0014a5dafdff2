#include "guiding/RunawayGuard.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The tracker's search reaches 15 pixels each way; a limb found there is lost.
constexpr int kMaxShift = 15;

bool CorrectsColumns(MotionCommand command)
{
    return command == MotionCommand::RaPlus || command == MotionCommand::RaMinus;
}

// The tracker's + corrections bring back a positive shift.
int CorrectionSign(MotionCommand command)
{
    return command == MotionCommand::RaPlus || command == MotionCommand::DecPlus ? 1 : -1;
}

// The middle one of three values kept; the newest when fewer are kept.
int Middle(const std::array<int, 3>& values, int count, int newest)
{
    if (count < 3)
        return newest;
    return std::max(std::min(values[0], values[1]), std::min(std::max(values[0], values[1]), values[2]));
}

}  // namespace

void CRunawayGuard::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        Reset();
}

void CRunawayGuard::Reset()
{
    m_fired = false;
    m_suspect = false;
    m_command = MotionCommand::Stop;
    m_recentCount = 0;
    m_recentNext = 0;
}

bool CRunawayGuard::OnTrackedFrame(double time, int shiftW, int shiftH, MotionCommand trackerCommand)
{
    if (!m_enabled || m_fired)
        return false;
    if (m_command != MotionCommand::Stop && time - m_lastTime > kRunawayMaxFrameGap)
        m_command = MotionCommand::Stop;
    m_lastTime = time;
    Remember(shiftW, shiftH);

    // This frame shows what the run's correction has done so far.
    const bool wrong = m_command != MotionCommand::Stop && RunHasGoneWrong(shiftW, shiftH);
    const bool lost = std::abs(shiftW) >= kMaxShift || std::abs(shiftH) >= kMaxShift;
    const bool resting = trackerCommand == MotionCommand::Stop && time - m_lastCorrection <= kRunawayPause;
    const bool goesOn = trackerCommand == m_command || resting;
    if (wrong && (lost || (m_suspect && goesOn))) {
        m_fired = true;
        m_suspect = false;
        m_command = MotionCommand::Stop;
        return true;
    }
    m_suspect = wrong && goesOn;
    if (!goesOn)
        StartRun(time, trackerCommand);
    else if (trackerCommand == m_command)
        m_lastCorrection = time;
    // The frames so far show the picture before this correction moves it: none of them
    // can tell where a later run starts.
    if (trackerCommand != MotionCommand::Stop)
        m_recentCount = 0;
    return false;
}

void CRunawayGuard::Remember(int shiftW, int shiftH)
{
    m_recentW[m_recentNext] = shiftW;
    m_recentH[m_recentNext] = shiftH;
    m_recentNext = (m_recentNext + 1) % 3;
    m_recentCount = std::min(m_recentCount + 1, 3);
}

void CRunawayGuard::StartRun(double time, MotionCommand command)
{
    const int newest = (m_recentNext + 2) % 3;
    m_command = command;
    m_startW = Middle(m_recentW, m_recentCount, m_recentW[newest]);
    m_startH = Middle(m_recentH, m_recentCount, m_recentH[newest]);
    m_lastCorrection = time;
}

bool CRunawayGuard::RunHasGoneWrong(int shiftW, int shiftH) const
{
    const bool columns = CorrectsColumns(m_command);
    const int sign = CorrectionSign(m_command);
    const int cameBack = ((columns ? m_startW : m_startH) - (columns ? shiftW : shiftH)) * sign;
    const int across = std::abs((columns ? shiftH : shiftW) - (columns ? m_startH : m_startW));
    if (-cameBack >= kRunawayMove)
        return true;
    return across >= kRunawayMove && across > cameBack;
}
