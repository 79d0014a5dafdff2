#pragma once
// Where a motion command goes: the control box's link, or a mount that times its own
// guide pulses. The guiding session and the panel move the telescope only through this.
#include "settings/MotionCommand.h"

#include <chrono>
#include <optional>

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
};
