/*
 * Builds synthetic 24-bit frames for the benchmarks, three bytes per pixel in a buffer of
 * kFrameBytes: a limb-darkened Sun disc on dark sky, and a worst-case frame with two limb patches
 * whose brightness profile is chosen by `steep`.
 */
#include "bench/LimbFrames.h"

#include "tracking/TrackingStore.h"

#include <algorithm>

FrameBytes SunFrame(double cx, double cy, double radius)
{
    FrameBytes frame(kFrameBytes);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
            // Brightness falls from 215 at the centre towards 140 at the limb; at d2 = 0.5 it is
            // 177. Outside the disc the sky stays at 18.
            const int level = d2 < 1.0 ? static_cast<int>(215 - 75 * d2) : 18;
            std::uint8_t* p = frame.data() + (kFrameWidth * y + x) * 3;
            // The three bytes take 55%, 85% and all of the level; at 215 they are 118, 182 and
            // 215.
            p[0] = static_cast<std::uint8_t>(level * 55 / 100);
            p[1] = static_cast<std::uint8_t>(level * 85 / 100);
            p[2] = static_cast<std::uint8_t>(level);
        }
    return frame;
}

FrameBytes WorstCaseFrame(bool steep)
{
    // The reference rises evenly up to the middle of the patch; the current profile
    // keeps getting steeper, so every step of the climb scores higher.
    auto profile = [steep](int k) { return steep ? k * k / 14 : (k <= 30 ? 4 * k : 120); };
    // Each patch starts 30 pixels before its clicked position, so the click lands on step 30 of
    // the profile.
    const int left1 = kWorstLimb1ViewX - 30;
    const int left2 = kWorstLimb2ViewX - 30;
    const int bottom2 = (kFrameHeight - kWorstLimb2ViewY) - 30;
    FrameBytes frame(kFrameBytes);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            int level = 10;
            // The first patch changes across columns. The second changes down its rows, and the
            // clamp holds rows above and below it at the profile's end values.
            if (x >= left1 && x < left1 + kPatchSize)
                level = profile(x - left1);
            else if (x >= left2 && x < left2 + kPatchSize)
                level = profile(std::clamp(y - bottom2, 0, kPatchSize - 1));
            std::uint8_t* p = frame.data() + (kFrameWidth * y + x) * 3;
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(level);
        }
    return frame;
}
