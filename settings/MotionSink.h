#pragma once
// Where a motion command goes: the control box's link, or a mount that times its own
// guide pulses. The guiding session and the panel move the telescope only through this.
#include "settings/MotionCommand.h"

#include <chrono>
#include <optional>

// How fast the sky moves past the telescope while an axis command runs, arc-seconds per
// second.
struct SkySpeed {
    double ra = 0.0;  // along the sky, so slower away from the celestial equator
    double dec = 0.0;
};

class MotionSink {
public:
    virtual ~MotionSink() = default;

    // Starts the command. With a duration, a sink that times its own pulses ends the
    // motion itself when that time is up; any other sink starts it and leaves the STOP
    // at the deadline to the caller. False when nothing went out (no link, a write that
    // failed).
    virtual bool Send(MotionCommand command, std::optional<std::chrono::milliseconds> duration) = 0;
    // Whether a timed command ends by itself, so the caller sends no STOP for it.
    virtual bool TimesPulses() const = 0;
    // Whether the last command that went out may still have an axis moving.
    virtual bool MotionMayBeInForce() const = 0;
    // STOP when a motion may be in force; true when a STOP went out.
    virtual bool StopIfMoving() = 0;
    // The speed of the sink's guide motions as its own settings give it (a mount's guide
    // rate), for calibration's first estimate and its check of the rates it measures;
    // none when it does not know (the control box never does).
    virtual std::optional<SkySpeed> ExpectedSkySpeed() const { return std::nullopt; }
};
