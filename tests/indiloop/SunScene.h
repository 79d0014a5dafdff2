#pragma once
// Where the test camera's Sun sits: the mount's pointing against a fixed reference,
// turned into a picture offset at the scene's scale, plus the drift that stands in for
// the mount's tracking error. The axes show as the simulated box's unturned camera shows
// them: RA+ moves the picture towards smaller columns, DEC+ towards smaller rows (rows
// counted from the bottom line).
#include <cstdint>
#include <span>

struct SunScene {
    double arcsecPerPixel = 1.0;
    double driftX = 0.0;  // pixels per second along the columns
    double driftY = 0.0;  // pixels per second along the rows (counted from the bottom)
};

struct EquatorialPointing {
    double ra = 0.0;   // hours
    double dec = 0.0;  // degrees
};

struct PictureOffset {
    double x = 0.0;
    double y = 0.0;
};

// The Sun's offset after seconds of drift with the mount at now, the picture's home being
// where it was at reference. RA is taken the short way round the circle.
PictureOffset SceneOffset(const SunScene& scene, const EquatorialPointing& reference, const EquatorialPointing& now,
                          double seconds);

// The renderer's blue-green-red picture, rows from the bottom, as an 8-bit grey camera
// frame, rows from the top. False, with grey untouched, when the sizes do not hold a
// width x height frame each.
bool BgrBottomUpToGreyTopDown(std::span<const std::uint8_t> bgr, int width, int height,
                              std::span<std::uint8_t> grey);
