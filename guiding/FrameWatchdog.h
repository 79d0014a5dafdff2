#pragma once
// The frame watchdog: a correction is sent only when a frame is processed, so a camera
// that stalls or is unplugged while one is in force would leave the mount slewing. While
// tracking, once no frame has arrived for a second after a motion command, it answers
// STOP once; tracking goes on by itself when frames return.
#include "settings/MotionCommand.h"

constexpr double kFrameTimeout = 1.0;

class CFrameWatchdog {
public:
    // A tracked frame arrived. True when it is the first after the watchdog stopped the
    // mount (log kWatchdogResumeText).
    bool OnFrame(double time);
    // Every command tracking sent on the link, after the guiding directions.
    void OnCommandSent(double time, MotionCommand command);
    // The clock moved on. True, once per stall, when STOP must be sent now (log
    // kWatchdogStopText).
    bool OnTick(double time);

    // The camera vanished: true, once, when a correction is in force and STOP must go out
    // now rather than after the timeout; the watchdog then counts as having stopped it.
    bool OnCameraLost();

    bool Stopped() const { return m_stopped; }
    // Tracking ended: nothing is watched until the next command.
    void Reset();

private:
    bool m_motionInForce = false;
    bool m_stopped = false;
    double m_lastSign = 0.0;  // the later of the last frame and the last motion command
};
