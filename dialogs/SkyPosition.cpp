/*
 * Dead-reckons an RA/DEC readout kept in separate 32-bit fields. AdvanceSkyPosition moves each
 * driven axis's seconds, then NormalizeSkyPosition carries and borrows through minutes to hours or
 * degrees. It also wraps RA within a day and folds DEC back at either pole, which reverses DEC's
 * direction and turns RA by half a day. Sums go through 64 bits and Saturate, so no field
 * overflows.
 */
#include "dialogs/SkyPosition.h"

#include <algorithm>
#include <cstdio>
#include <limits>

std::int32_t g_speedMultiplier = 16;

namespace {

using Wide = std::int64_t;

std::int32_t Saturate(Wide v)
{
    constexpr Wide lo = std::numeric_limits<std::int32_t>::min();
    constexpr Wide hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// value >= base: carry value / base into higher, keep value mod base.
void Carry(std::int32_t& value, std::int32_t& higher, std::int32_t base)
{
    if (value >= base) {
        // Example: 125 seconds with base 60 adds 2 to the minutes and leaves 5.
        higher = Saturate(Wide{higher} + value / base);
        value %= base;
    }
}

// While value < 0: value += base, higher -= 1; done in one step, as the loop would end.
void Borrow(std::int32_t& value, std::int32_t& higher, std::int32_t base)
{
    if (value < 0) {
        // The +1 inside and outside stops an exact multiple from borrowing once too often: -1
        // gives times 1 and value 59, -60 gives 1 and 0, and -61 gives 2 and 59.
        const Wide times = (-(Wide{value} + 1)) / base + 1;
        value = static_cast<std::int32_t>(Wide{value} + times * base);
        higher = Saturate(Wide{higher} - times);
    }
}

}  // namespace

void AdvanceSkyPosition(SkyState& sky, std::int32_t speedMultiplier)
{
    // At the starting multiplier of 16, each tick moves 48 seconds; a direction other than +1 or
    // -1 leaves that axis still.
    const Wide step = Wide{3} * speedMultiplier;
    if (sky.raDirection == 1)
        sky.raSeconds = Saturate(sky.raSeconds + step);
    else if (sky.raDirection == -1)
        sky.raSeconds = Saturate(sky.raSeconds - step);
    if (sky.decDirection == 1)
        sky.decSeconds = Saturate(sky.decSeconds + step);
    else if (sky.decDirection == -1)
        sky.decSeconds = Saturate(sky.decSeconds - step);
    NormalizeSkyPosition(sky);
}

void NormalizeSkyPosition(SkyState& sky)
{
    Carry(sky.raSeconds, sky.raMinutes, 60);
    Carry(sky.raMinutes, sky.raHours, 60);
    if (sky.raHours >= 24)
        sky.raHours %= 24;
    Borrow(sky.raSeconds, sky.raMinutes, 60);
    Borrow(sky.raMinutes, sky.raHours, 60);
    if (sky.raHours < 0)
        sky.raHours = 23;

    Carry(sky.decSeconds, sky.decMinutes, 60);
    Carry(sky.decMinutes, sky.decDegrees, 60);
    // Past the north pole the position is mirrored about it: 90D 2M 5S becomes 89D 57M 54S, now
    // heading south.
    if (sky.decDegrees >= 90) {
        sky.decDirection = -1;
        sky.decDegrees = 89;
        sky.decMinutes = Saturate(59 - Wide{sky.decMinutes});
        sky.decSeconds = Saturate(59 - Wide{sky.decSeconds});
        // RA hours are already 0 to 23 here, so adding 12 and taking mod 24 stays in range: 15
        // becomes 3.
        sky.raHours = (sky.raHours + 12) % 24;
    }
    Borrow(sky.decSeconds, sky.decMinutes, 60);
    Borrow(sky.decMinutes, sky.decDegrees, 60);
    if (sky.decDegrees <= -90) {
        sky.decDirection = 1;
        sky.decDegrees = -89;
        sky.decMinutes = Saturate(60 - Wide{sky.decMinutes});
        sky.decSeconds = Saturate(60 - Wide{sky.decSeconds});
        sky.raHours = (sky.raHours + 12) % 24;
    }
}

std::string FormatRaText(const SkyState& sky)
{
    char text[48];
    std::snprintf(text, sizeof text, "%dH %dM %dS", sky.raHours, sky.raMinutes, sky.raSeconds);
    return text;
}

std::string FormatDecText(const SkyState& sky)
{
    char text[48];
    std::snprintf(text, sizeof text, "%dD %dM %dS", sky.decDegrees, sky.decMinutes,
                  sky.decSeconds);
    return text;
}

std::int32_t SpeedMultiplierFromText(const std::string& itemText)
{
    if (itemText == "1X")
        return 1;
    if (itemText == "2X")
        return 2;
    if (itemText == "4X")
        return 4;
    if (itemText == "8X")
        return 8;
    return 16;
}
