/*
 * Runs captured frames and user actions against one TrackingStore. Its phase goes from 0 to 1 on
 * the first click, from 1 to 2 when a frame detects that limb's side, from 2 to 3 on the second
 * click, and from 3 to 4 once the second side is found and the pair is usable. Every later frame
 * then tracks. Toggle and reset leave tracking and may stop the motion.
 */
#include "tracking/FrameHandler.h"

#include "tracking/FrameImage.h"
#include "tracking/LimbSide.h"
#include "tracking/LimbTracking.h"

namespace {

constexpr int kTrackingPhase = 4;

// Keeps the flag set for its own lifetime and clears it on destruction, also when leaving by an
// exception.
class CFrameInProgress {
public:
    explicit CFrameInProgress(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CFrameInProgress() { m_flag = false; }
    CFrameInProgress(const CFrameInProgress&) = delete;
    CFrameInProgress& operator=(const CFrameInProgress&) = delete;

private:
    bool& m_flag;
};

// Only frames of exactly kFrameBytes in a large enough buffer pass, since the grey conversion
// reads that many bytes without checks.
bool IsFullFrame(const VIDEOHDR* frame)
{
    return frame && frame->lpData && frame->dwBytesUsed == static_cast<DWORD>(kFrameBytes) &&
           frame->dwBufferLength >= static_cast<DWORD>(kFrameBytes);
}

}  // namespace

LRESULT OnCaptureFrame(HWND, VIDEOHDR* frame)
{
    return ProcessFrame(ProcessTracker(), frame);
}

LRESULT ProcessFrame(const Tracker& tracker, VIDEOHDR* frame)
{
    TrackingStore& store = tracker.store;
    if (tracker.panel && frame && !tracker.state.frameInProgress)
        tracker.panel->OnFrameArrived(*frame);
    if (store.trackingEnabled == 0 || tracker.state.frameInProgress || !IsFullFrame(frame))
        return 1;
    // The flag stays set for every step below, so a frame delivered again while detection shows a
    // box finds it set and passes through.
    CFrameInProgress inProgress(tracker.state.frameInProgress);

    ConvertToGrey(frame->lpData, store.greyFrame);
    CutPatch(store.greyFrame, store.limbPoint1, store.limbPatch1);
    CutPatch(store.greyFrame, store.limbPoint2, store.limbPatch2);
    if (store.trackingPhase == 1 || store.trackingPhase == 3)
        DetectLimbSide(store);
    // Processing may have been switched off while a detection box was open: a frame
    // that started before then sends no correction after tracking ended.
    if (store.trackingPhase == kTrackingPhase && store.trackingEnabled != 0)
        TrackLimb(tracker);
    // Crosses go in last, after the grey copy, so they never reach the patches.
    DrawCross(frame->lpData, frame->dwBytesUsed, store.captureFormat.bmiHeader, store.limbPoint1,
              kLimb1CrossColour);
    DrawCross(frame->lpData, frame->dwBytesUsed, store.captureFormat.bmiHeader, store.limbPoint2,
              kLimb2CrossColour);
    return 1;
}

void SelectLimbPoint(int cx, int cy)
{
    SelectLimbPoint(g_trackingStore, cx, cy);
}

void SelectLimbPoint(TrackingStore& store, int cx, int cy)
{
    if (cx < 0 || cx >= kFrameWidth || cy < 0 || cy >= kFrameHeight)
        return;
    // The frame is bottom-up: cy = 0, the top row, gives y = 240.
    const LimbPoint point{cx, kFrameHeight - cy};
    if (store.trackingPhase == 0) {
        store.limbPoint1 = point;
        store.trackingPhase = 1;
    }
    // One click never sets both points, because the phase is already 1 by here.
    if (store.trackingPhase == 2) {
        store.limbPoint2 = point;
        store.trackingPhase = 3;
    }
}

void OnTrackToggle()
{
    ToggleTracking(ProcessTracker());
}

bool ToggleTracking(const Tracker& tracker)
{
    TrackingStore& store = tracker.store;
    store.trackingEnabled = store.trackingEnabled == 0 ? 1 : 0;
    // Short-circuit: StopTrackingMotion runs only when switching off in phase 4.
    return store.trackingEnabled == 0 && store.trackingPhase == kTrackingPhase &&
           StopTrackingMotion(tracker);
}

void OnTrackPointReset()
{
    ResetTrackPoints(ProcessTracker());
}

bool ResetTrackPoints(const Tracker& tracker)
{
    TrackingStore& store = tracker.store;
    const bool wasTracking = store.trackingPhase == kTrackingPhase;
    store.trackingPhase = 0;
    store.limbPoint1 = kDefaultLimbPoint1;
    store.limbPoint2 = kDefaultLimbPoint2;
    return wasTracking && StopTrackingMotion(tracker);
}
