/*
 * Holds the process-wide tracker state, builds the process tracker from the globals, and puts the
 * store and state back to start-up.
 */
#include "tracking/Tracker.h"

namespace {

constexpr std::size_t kReadoutCapacity = 64;

}  // namespace

TrackerState g_trackerState;

Tracker ProcessTracker()
{
    return Tracker{g_trackingStore, g_trackerState, g_pTrackingPanel};
}

void ResetProcessTracker()
{
    ResetTrackingStore(g_trackingStore);
    ResetTrackerState(g_trackerState);
}

void ResetTrackerState(TrackerState& state)
{
    state.lastCommand = MotionCommand::Stop;
    state.frameInProgress = false;
    state.readout.clear();
    // Reserving here lets each frame's readout assign the text without allocating; the observer is
    // left as installed.
    state.readout.reserve(kReadoutCapacity);
}
