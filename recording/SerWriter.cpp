/*
 * Writes a SER file in three passes over one stream: Open writes the header with a zero count,
 * Append adds each frame row by row while keeping its timestamp in memory, and Finish writes the
 * timestamp trailer and the real count before closing. SyncCount can rewrite the count between
 * frames. The first failed write sets m_failed and stops all later writes. Finish then cuts the
 * file back to its whole frames with KeepWholeFrames.
 */
#include "recording/SerWriter.h"

#include "platform/files/RegularFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// One MiB of stdio buffer, so most frames reach the file in large writes rather than row by row.
constexpr std::size_t kWriteBufferBytes = 1 << 20;

}  // namespace

CSerWriter::~CSerWriter()
{
    Finish();
}

bool CSerWriter::Open(const std::string& path, const SerHeader& header, std::size_t expectedFrames,
                      std::string* error)
{
    // A writer reopened while a file is still open first finishes that file.
    Finish();
    m_path = path;
    m_header = header;
    // The file's count stays 0 until SyncCount or Finish writes the number of frames actually
    // appended.
    m_header.frameCount = 0;
    // Bytes in one stored row, for example width 640, 3 planes and 16 bits per plane gives 640 * 3
    // * 2 = 3840.
    m_rowBytes = static_cast<std::size_t>(header.width) * static_cast<std::size_t>(SerPlanes(header.colourId)) *
                 (header.bitsPerPlane > 8 ? 2 : 1);
    m_failed = false;
    m_error.clear();
    m_timestamps.clear();
    m_timestamps.reserve(expectedFrames);
    m_file = OpenRegularFileForWriting(path, "wb", error);
    if (!m_file)
        return false;
    m_buffer.resize(kWriteBufferBytes);
    // setvbuf has to come before any I/O on the stream, and m_buffer must outlive m_file, which it
    // does as a member that is only resized here.
    std::setvbuf(m_file, m_buffer.data(), _IOFBF, m_buffer.size());
    const auto bytes = EncodeSerHeader(m_header);
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size() || std::fflush(m_file) != 0) {
        Fail();
        if (error)
            *error = m_error;
        std::fclose(m_file);
        m_file = nullptr;
        return false;
    }
    return true;
}

bool CSerWriter::Append(const std::uint8_t* frame, bool bottomUp, std::int64_t timestamp)
{
    if (!m_file || m_failed)
        return false;
    const auto height = static_cast<std::size_t>(m_header.height);
    for (std::size_t row = 0; row < height; ++row) {
        // With height 480 and bottomUp, output row 0 comes from source row 479, so the file is
        // always top-down.
        const std::size_t from = bottomUp ? height - 1 - row : row;
        if (std::fwrite(frame + from * m_rowBytes, 1, m_rowBytes, m_file) != m_rowBytes)
            return Fail();
    }
    // The timestamp is kept only after every row went out, so Frames() never counts a partly
    // written frame.
    m_timestamps.push_back(timestamp);
    return true;
}

bool CSerWriter::SyncCount()
{
    if (!m_file || m_failed)
        return false;
    if (std::fflush(m_file) != 0)
        return Fail();
    return WriteCount(m_timestamps.size());
}

bool CSerWriter::Finish()
{
    if (!m_file)
        return false;
    bool written = false;
    if (!m_failed) {
        // Each timestamp goes out least significant byte first, in kSerTimestampBytes bytes.
        for (std::int64_t timestamp : m_timestamps) {
            std::uint8_t bytes[kSerTimestampBytes];
            for (std::size_t i = 0; i < kSerTimestampBytes; ++i)
                bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(timestamp) >> (8 * i));
            if (std::fwrite(bytes, 1, sizeof bytes, m_file) != sizeof bytes) {
                Fail();
                break;
            }
        }
        if (!m_failed && std::fflush(m_file) != 0)
            Fail();
        written = !m_failed && WriteCount(m_timestamps.size());
    }
    if (std::fclose(m_file) != 0 && !m_failed)
        written = Fail();
    m_file = nullptr;
    if (m_failed)
        KeepWholeFrames();
    return written;
}

// After a failed write the file is cut back to the whole frames that reached it, and
// the header counts them: a valid file without timestamps. Neither step needs room.
void CSerWriter::KeepWholeFrames()
{
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(m_path, sizeError);
    if (sizeError || size < kSerHeaderBytes)
        return;
    // Whole frames on disk, capped by the frames appended. For example, the header plus 2.5 frames
    // of bytes keeps 2.
    const std::uint64_t frames =
        std::min<std::uint64_t>((size - kSerHeaderBytes) / SerFrameBytes(m_header), m_timestamps.size());
    std::filesystem::resize_file(m_path, kSerHeaderBytes + frames * SerFrameBytes(m_header), sizeError);
    m_timestamps.resize(frames);
    // "r+b" opens without truncating, so only the count field is rewritten.
    m_file = std::fopen(m_path.c_str(), "r+b");
    if (!m_file)
        return;
    WriteCount(frames);
    std::fclose(m_file);
    m_file = nullptr;
}

bool CSerWriter::WriteCount(std::uint64_t frames)
{
    std::uint8_t bytes[4];
    // Counts above INT32_MAX are written as INT32_MAX.
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, INT32_MAX));
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(count >> (8 * i));
    // Seeking back to the end afterwards lets later Appends and the trailer go after the last
    // frame rather than over the header.
    const bool ok = std::fseek(m_file, static_cast<long>(kSerFrameCountOffset), SEEK_SET) == 0 &&
                    std::fwrite(bytes, 1, sizeof bytes, m_file) == sizeof bytes &&
                    std::fflush(m_file) == 0 && std::fseek(m_file, 0, SEEK_END) == 0;
    return ok || Fail();
}

bool CSerWriter::Fail()
{
    // Only the first failure is recorded; errno is read straight after the call that failed.
    if (!m_failed) {
        m_failed = true;
        m_error = std::strerror(errno);
    }
    return false;
}
