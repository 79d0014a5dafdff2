#pragma once
// The image work of one frame: the grey copy, the limb patches and the crosses.
#include "platform/dialog/VideoTypes.h"
#include "tracking/TrackingStore.h"

#include <cstddef>
#include <cstdint>

// A cross colour as the frame's own byte order: blue, green, red.
struct CrossColour {
    BYTE b0;
    BYTE b1;
    BYTE b2;
};

constexpr CrossColour kLimb1CrossColour{255, 0, 0};  // blue
constexpr CrossColour kLimb2CrossColour{0, 0, 255};  // red

// Grey copy of a 320 x 240, 24-bit bottom-up frame (kFrameBytes at `frame`): each pixel's
// three bytes summed and divided by 3, stored column by column in `grey`.
void ConvertToGrey(const std::uint8_t* frame, std::uint8_t* grey);

// Cuts the 60 x 60 patch around `point` from the grey frame, column by column. Pixels
// beyond the frame's edge take the grey value of the nearest frame pixel.
void CutPatch(const std::uint8_t* grey, LimbPoint point, std::uint8_t* patch);

// Draws a 30-pixel cross on `point` into `bytes` bytes of frame data laid out as
// `format` says (rows of biWidth pixels, 3 bytes each). Pixels outside the format's
// width and height, or beyond the delivered bytes, are skipped.
void DrawCross(BYTE* data, std::size_t bytes, const BITMAPINFOHEADER& format, LimbPoint point,
               CrossColour colour);
