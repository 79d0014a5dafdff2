#pragma once
// A tracker: the store it works on, the little it keeps between frames, and the panel it
// shows its readout on and sends through. The program's entry points run the
// process-wide one (g_trackingStore, g_trackerState, g_pTrackingPanel); the inner
// functions take a tracker as a parameter, so tests, benchmarks and fuzzers can run their
// own.
#include "settings/MotionCommand.h"
#include "tracking/TrackingObserver.h"
#include "tracking/TrackingPanel.h"
#include "tracking/TrackingStore.h"

#include <string>

struct TrackerState {
    // The last command tracking handed to the panel; STOP when it sent none.
    MotionCommand lastCommand = MotionCommand::Stop;
    // Set while a frame is being processed. Side detection's message boxes run a nested
    // event loop in which the capture service keeps delivering frames; those are dropped.
    bool frameInProgress = false;
    // The readout text, reused every frame so showing it does not allocate.
    std::string readout;
    // Told of every tracked frame once its command is sent; none by default. Set by the
    // panel and kept across ResetTrackerState: it belongs to whoever installed it.
    CTrackingObserver* observer = nullptr;
};

struct Tracker {
    TrackingStore& store;
    TrackerState& state;
    CTrackingPanel* panel = nullptr;
};

extern TrackerState g_trackerState;

// The process-wide tracker, with the panel published at that moment.
Tracker ProcessTracker();

// Back to the start-up state: nothing sent, no frame in progress.
void ResetTrackerState(TrackerState& state);
// The process-wide tracker's store and state as the panel starts them.
void ResetProcessTracker();
