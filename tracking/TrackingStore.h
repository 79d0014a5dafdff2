#pragma once
// The limb tracker's whole state: one program-wide record in static storage. Image
// arrays are column-major (element = column x height + row) and rows count from the
// bottom line of the picture.
#include "platform/dialog/VideoTypes.h"

#include <cstdint>

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
constexpr int kFrameBytes = kFrameWidth * kFrameHeight * 3;  // 230,400
constexpr int kPatchSize = 60;
constexpr int kPatchElements = kPatchSize * kPatchSize;      // 3,600

struct LimbPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct TrackingStore {
    std::uint8_t greyFrame[kFrameWidth * kFrameHeight];
    std::int32_t trackingEnabled;
    std::int32_t trackingPhase;
    char limPosition1;
    char limPosition2;
    LimbPoint limbPoint1;
    LimbPoint limbPoint2;
    std::uint8_t limbPatch1[kPatchElements];
    std::uint8_t limbPatch2[kPatchElements];
    std::uint8_t refPatch1[kPatchElements];
    std::uint8_t refPatch2[kPatchElements];
    float limbGradient1[kPatchElements];
    float limbGradient2[kPatchElements];
    float refGradient1[kPatchElements];
    float refGradient2[kPatchElements];
    BITMAPINFO captureFormat;
};

extern TrackingStore g_trackingStore;

constexpr LimbPoint kDefaultLimbPoint1{40, 40};
constexpr LimbPoint kDefaultLimbPoint2{80, 40};

// The store as the panel and the webcam view leave it at start-up: phase 0, both side
// letters 'o', the default limb points, processing off, images cleared and a
// 320 x 240 x 24-bit capture format (the view then takes the driver's own).
void ResetTrackingStore(TrackingStore& store);
