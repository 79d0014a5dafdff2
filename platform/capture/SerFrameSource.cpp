/*
 * Turns a SER file's frames into capture frames. Open checks the header through CSerReader,
 * allocates m_raw once and points m_picture at it or, for a Bayer file, at m_colour at half size.
 * ReadFrame reads into m_raw, debayers into m_colour when needed, samples m_picture down when it
 * is large, and converts the result into the caller's format.
 */
#include "platform/capture/SerFrameSource.h"

#include "platform/capture/FrameConversion.h"

#include <algorithm>
#include <cstring>

namespace {

bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Where red sits in the 2 x 2 cell of each mosaic (column, row); blue is opposite.
struct BayerCell {
    int redX;
    int redY;
};

// Any colour id not listed gets red at the top left.
BayerCell CellOf(std::int32_t colourId)
{
    switch (colourId) {
    case kSerBayerGrbg: return {1, 0};
    case kSerBayerGbrg: return {0, 1};
    case kSerBayerBggr: return {1, 1};
    default: return {0, 0};
    }
}

// One red-green-blue pixel per 2 x 2 cell: red, the mean of the two greens, blue.
void Debayer(const std::uint8_t* mosaic, int width, int height, BayerCell cell, std::uint8_t* rgb)
{
    // Odd sizes lose the last column or row: a 5 x 3 mosaic gives 2 x 1 pixels.
    const int cellsX = width / 2;
    const int cellsY = height / 2;
    for (int y = 0; y < cellsY; ++y) {
        // The row offset is computed in size_t so that rows of very large frames do not overflow
        // int.
        const std::uint8_t* top = mosaic + static_cast<std::size_t>(2 * y) * width;
        const std::uint8_t* bottom = top + width;
        const std::uint8_t* redRow = cell.redY == 0 ? top : bottom;
        const std::uint8_t* blueRow = cell.redY == 0 ? bottom : top;
        // Green is rounded half up: greens of 100 and 101 give (100 + 101 + 1) / 2 = 101.
        for (int x = 0; x < cellsX; ++x) {
            const int left = 2 * x;
            const int redAt = left + cell.redX;
            const int blueAt = left + 1 - cell.redX;
            *rgb++ = redRow[redAt];
            *rgb++ = static_cast<std::uint8_t>((redRow[blueAt] + blueRow[redAt] + 1) / 2);
            *rgb++ = blueRow[blueAt];
        }
    }
}

// Every step-th pixel of every step-th row, so that the result is at most about twice
// the target's size each way; the picture itself when it is no larger than that.
const QImage& SampleDown(const QImage& picture, int targetWidth, int targetHeight, QImage& sampled)
{
    // Without a target of at least 1 x 1, no sampling is done.
    if (targetWidth < 1 || targetHeight < 1)
        return picture;
    // Example: 4000 x 3000 towards 320 x 240 gives steps of 6 and 6, a 666 x 500 result.
    const int stepX = std::max(1, picture.width() / (2 * targetWidth));
    const int stepY = std::max(1, picture.height() / (2 * targetHeight));
    if (stepX == 1 && stepY == 1)
        return picture;
    const int width = picture.width() / stepX;
    const int height = picture.height() / stepY;
    // m_sampled is reused while its size and format stay, so only a change reallocates it.
    if (sampled.width() != width || sampled.height() != height || sampled.format() != picture.format())
        sampled = QImage(width, height, picture.format());
    // One byte per pixel for grayscale and three for the colour formats Open sets up.
    const int pixelBytes = picture.depth() / 8;
    for (int y = 0; y < height; ++y) {
        // Scan lines skip each row's padding, which a flat index would not.
        const uchar* from = picture.constScanLine(y * stepY);
        uchar* to = sampled.scanLine(y);
        for (int x = 0; x < width; ++x)
            std::memcpy(to + static_cast<std::size_t>(x) * pixelBytes,
                        from + static_cast<std::size_t>(x) * stepX * pixelBytes, pixelBytes);
    }
    return sampled;
}

}  // namespace

bool CSerFrameSource::Open(const std::string& path, std::string* error)
{
    if (!m_reader.Open(path, error))
        return false;
    const SerHeader& header = m_reader.Header();
    // Only 8 bits per plane are accepted.
    if (header.bitsPerPlane != 8)
        return Fail(error, "only 8-bit SER files play; this one has " + std::to_string(header.bitsPerPlane) +
                               " bits per pixel");
    // Smaller Bayer frames would give a picture of zero width or height.
    if (IsSerBayer(header.colourId) && (header.width < 2 || header.height < 2))
        return Fail(error, "a Bayer SER file needs frames of at least 2 x 2 pixels");
    // >> 20 turns bytes into whole MiB for the message.
    if (m_reader.FrameBytes() > kReplayLargestFrameBytes)
        return Fail(error, "the SER file's frames (" + std::to_string(header.width) + " x " +
                               std::to_string(header.height) + ", " + std::to_string(m_reader.FrameBytes() >> 20) +
                               " MiB each) are larger than replay takes: 8192 x 8192 x 3 bytes (192 MiB)");
    if (m_reader.FrameCount() == 0)
        return Fail(error, "the SER file holds no frame");
    // Allocated once: m_picture wraps these buffers without copying, so they must not be
    // reallocated while it lives.
    m_raw.assign(m_reader.FrameBytes(), 0);
    const int width = header.width;
    const int height = header.height;
    switch (header.colourId) {
    case kSerMono:
        m_picture = QImage(m_raw.data(), width, height, width, QImage::Format_Grayscale8);
        break;
    case kSerRgb:
        m_picture = QImage(m_raw.data(), width, height, width * 3, QImage::Format_RGB888);
        break;
    case kSerBgr:
        m_picture = QImage(m_raw.data(), width, height, width * 3, QImage::Format_BGR888);
        break;
    default:
        // A Bayer frame is shown at half width and half height, one pixel per 2 x 2 cell.
        m_colour.assign(static_cast<std::size_t>(width / 2) * (height / 2) * 3, 0);
        m_picture = QImage(m_colour.data(), width / 2, height / 2, (width / 2) * 3, QImage::Format_RGB888);
        break;
    }
    return true;
}

double CSerFrameSource::TimeOf(std::uint64_t index) const
{
    if (!m_reader.HasTimestamps())
        return -1.0;
    // Times count from the first frame, so the first frame is always due at 0 ms.
    return static_cast<double>(m_reader.Timestamp(index) - m_reader.Timestamp(0)) /
           (kSerTicksPerSecond / 1000);
}

bool CSerFrameSource::ReadFrame(std::uint64_t index, const BITMAPINFOHEADER& format, std::span<BYTE> out,
                                std::string* error)
{
    // m_picture sees the new bytes through the buffer it wraps.
    if (!m_reader.ReadFrame(index, m_raw, error))
        return false;
    const SerHeader& header = m_reader.Header();
    if (IsSerBayer(header.colourId))
        Debayer(m_raw.data(), header.width, header.height, CellOf(header.colourId), m_colour.data());
    // Sampling and fitting both follow the format of this request, which may differ from the last.
    if (!ConvertImageToFrame(SampleDown(m_picture, format.biWidth, format.biHeight, m_sampled), format, out))
        return Fail(error, "the frame does not fit the capture format");
    return true;
}
