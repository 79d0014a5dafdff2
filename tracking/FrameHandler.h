#pragma once
// The limb tracker's entry points: the capture window's frame callback, presses in the
// webcam picture, and the main dialog's "추적시작" and "추적점RST" buttons.
#include "platform/capture/VideoTypes.h"
#include "tracking/TrackingStore.h"

// Processes one frame while processing is on: grey copy, both patches, side detection
// in phases 1 and 3, tracking in phase 4, then a cross on each limb point. Frames that
// are not 320 x 240 x 24 bits, and frames arriving while a detection message box is
// open, pass through untouched. Returns 1.
LRESULT OnCaptureFrame(HWND hWnd, VIDEOHDR* frame);

// A left-button press at (cx, cy) of the picture, counted from its top-left pixel:
// chooses limb point 1 in phase 0 and limb point 2 in phase 2 as (cx, 240 - cy).
void SelectLimbPoint(int cx, int cy);

// "추적시작": switches frame processing on or off.
void OnTrackToggle();

// "추적점RST": back to phase 0 with the default limb points.
void OnTrackPointReset();

constexpr LimbPoint kDefaultLimbPoint1{40, 40};
constexpr LimbPoint kDefaultLimbPoint2{80, 40};
