#pragma once
// The dead-reckoned RA/DEC readout as plain data: one tick of motion, the carries,
// borrows, RA wrap and pole folds, and the readout texts.
#include <cstdint>
#include <string>

struct SkyPositionSnapshot {
    std::int32_t raHours = 0;
    std::int32_t raMinutes = 0;
    std::int32_t raSeconds = 0;
    std::int32_t decDegrees = 0;
    std::int32_t decMinutes = 0;
    std::int32_t decSeconds = 0;
};

// The position and the motion directions as the panel holds them.
struct SkyState {
    std::int32_t decDirection = 0;
    std::int32_t raDirection = 0;
    std::int32_t decSeconds = 0;
    std::int32_t decMinutes = 0;
    std::int32_t decDegrees = 0;
    std::int32_t raHours = 0;
    std::int32_t raMinutes = 0;
    std::int32_t raSeconds = 0;
    bool operator==(const SkyState&) const = default;
};

// 1, 2, 4, 8 or 16; 16 at every start.
extern std::int32_t g_speedMultiplier;

// Steps the seconds of each axis driven exactly +1 or -1 by 3 x the multiplier, then
// normalises. Values typed near the 32-bit limits saturate instead of overflowing.
void AdvanceSkyPosition(SkyState& sky, std::int32_t speedMultiplier);
void NormalizeSkyPosition(SkyState& sky);

std::string FormatRaText(const SkyState& sky);   // "%dH %dM %dS"
std::string FormatDecText(const SkyState& sky);  // "%dD %dM %dS"

// The speed list's item text to the multiplier: "1X" to "16X", anything else 16.
std::int32_t SpeedMultiplierFromText(const std::string& itemText);
