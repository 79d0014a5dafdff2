#include "guiding/RunawayGuard.h"

#include <algorithm>
#include <cstdlib>

namespace {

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
    m_runs = {};
    m_recentCount = 0;
    m_recentNext = 0;
}

bool CRunawayGuard::OnTrackedFrame(double time, int shiftW, int shiftH, MotionCommand trackerCommand)
{
    if (!m_enabled || m_fired)
        return false;
    if (time - m_lastTime > kRunawayMaxFrameGap)
        m_runs = {};
    m_lastTime = time;
    Remember(shiftW, shiftH);

    // This frame shows what the runs' corrections have done so far.
    const bool correcting = trackerCommand != MotionCommand::Stop;
    const int calledAxis = CorrectsColumns(trackerCommand) ? 0 : 1;
    for (int axis = 0; axis < 2; ++axis) {
        Run& run = m_runs[axis];
        if (run.command == MotionCommand::Stop)
            continue;
        const bool wrong = GoneWrong(run, shiftW, shiftH);
        const bool calledAgain = trackerCommand == run.command;
        const bool reversed = correcting && calledAxis == axis && !calledAgain;
        const bool goesOn = calledAgain || (!reversed && time - run.lastCorrection <= kRunawayPause);
        if (wrong && run.wrongFrames + 1 >= kRunawayFrames && goesOn) {
            m_fired = true;
            m_runs = {};
            return true;
        }
        run.wrongFrames = wrong && goesOn ? run.wrongFrames + 1 : 0;
        if (!goesOn)
            run = {};
        else if (calledAgain)
            run.lastCorrection = time;
        CountAcrossAgain(run, trackerCommand, axis);
    }
    if (correcting && m_runs[calledAxis].command == MotionCommand::Stop)
        Start(m_runs[calledAxis], time, trackerCommand);
    // The frames so far show the picture before this correction moves it: none of them
    // can tell where a later run starts.
    if (correcting)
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

void CRunawayGuard::Start(Run& run, double time, MotionCommand command)
{
    const int newest = (m_recentNext + 2) % 3;
    run = {};
    run.command = command;
    run.startW = Middle(m_recentW, m_recentCount, m_recentW[newest]);
    run.startH = Middle(m_recentH, m_recentCount, m_recentH[newest]);
    // Along its own axis the run starts no nearer than the frame that called for it saw
    // the limb: a search that strayed on the frames before cannot make it look pushed away.
    int& along = CorrectsColumns(command) ? run.startW : run.startH;
    const int called = CorrectsColumns(command) ? m_recentW[newest] : m_recentH[newest];
    along = CorrectionSign(command) > 0 ? std::max(along, called) : std::min(along, called);
    run.lastCorrection = time;
}

void CRunawayGuard::CountAcrossAgain(Run& run, MotionCommand trackerCommand, int axis)
{
    if (run.command == MotionCommand::Stop)
        return;
    const bool otherCorrected = trackerCommand != MotionCommand::Stop && CorrectsColumns(trackerCommand) != (axis == 0);
    if (otherCorrected) {
        run.acrossCounts = false;
        run.acrossWait = 3;
        return;
    }
    if (run.acrossWait == 0 || --run.acrossWait > 0)
        return;
    const int newest = (m_recentNext + 2) % 3;
    if (axis == 0)
        run.startH = Middle(m_recentH, m_recentCount, m_recentH[newest]);
    else
        run.startW = Middle(m_recentW, m_recentCount, m_recentW[newest]);
    run.acrossCounts = true;
}

bool CRunawayGuard::GoneWrong(const Run& run, int shiftW, int shiftH) const
{
    const bool columns = CorrectsColumns(run.command);
    const int sign = CorrectionSign(run.command);
    const int cameBack = ((columns ? run.startW : run.startH) - (columns ? shiftW : shiftH)) * sign;
    const int across = std::abs((columns ? shiftH : shiftW) - (columns ? run.startH : run.startW));
    if (-cameBack >= kRunawayMove)
        return true;
    return run.acrossCounts && across >= kRunawayMove && across > cameBack;
}
