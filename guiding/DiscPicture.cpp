#include "guiding/DiscPicture.h"

#include "guiding/DiscMeasurement.h"

namespace {

// The sky is the level a tenth of the pixels stay under, the disc the level only one
// pixel in two hundred exceeds: the disc must cover at least that much of the picture.
constexpr double kSkyShare = 0.10;
constexpr double kDiscShare = 0.995;
// Below this the picture is clouds or a closed cap, not the Sun.
constexpr int kMinContrast = 24;
// The level a quarter of the way from the sky to the disc: above the sky's noise, below
// the darkened limb (four tenths of the centre's brightness on the Sun).
constexpr double kThresholdShare = 0.25;

int LevelAtShare(const LevelHistogram& histogram, std::uint64_t pixels, double share)
{
    const auto wanted = static_cast<std::uint64_t>(share * static_cast<double>(pixels));
    std::uint64_t seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen > wanted)
            return level;
    }
    return 255;
}

}  // namespace

bool PictureSizeFits(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxDiscPictureSide && height <= kMaxDiscPictureSide;
}

std::size_t BgrRowBytes(int width)
{
    return (static_cast<std::size_t>(width) * 3u + 3u) & ~std::size_t{3};
}

bool BgrFrameFits(std::size_t size, int width, int height)
{
    const std::size_t needed = BgrRowBytes(width) * static_cast<std::size_t>(height - 1) +
                               static_cast<std::size_t>(width) * 3u;
    return size >= needed;
}

std::optional<double> DiscThreshold(const LevelHistogram& histogram, std::uint64_t pixels)
{
    const int sky = LevelAtShare(histogram, pixels, kSkyShare);
    const int disc = LevelAtShare(histogram, pixels, kDiscShare);
    if (disc - sky < kMinContrast)
        return std::nullopt;
    return sky + kThresholdShare * (disc - sky);
}
