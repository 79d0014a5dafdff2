/*
 * Runs one tracking step per frame: it rebuilds both limbs' gradient maps from their patches,
 * climbs to the column and row shifts, shows them, and sends the correction chosen by
 * CorrectionFor through the panel. The command the mount was given is recorded in the tracker
 * state, and StopTrackingMotion reads that record so that STOP goes out only after a motion
 * command.
 */
#include "tracking/LimbTracking.h"

#include "tracking/LimbSide.h"
#include "tracking/ShiftSearch.h"
#include "tracking/TrackingPanel.h"
#include "tracking/TrackingStore.h"

#include <cstdio>
#include <string>

namespace {

// Shifts from -3 to 3 on both axes leave the mount at STOP.
constexpr int kCorrectionBound = 4;

bool SendTrackingCommand(const Tracker& tracker, MotionCommand command)
{
    const bool sent = tracker.panel->SendMotionCommand(command);
    // The command is recorded whether or not its bytes went out.
    tracker.state.lastCommand = command;
    return sent;
}

}  // namespace

MotionCommand CorrectionFor(int shiftW, int shiftH)
{
    // A shift at the climb's edge means the limb is lost, so both shifts are zeroed: (15, 6) gives
    // STOP rather than DecPlus.
    if (shiftW == kMaxShift || shiftW == -kMaxShift || shiftH == kMaxShift || shiftH == -kMaxShift) {
        shiftW = 0;
        shiftH = 0;
    }
    // RA is checked first, so (5, -7) gives RaPlus.
    if (shiftW >= kCorrectionBound)
        return MotionCommand::RaPlus;
    if (shiftW <= -kCorrectionBound)
        return MotionCommand::RaMinus;
    if (shiftH >= kCorrectionBound)
        return MotionCommand::DecPlus;
    if (shiftH <= -kCorrectionBound)
        return MotionCommand::DecMinus;
    return MotionCommand::Stop;
}

int TrackLimb()
{
    return TrackLimb(ProcessTracker());
}

int TrackLimb(const Tracker& tracker)
{
    TrackingStore& store = tracker.store;
    // The maps must be rebuilt before the searches, which score them against the reference maps.
    ComputeGradientMap(store.limbPatch1, store.limPosition1, store.limbGradient1);
    ComputeGradientMap(store.limbPatch2, store.limPosition2, store.limbGradient2);
    const int shiftW = SearchShift(store, 'W');
    const int shiftH = SearchShift(store, 'H');

    // Without a panel, nothing is shown or sent and lastCommand keeps its old value.
    if (!tracker.panel)
        return 1;
    char text[64];
    // Shifts from -15 to 15 fit the buffer; the readout reuses its reserved capacity.
    std::snprintf(text, sizeof text, "RA방향%d DEC방향%d", shiftW, shiftH);
    tracker.state.readout.assign(text);
    tracker.panel->ShowTrackShift(tracker.state.readout);
    // What the mount was given decides whether ending tracking must stop it, and is what
    // the guide record shows.
    const MotionCommand given = tracker.panel->SendCorrection(shiftW, shiftH, CorrectionFor(shiftW, shiftH));
    tracker.state.lastCommand = given;
    if (tracker.state.observer)
        tracker.state.observer->OnTrackedFrame(shiftW, shiftH, given);
    return 1;
}

void StopTrackingMotion()
{
    StopTrackingMotion(ProcessTracker());
}

bool StopTrackingMotion(const Tracker& tracker)
{
    // Returns false when the mount was already told to stop or there is no panel.
    if (tracker.state.lastCommand == MotionCommand::Stop || !tracker.panel)
        return false;
    return SendTrackingCommand(tracker, MotionCommand::Stop);
}
