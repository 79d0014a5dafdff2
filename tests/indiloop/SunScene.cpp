/*
 * Turns the mount's pointing against a reference into a picture offset, and turns the renderer's
 * colour picture into the camera's grey frame.
 */
#include "tests/indiloop/SunScene.h"

#include <cmath>
#include <cstddef>
#include <numbers>

PictureOffset SceneOffset(const SunScene& scene, const EquatorialPointing& reference, const EquatorialPointing& now,
                          double seconds)
{
    // Takes RA the short way round, within ±12 hours, so a move across 0h stays small instead of
    // near 24 hours.
    const double raHours = std::remainder(now.ra - reference.ra, 24.0);
    const double cosDec = std::cos(reference.dec * std::numbers::pi / 180.0);
    // Hours times 15 is degrees, times 3600 is arc-seconds, and cos(dec) shrinks RA's length on
    // the sky.
    const double raArcsec = raHours * 15.0 * 3600.0 * cosDec;
    const double decArcsec = (now.dec - reference.dec) * 3600.0;
    return {-raArcsec / scene.arcsecPerPixel + scene.driftX * seconds,
            -decArcsec / scene.arcsecPerPixel + scene.driftY * seconds};
}

bool BgrBottomUpToGreyTopDown(std::span<const std::uint8_t> bgr, int width, int height,
                              std::span<std::uint8_t> grey)
{
    if (width <= 0 || height <= 0)
        return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (bgr.size() != pixels * 3 || grey.size() != pixels)
        return false;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = bgr.data() + static_cast<std::size_t>(row) * width * 3;
        // Input row 0, the bottom line, lands in output row height-1.
        std::uint8_t* out = grey.data() + static_cast<std::size_t>(height - 1 - row) * width;
        for (int column = 0; column < width; ++column, in += 3)
            out[column] = static_cast<std::uint8_t>((114 * in[0] + 587 * in[1] + 299 * in[2] + 500) / 1000);
    }
    return true;
}
