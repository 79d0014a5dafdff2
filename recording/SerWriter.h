#pragma once
// Writes a SER file: the header first, with the frame count kept true on request (so a
// file whose writer is killed reads back to its last synchronised frame and further by
// its size), the frames as they come, and the frames' timestamps at the end.
#include "recording/SerFormat.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CSerWriter {
public:
    CSerWriter() = default;
    ~CSerWriter();
    CSerWriter(const CSerWriter&) = delete;
    CSerWriter& operator=(const CSerWriter&) = delete;

    // Creates the file (replacing one there) and writes the header, frame count 0. False,
    // with the reason, when it cannot. Room for timestamps is reserved for expectedFrames.
    bool Open(const std::string& path, const SerHeader& header, std::size_t expectedFrames,
              std::string* error);
    bool IsOpen() const { return m_file != nullptr; }

    // Appends one frame of the header's size and its timestamp. Frames given bottom-up
    // (the capture service's rows) are stored top-down, as the format wants them. False
    // once anything failed to write; the file then takes no more frames.
    bool Append(const std::uint8_t* frame, bool bottomUp, std::int64_t timestamp);
    // Pushes what is written to the file and rewrites the header's frame count.
    bool SyncCount();
    // Writes the timestamps and the final count and closes the file. After a failure
    // only the count of the frames the file wholly holds is written back.
    bool Finish();

    std::uint64_t Frames() const { return m_timestamps.size(); }
    bool Failed() const { return m_failed; }
    // The system's reason for the first failure.
    const std::string& Error() const { return m_error; }

private:
    bool WriteCount(std::uint64_t frames);
    void KeepWholeFrames();
    bool Fail();

    std::FILE* m_file = nullptr;
    std::string m_path;
    SerHeader m_header;
    std::size_t m_rowBytes = 0;
    std::vector<char> m_buffer;
    std::vector<std::int64_t> m_timestamps;
    bool m_failed = false;
    std::string m_error;
};
