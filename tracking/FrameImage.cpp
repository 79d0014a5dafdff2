/*
 * Does the image steps of one frame. The grey frame and the patches are stored column by column
 * (element x * height + y), while crosses are written into the colour frame row by row. The grey
 * kernel is chosen once, at the first conversion, as the fastest available.
 */
#include "tracking/FrameImage.h"

#include "tracking/GreyConversion.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPatchHalf = kPatchSize / 2;  // the point is element (30, 30)
constexpr int kCrossHalf = 15;              // a cross line runs from -15 to +14

// Coordinates this far outside the frame cut the same patch as any farther one; limiting
// them first keeps the arithmetic below small.
constexpr int kPointMargin = kPatchSize + 1;

// Coordinates are 64-bit so a point near the edge minus 15 stays signed. A pixel is written only
// inside the format and inside the delivered bytes: (5, 2) at width 320 is index 645, bytes 1935
// to 1937.
void WriteCrossPixel(BYTE* data, std::size_t bytes, const BITMAPINFOHEADER& format,
                     std::int64_t x, std::int64_t y, CrossColour colour)
{
    if (x < 0 || x >= format.biWidth || y < 0 || y >= format.biHeight)
        return;
    const std::uint64_t index = static_cast<std::uint64_t>(y * format.biWidth + x);
    if (index >= bytes / 3)
        return;
    BYTE* pixel = data + index * 3;
    pixel[0] = colour.b0;
    pixel[1] = colour.b1;
    pixel[2] = colour.b2;
}

}  // namespace

void ConvertToGrey(const std::uint8_t* frame, std::uint8_t* grey)
{
    static const GreyKernel convert = AvailableGreyKernels().front().convert;
    convert(frame, grey);
}

void CutPatch(const std::uint8_t* grey, LimbPoint point, std::uint8_t* patch)
{
    // Clamping comes first: x = -1000 becomes -61, giving left -91, and every column then clamps
    // to 0, as for any farther point.
    const int left = std::clamp(point.x, -kPointMargin, kFrameWidth + kPointMargin) - kPatchHalf;
    const int bottom = std::clamp(point.y, -kPointMargin, kFrameHeight + kPointMargin) - kPatchHalf;
    // y = 30 gives bottom 0 and copies whole columns; y = 29 gives bottom -1, so each row is
    // clamped on its own.
    const bool rowsInside = bottom >= 0 && bottom + kPatchSize <= kFrameHeight;
    for (int c = 0; c < kPatchSize; ++c) {
        const int x = std::clamp(left + c, 0, kFrameWidth - 1);
        const std::uint8_t* column = grey + x * kFrameHeight;
        std::uint8_t* out = patch + c * kPatchSize;
        if (rowsInside) {
            std::memcpy(out, column + bottom, kPatchSize);
            continue;
        }
        for (int r = 0; r < kPatchSize; ++r)
            out[r] = column[std::clamp(bottom + r, 0, kFrameHeight - 1)];
    }
}

void DrawCross(BYTE* data, std::size_t bytes, const BITMAPINFOHEADER& format, LimbPoint point,
               CrossColour colour)
{
    const std::int64_t px = point.x;
    const std::int64_t py = point.y;
    for (std::int64_t y = py - kCrossHalf; y < py + kCrossHalf; ++y)
        WriteCrossPixel(data, bytes, format, px, y, colour);
    for (std::int64_t x = px - kCrossHalf; x < px + kCrossHalf; ++x)
        WriteCrossPixel(data, bytes, format, x, py, colour);
}
