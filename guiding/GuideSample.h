#pragma once
// One entry of the guide record: a tracked frame, or the start or end of a tracking
// session.
#include "settings/MotionCommand.h"

#include <cstdint>

enum class GuideMark : std::uint8_t { Frame, Start, End };

struct GuideSample {
    double time = 0.0;  // seconds on the recorder's clock
    std::int16_t shiftW = 0;
    std::int16_t shiftH = 0;
    MotionCommand command = MotionCommand::Stop;  // as sent for this frame
    GuideMark mark = GuideMark::Frame;
    bool lost = false;  // the limb search ran to its limit (a shift of 15 or -15)
};

// The shift at which the tracker's search gives up: the limb is lost on that frame.
bool IsLostLimb(int shiftW, int shiftH);
