#pragma once
// Writes each tracked frame into the guide ring, with a start mark before the first frame
// of a session and an end mark when the guiding session ends. Nothing else happens on
// the frame path.
#include "guiding/GuideRing.h"
#include "tracking/TrackingObserver.h"

#include <functional>

class CGuideRecorder : public CTrackingObserver {
public:
    using Clock = std::function<double()>;  // seconds, never going back

    // The default clock is the process's steady clock.
    explicit CGuideRecorder(CGuideRing& ring, Clock clock = {});

    void OnTrackedFrame(int shiftW, int shiftH, MotionCommand sent) override;
    // Tracking ended: the end mark, when a session was running. Answers whether one was.
    bool EndSession();
    bool InSession() const { return m_inSession; }
    double Now() const { return m_clock(); }
    // Another clock from now on (a simulation's virtual time); the default when empty.
    void SetClock(Clock clock);

private:
    CGuideRing& m_ring;
    Clock m_clock;
    bool m_inSession = false;
};
