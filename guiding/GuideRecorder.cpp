/*
 * Stamps each tracked frame with the clock and pushes it into the ring. m_inSession brackets a
 * session with start and end marks, and the start mark takes the same time as the first frame.
 */
#include "guiding/GuideRecorder.h"

#include <chrono>

namespace {

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// An empty clock falls back to the steady clock, here and in SetClock.
CGuideRecorder::CGuideRecorder(CGuideRing& ring, Clock clock)
    : m_ring(ring), m_clock(clock ? std::move(clock) : Clock(SteadySeconds))
{
}

void CGuideRecorder::OnTrackedFrame(int shiftW, int shiftH, MotionCommand sent)
{
    const double now = m_clock();
    if (!m_inSession) {
        m_inSession = true;
        m_ring.Push(GuideSample{now, 0, 0, MotionCommand::Stop, GuideMark::Start, false});
    }
    // Shifts are narrowed to 16 bits; the lost flag is worked out from the values before
    // narrowing.
    m_ring.Push(GuideSample{now, static_cast<std::int16_t>(shiftW),
                            static_cast<std::int16_t>(shiftH), sent, GuideMark::Frame,
                            IsLostLimb(shiftW, shiftH)});
}

void CGuideRecorder::SetClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(SteadySeconds);
}

bool CGuideRecorder::EndSession()
{
    if (!m_inSession)
        return false;
    m_inSession = false;
    m_ring.Push(GuideSample{m_clock(), 0, 0, MotionCommand::Stop, GuideMark::End, false});
    return true;
}
