#include "guiding/RunawayGuard.h"

#include "tracking/ShiftSearch.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The tracker's + corrections bring back a positive shift.
int CorrectionSign(MotionCommand command)
{
    return command == MotionCommand::RaPlus || command == MotionCommand::DecPlus ? 1 : -1;
}

bool Lost(int shiftW, int shiftH)
{
    return std::abs(shiftW) == kMaxShift || std::abs(shiftH) == kMaxShift;
}

// A limb that hovers at the search's edge is found on one frame and lost on the next.
bool NearLimit(int shiftW, int shiftH)
{
    return std::max(std::abs(shiftW), std::abs(shiftH)) > kMaxShift - kRunawayStep;
}

}  // namespace

void CRunawayGuard::Recent::Add(int shiftW, int shiftH)
{
    w[next] = shiftW;
    h[next] = shiftH;
    next = (next + 1) % kRunawayWindow;
    count = std::min(count + 1, kRunawayWindow);
}

bool CRunawayGuard::Recent::Jumped(int axis, int step) const
{
    const std::array<int, kRunawayWindow>& values = axis == 0 ? w : h;
    for (int back = 0; back + 1 < count; ++back) {
        if (std::abs(values[Back(back)] - values[Back(back + 1)]) > step)
            return true;
    }
    return false;
}

// The middle of the values kept, the lower one of the middle two when they are even.
int CRunawayGuard::Recent::Middle(const std::array<int, kRunawayWindow>& values) const
{
    // A few values: an insertion sort.
    std::array<int, kRunawayWindow> kept{};
    for (int back = 0; back < count; ++back) {
        int at = back;
        for (const int value = values[Back(back)]; at > 0 && kept[at - 1] > value; --at)
            kept[at] = kept[at - 1];
        kept[at] = values[Back(back)];
    }
    return kept[(count - 1) / 2];
}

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
    m_recent.Clear();
    m_quiet.Clear();
}

bool CRunawayGuard::OnTrackedFrame(double time, int shiftW, int shiftH, MotionCommand trackerCommand)
{
    if (!m_enabled || m_fired)
        return false;
    if (time - m_lastTime > kRunawayMaxFrameGap)
        m_runs = {};
    const bool lost = Lost(shiftW, shiftH);
    // A leap within the search that no correction can make from one frame to the next,
    // while no run looks wrong, is the tube knocked: it says nothing of the directions, and
    // the runs start again from where the limb landed.
    if (!lost && m_recent.count > 0 && time - m_lastTime <= kRunawayPause && !AnyRunLooksWrong() &&
        std::max(std::abs(shiftW - m_recent.NewestW()), std::abs(shiftH - m_recent.NewestH())) > kRunawayKnock) {
        m_runs = {};
        m_recent.Clear();
        m_quiet.Clear();
    }
    m_lastTime = time;
    m_recent.Add(shiftW, shiftH);
    m_quiet.Add(shiftW, shiftH);

    // This frame shows what the runs' corrections have done so far.
    const bool correcting = trackerCommand != MotionCommand::Stop;
    const int calledAxis = IsRa(trackerCommand) ? 0 : 1;
    for (int axis = 0; axis < 2; ++axis) {
        Run& run = m_runs[axis];
        if (run.command == MotionCommand::Stop)
            continue;
        const bool calledAgain = trackerCommand == run.command;
        const bool reversed = correcting && calledAxis == axis && !calledAgain;
        const bool otherAxis = correcting && calledAxis != axis;
        // A lost limb makes the tracker call for nothing; the run goes on through it.
        const bool goesOn = calledAgain || (!reversed && (lost || time - run.lastCorrection <= kRunawayPause));
        if (!goesOn) {
            run = {};
            continue;
        }
        const bool lostWherePushed = lost && LostWherePushed(run, shiftW, shiftH);
        if (lostWherePushed)
            ++run.limitFrames;
        else if (!NearLimit(shiftW, shiftH))
            run.limitFrames = 0;
        if (!calledAgain && !otherAxis)
            run.streakStart = time;
        run.wrongFrames = !lost && GoneWrong(run, time, m_recent.MiddleW(), m_recent.MiddleH()) ? run.wrongFrames + 1 : 0;
        // The middle of five follows a gust's frames for as many frames after the picture
        // came back: the newest frame must look wrong as well.
        const bool stillWrong = run.wrongFrames >= kRunawayFrames && GoneWrong(run, time, shiftW, shiftH);
        if (stillWrong || run.limitFrames >= kRunawayLostFrames) {
            m_fired = true;
            m_runs = {};
            return true;
        }
        if (lost && !lostWherePushed) {
            run = {};
            continue;
        }
        if (calledAgain)
            run.lastCorrection = time;
        CountAcrossAgain(run, trackerCommand, axis, lost);
    }
    if (correcting && m_runs[calledAxis].command == MotionCommand::Stop)
        Start(m_runs[calledAxis], time, trackerCommand);
    // The frames so far show the picture before this correction moves it: none of them
    // can tell where a later run starts.
    if (correcting)
        m_quiet.Clear();
    return false;
}

bool CRunawayGuard::AnyRunLooksWrong() const
{
    return std::any_of(m_runs.begin(), m_runs.end(), [](const Run& run) { return run.wrongFrames > 0; });
}

void CRunawayGuard::Start(Run& run, double time, MotionCommand command)
{
    run = {};
    run.command = command;
    run.lastCorrection = time;
    run.streakStart = time;
    run.startW = m_quiet.MiddleW();
    run.startH = m_quiet.MiddleH();
    // Along its own axis the run starts no nearer than the frame that called for it saw
    // the limb: a search that strayed on the frames before cannot make it look pushed away.
    int& along = IsRa(command) ? run.startW : run.startH;
    const int called = IsRa(command) ? m_quiet.NewestW() : m_quiet.NewestH();
    along = CorrectionSign(command) > 0 ? std::max(along, called) : std::min(along, called);
    // Fewer frames since the last correction, or a leap among them on either axis (a
    // gust throws the whole picture for a few frames), cannot tell where the other axis
    // stands: it counts from the next frames that can.
    if (m_quiet.count < kRunawaySettle || m_quiet.Thrown())
        run.acrossWait = kRunawaySettle;
}

void CRunawayGuard::CountAcrossAgain(Run& run, MotionCommand trackerCommand, int axis, bool lost)
{
    const bool otherCorrected = trackerCommand != MotionCommand::Stop && IsRa(trackerCommand) != (axis == 0);
    const int across = axis == 0 ? 1 : 0;
    // Once the run looks wrong, a leap is the search losing the limb that runs away.
    const bool leapt = run.AcrossCounts() && !lost && run.wrongFrames == 0 && m_recent.Jumped(across);
    if (otherCorrected || leapt) {
        run.acrossWait = kRunawaySettle;
        return;
    }
    if (run.AcrossCounts() || lost || --run.acrossWait > 0)
        return;
    if (m_recent.Thrown()) {
        run.acrossWait = 1;
        return;
    }
    if (axis == 0)
        run.startH = m_recent.MiddleH();
    else
        run.startW = m_recent.MiddleW();
}

bool CRunawayGuard::GoneWrong(const Run& run, double time, int nowW, int nowH) const
{
    const bool columns = IsRa(run.command);
    const int sign = CorrectionSign(run.command);
    const int cameBack = ((columns ? run.startW : run.startH) - (columns ? nowW : nowH)) * sign;
    const int across = std::abs((columns ? nowH : nowW) - (columns ? run.startH : run.startW));
    if (-cameBack >= kRunawayMove || (cameBack <= 0 && time - run.streakStart >= kRunawayHold))
        return true;
    const int acrossMove = cameBack <= 0 ? kRunawayMove : kRunawayAcrossMove;
    return run.AcrossCounts() && across >= acrossMove && across > cameBack;
}

// The limb ran out of the search on the side the correction pushes it to, or across.
bool CRunawayGuard::LostWherePushed(const Run& run, int shiftW, int shiftH) const
{
    const bool columns = IsRa(run.command);
    const int along = columns ? shiftW : shiftH;
    const int across = columns ? shiftH : shiftW;
    if (along == CorrectionSign(run.command) * kMaxShift)
        return true;
    return run.AcrossCounts() && std::abs(across) == kMaxShift;
}
