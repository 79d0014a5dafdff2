#pragma once
// The limb tracker's entry points: the capture window's frame callback, presses in the
// webcam picture, and the main dialog's "추적시작" and "추적점RST" buttons. Each runs the
// process-wide tracker; the forms that take a tracker do the work.
#include "platform/dialog/VideoTypes.h"
#include "tracking/Tracker.h"

// Processes one frame while processing is on: grey copy, both patches, side detection
// in phases 1 and 3, tracking in phase 4 while processing is still on, then a cross on
// each limb point. Frames that are not 320 x 240 x 24 bits, and frames arriving while a
// detection message box is open, pass through untouched. Returns 1.
LRESULT OnCaptureFrame(HWND hWnd, VIDEOHDR* frame);
LRESULT ProcessFrame(const Tracker& tracker, VIDEOHDR* frame);

// A left-button press at (cx, cy) of the picture, counted from its top-left pixel:
// chooses limb point 1 in phase 0 and limb point 2 in phase 2 as (cx, 240 - cy).
void SelectLimbPoint(int cx, int cy);
void SelectLimbPoint(TrackingStore& store, int cx, int cy);

// "추적시작": switches frame processing on or off. The tracker's form answers whether
// ending tracking sent a STOP.
void OnTrackToggle();
bool ToggleTracking(const Tracker& tracker);

// "추적점RST": back to phase 0 with the default limb points. The tracker's form answers
// whether ending tracking sent a STOP.
void OnTrackPointReset();
bool ResetTrackPoints(const Tracker& tracker);
