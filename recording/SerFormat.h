#pragma once
// The SER file format of solar and planetary capture: a 178-byte header, the frames one
// after another (rows top-down, planes interleaved), then optionally one 64-bit UTC
// timestamp per frame. Every number is little-endian. Plain C++, so that it can be
// fuzzed and built for any target.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

constexpr std::size_t kSerHeaderBytes = 178;
// Where the header keeps the frame count, which a recording rewrites as it grows.
constexpr std::size_t kSerFrameCountOffset = 38;
constexpr std::size_t kSerTimestampBytes = 8;

// The colour layouts the format names.
constexpr std::int32_t kSerMono = 0;
constexpr std::int32_t kSerBayerRggb = 8;
constexpr std::int32_t kSerBayerGrbg = 9;
constexpr std::int32_t kSerBayerGbrg = 10;
constexpr std::int32_t kSerBayerBggr = 11;
constexpr std::int32_t kSerRgb = 100;
constexpr std::int32_t kSerBgr = 101;

struct SerHeader {
    std::int32_t luId = 0;
    std::int32_t colourId = kSerMono;
    std::int32_t littleEndian = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPlane = 8;
    std::int32_t frameCount = 0;
    std::array<char, 40> observer{};
    std::array<char, 40> instrument{};
    std::array<char, 40> telescope{};
    std::int64_t dateTime = 0;     // local time, in the format's ticks
    std::int64_t dateTimeUtc = 0;  // the same moment in UTC
};

// The largest frame a file may declare: bigger ones are damaged headers, not pictures.
constexpr std::size_t kSerLargestFrameBytes = std::size_t{1} << 30;

std::array<std::uint8_t, kSerHeaderBytes> EncodeSerHeader(const SerHeader& header);
// Null, with the reason, for bytes that are no SER header or declare no picture this
// program can hold (a size or depth out of range, an unknown colour layout).
std::optional<SerHeader> DecodeSerHeader(std::span<const std::uint8_t> bytes, std::string* error);
// Copies text into a header's fixed, space-padded text field.
void SetSerText(std::array<char, 40>& field, const std::string& text);

// 1 for mono and the Bayer mosaics, 3 for RGB and BGR.
int SerPlanes(std::int32_t colourId);
bool IsSerBayer(std::int32_t colourId);
// Bytes of one frame of a decoded header.
std::size_t SerFrameBytes(const SerHeader& header);

// The format's time: 100-nanosecond ticks since 1 January of the year 1.
std::int64_t SerTicksFromUnixMicroseconds(std::int64_t microseconds);
constexpr std::int64_t kSerTicksPerSecond = 10'000'000;
