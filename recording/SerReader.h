#pragma once
// Reads a SER file frame by frame. A file cut short (a killed recorder, a full disk)
// still reads: when the header's frame count does not match the file, the frames come
// from the file's size, and a trailer of timestamps is used only where it fits exactly.
#include "recording/SerFormat.h"

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

class CSerReader {
public:
    // False, with the reason, for a file that cannot be opened or has no usable header.
    bool Open(const std::string& path, std::string* error);

    const SerHeader& Header() const { return m_header; }
    std::size_t FrameBytes() const { return m_frameBytes; }
    // Whole frames in the file.
    std::uint64_t FrameCount() const { return m_frameCount; }
    // True when the header's count was not the file's (the count read is then the file's).
    bool CountRepaired() const { return m_countRepaired; }
    bool HasTimestamps() const { return !m_timestamps.empty(); }
    // The frame's UTC time in the format's ticks; 0 without timestamps.
    std::int64_t Timestamp(std::uint64_t index) const;

    // Copies frame index into out (FrameBytes() long). False, with the reason, for an
    // index past the end, a short out, or a read that fails.
    bool ReadFrame(std::uint64_t index, std::span<std::uint8_t> out, std::string* error);

private:
    std::ifstream m_file;
    SerHeader m_header;
    std::size_t m_frameBytes = 0;
    std::uint64_t m_frameCount = 0;
    bool m_countRepaired = false;
    std::vector<std::int64_t> m_timestamps;
};

// The frame count and timestamp trailer a file of this size and header holds: the
// header's count when the file fits it (with or without the trailer), otherwise as many
// whole frames as the bytes after the header make.
struct SerLayout {
    std::uint64_t frames = 0;
    bool hasTrailer = false;
};
SerLayout SerLayoutFor(const SerHeader& header, std::uint64_t fileBytes);
