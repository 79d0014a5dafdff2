#pragma once
// What watches the tracked frames without taking part in them: the guide graph, the
// guide log and the session figures are fed through this. The tracker calls it after
// the frame's command has gone to the panel, so it can neither change nor delay that
// command.
#include "settings/MotionCommand.h"

class CTrackingObserver {
public:
    virtual ~CTrackingObserver() = default;
    // One tracked frame: its two shifts as the readout shows them and the command the
    // mount was given for it (the tracker's correction through the guiding directions, or
    // STOP where the runaway guard stopped it). Runs on the frame path: it must not
    // allocate.
    virtual void OnTrackedFrame(int shiftW, int shiftH, MotionCommand sent) = 0;
};
