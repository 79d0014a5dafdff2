#include "tracking/FrameHandler.h"

#include "tracking/FrameImage.h"
#include "tracking/LimbSide.h"
#include "tracking/LimbTracking.h"
#include "tracking/TrackingStore.h"

namespace {

constexpr int kTrackingPhase = 4;

// Set while a frame is being processed. Side detection's message boxes run a nested
// event loop in which the capture service keeps delivering frames; those are dropped.
bool g_frameInProgress = false;

class CFrameInProgress {
public:
    CFrameInProgress() { g_frameInProgress = true; }
    ~CFrameInProgress() { g_frameInProgress = false; }
    CFrameInProgress(const CFrameInProgress&) = delete;
    CFrameInProgress& operator=(const CFrameInProgress&) = delete;
};

bool IsFullFrame(const VIDEOHDR* frame)
{
    return frame && frame->lpData && frame->dwBytesUsed == static_cast<DWORD>(kFrameBytes) &&
           frame->dwBufferLength >= static_cast<DWORD>(kFrameBytes);
}

}  // namespace

LRESULT OnCaptureFrame(HWND, VIDEOHDR* frame)
{
    TrackingStore& store = g_trackingStore;
    if (store.trackingEnabled == 0 || g_frameInProgress || !IsFullFrame(frame))
        return 1;
    CFrameInProgress inProgress;

    ConvertToGrey(frame->lpData, store.greyFrame);
    CutPatch(store.greyFrame, store.limbPoint1, store.limbPatch1);
    CutPatch(store.greyFrame, store.limbPoint2, store.limbPatch2);
    if (store.trackingPhase == 1 || store.trackingPhase == 3)
        DetectLimbSide();
    if (store.trackingPhase == kTrackingPhase)
        TrackLimb();
    DrawCross(frame->lpData, frame->dwBytesUsed, store.captureFormat.bmiHeader, store.limbPoint1,
              kLimb1CrossColour);
    DrawCross(frame->lpData, frame->dwBytesUsed, store.captureFormat.bmiHeader, store.limbPoint2,
              kLimb2CrossColour);
    return 1;
}

void SelectLimbPoint(int cx, int cy)
{
    if (cx < 0 || cx >= kFrameWidth || cy < 0 || cy >= kFrameHeight)
        return;
    TrackingStore& store = g_trackingStore;
    const LimbPoint point{cx, kFrameHeight - cy};
    if (store.trackingPhase == 0) {
        store.limbPoint1 = point;
        store.trackingPhase = 1;
    }
    if (store.trackingPhase == 2) {
        store.limbPoint2 = point;
        store.trackingPhase = 3;
    }
}

void OnTrackToggle()
{
    TrackingStore& store = g_trackingStore;
    store.trackingEnabled = store.trackingEnabled == 0 ? 1 : 0;
    if (store.trackingEnabled == 0 && store.trackingPhase == kTrackingPhase)
        StopTrackingMotion();
}

void OnTrackPointReset()
{
    TrackingStore& store = g_trackingStore;
    const bool wasTracking = store.trackingPhase == kTrackingPhase;
    store.trackingPhase = 0;
    store.limbPoint1 = kDefaultLimbPoint1;
    store.limbPoint2 = kDefaultLimbPoint2;
    if (wasTracking)
        StopTrackingMotion();
}
