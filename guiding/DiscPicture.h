#pragma once
// What the disc measurements share: reading a 24-bit frame as grey levels, and the level
// that parts the disc from the sky.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// A 24-bit frame, blue, green, red, rows bottom-up, each row padded to 4 bytes.
struct BgrPicture {
    const std::uint8_t* data;
    std::size_t rowBytes;

    std::uint8_t At(int x, int y) const
    {
        const std::uint8_t* pixel = data + static_cast<std::size_t>(y) * rowBytes + 3u * x;
        return static_cast<std::uint8_t>((29u * pixel[0] + 150u * pixel[1] + 77u * pixel[2] + 128u) >> 8);
    }
};

// Whether a picture of this size is one the measurements take: 1 to 4096 pixels each way.
bool PictureSizeFits(int width, int height);
// The row length of a 24-bit frame of this width, and whether size bytes hold the frame.
std::size_t BgrRowBytes(int width);
bool BgrFrameFits(std::size_t size, int width, int height);  // for a size that fits

using LevelHistogram = std::array<std::uint32_t, 256>;

template <typename Picture>
LevelHistogram HistogramOf(const Picture& picture, int width, int height)
{
    LevelHistogram histogram{};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ++histogram[picture.At(x, y)];
    return histogram;
}

// The level between sky and disc that the measurements work from; none when the picture
// holds no disc clearly brighter than the sky.
std::optional<double> DiscThreshold(const LevelHistogram& histogram, std::uint64_t pixels);
