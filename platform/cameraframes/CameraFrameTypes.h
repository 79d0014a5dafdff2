#pragma once
// The frames an astronomy camera sends (FITS files from exposures, raw buffers from its
// video stream) on their way to the view's frame: the limits a frame must keep, the
// samples as read, and the 8-bit picture made of them. Plain C++, so it can be fuzzed
// and benchmarked without a window.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest side a camera frame may have, and the most bytes of pixel data one may
// carry as sent (an 8192 x 8192 16-bit mono frame). Beyond them a frame is refused before
// any buffer is sized for it.
constexpr int kCameraLargestSide = 16384;
constexpr std::size_t kCameraLargestFrameBytes = std::size_t{128} << 20;

// Where the colours of a Bayer mosaic sit, named by its top-left 2 x 2 cell read row by row.
enum class BayerPattern { None, Rggb, Bggr, Grbg, Gbrg };

// A raw frame of the camera's video stream: its size and depth come from the device's
// properties, not from the buffer. 16-bit samples are little-endian.
struct RawFrameShape {
    int width = 0;
    int height = 0;
    int bitsPerSample = 8;
    BayerPattern bayer = BayerPattern::None;
};

// The frame as read, every sample on the 16-bit scale (8-bit samples times 257), rows
// top-down, one plane after another: one plane for mono and Bayer frames, red, green and
// blue planes for colour.
struct CameraSamples {
    int width = 0;
    int height = 0;
    int planes = 1;
    BayerPattern bayer = BayerPattern::None;
    std::vector<std::uint16_t> values;
};

// The levels, on the 16-bit scale, that become black (0) and white (255) in the 8-bit
// picture; levels between them are spread evenly. The defaults keep an 8-bit frame's
// levels as they are.
struct StretchLevels {
    int black = 0;
    int white = 65535;
    bool operator==(const StretchLevels&) const = default;
};

// The frame made 8-bit: grey (one channel) or red, green, blue interleaved, rows top-down.
struct CameraPicture {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<std::uint8_t> pixels;
};

// Empty when a frame of this size may be taken; otherwise the line that refuses it.
std::string CheckFrameSize(long long width, long long height, long long planes, int bytesPerSample);
