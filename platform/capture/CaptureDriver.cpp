/*
 * Frame-format helpers shared by drivers and the capture window. They build a format block from a
 * size, read the size back, check that a driver can deliver the format, and compute the padded row
 * and frame byte counts that the capture window sizes its buffers with.
 */
#include "platform/capture/CaptureDriver.h"

#include <utility>

namespace {

// The largest width or height that IsDeliverable accepts.
constexpr int kMaxSide = 4096;

}  // namespace

BITMAPINFOHEADER MakeFrameFormat(const FrameSize& size)
{
    BITMAPINFOHEADER format{};
    format.biSize = sizeof(BITMAPINFOHEADER);
    format.biWidth = size.width;
    format.biHeight = size.height;
    format.biPlanes = 1;
    format.biBitCount = static_cast<WORD>(size.bitCount);
    format.biCompression = BI_RGB;
    // biSizeImage is taken from the filled header so it always equals FrameBytes: for example, 320
    // x 240 at 24 bits gives a stride of 960 and 230400 bytes.
    format.biSizeImage = static_cast<DWORD>(FrameBytes(format));
    return format;
}

FrameSize SizeOf(const BITMAPINFOHEADER& format)
{
    return {format.biWidth, format.biHeight, format.biBitCount};
}

bool IsDeliverable(const BITMAPINFOHEADER& format)
{
    // Only positive heights pass, so top-down formats with a negative height are refused.
    return format.biCompression == BI_RGB && (format.biBitCount == 24 || format.biBitCount == 16)
        && format.biWidth >= 1 && format.biWidth <= kMaxSide && format.biHeight >= 1
        && format.biHeight <= kMaxSide;
}

std::size_t FrameStride(const BITMAPINFOHEADER& format)
{
    if (format.biWidth <= 0)
        return 0;
    const std::size_t bits = static_cast<std::size_t>(format.biWidth) * format.biBitCount;
    // Rounds the row's bits up to a 32-bit boundary: 161 pixels at 24 bits is 3864 bits (483
    // bytes), which pads to 484 bytes.
    return (bits + 31) / 32 * 4;
}

std::size_t FrameBytes(const BITMAPINFOHEADER& format)
{
    // A height of 0 or below gives 0 bytes.
    return format.biHeight <= 0 ? 0 : FrameStride(format) * static_cast<std::size_t>(format.biHeight);
}

std::vector<FrameSize> StandardFrameSizes()
{
    std::vector<FrameSize> sizes;
    // Six entries: the 24-bit sizes first, each depth listed from small to large.
    for (int bits : {24, 16})
        for (auto [w, h] : {std::pair{160, 120}, {320, 240}, {640, 480}})
            sizes.push_back({w, h, bits});
    return sizes;
}
