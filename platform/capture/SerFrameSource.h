#pragma once
// The frames of a SER file as the capture service delivers them: 8-bit mono, Bayer
// mosaic (each 2 x 2 cell one colour pixel) or colour frames of any size, fitted to the
// capture format as the camera driver fits a camera's picture. Frames of a file written
// by this program (320 x 240 blue-green-red) come back byte for byte.
#include "platform/dialog/VideoTypes.h"
#include "recording/SerReader.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The largest frame replay takes, as stored: 8192 x 8192 pixels of three bytes. Larger
// ones would hold hundreds of megabytes per frame and keep the panel from answering.
constexpr std::size_t kReplayLargestFrameBytes = std::size_t{8192} * 8192 * 3;

class CSerFrameSource {
public:
    CSerFrameSource() = default;
    CSerFrameSource(const CSerFrameSource&) = delete;  // the picture points into the buffers
    CSerFrameSource& operator=(const CSerFrameSource&) = delete;

    // False, with the reason, for a file that cannot be read or holds frames other than
    // 8-bit mono, Bayer or colour, frames larger than kReplayLargestFrameBytes, or no
    // frame at all.
    bool Open(const std::string& path, std::string* error);

    std::uint64_t FrameCount() const { return m_reader.FrameCount(); }
    const CSerReader& Reader() const { return m_reader; }
    // Milliseconds from the first frame to frame index by the file's timestamps; -1 when
    // the file has none.
    double TimeOf(std::uint64_t index) const;

    // Frame index in the capture format into out. False, with the reason, when it cannot
    // be read. A picture more than twice the format's size each way is first sampled
    // down, so that fitting it never copies the whole picture again.
    bool ReadFrame(std::uint64_t index, const BITMAPINFOHEADER& format, std::span<BYTE> out,
                   std::string* error);

private:
    CSerReader m_reader;
    std::vector<std::uint8_t> m_raw;     // one frame as stored
    std::vector<std::uint8_t> m_colour;  // a Bayer frame made colour
    QImage m_picture;                    // over m_raw or m_colour
    QImage m_sampled;                    // m_picture sampled down, when it is large
};
