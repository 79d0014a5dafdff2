/*
 * Opens a SER file, decodes its header, and works out from the file's size how many whole frames
 * it holds and whether a timestamp trailer follows them. That count can differ from the header's,
 * for instance when a recording stopped before the header's count was brought up to date, and
 * m_countRepaired records when it does. Open must succeed before ReadFrame and Timestamp give
 * anything. ReadFrame seeks to each frame by its index, so frames can be read in any order.
 */
#include "recording/SerReader.h"

#include "platform/files/RegularFiles.h"

#include <filesystem>
#include <system_error>

namespace {

bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Lowest byte first, as the header's numbers are.
std::int64_t LittleEndian64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return static_cast<std::int64_t>(value);
}

}  // namespace

// The declared count is kept only when that many frames fit and what follows is exactly a trailer
// or nothing. With 1000-byte frames and 10 declared, a body of 10,080 bytes gives 10 with a
// trailer, 10,500 gives 10 without, and 7,300 with 0 declared gives 7.
SerLayout SerLayoutFor(const SerHeader& header, std::uint64_t fileBytes)
{
    const std::uint64_t frameBytes = SerFrameBytes(header);
    // A zero frame size would divide by zero below; both cases give an empty layout.
    if (fileBytes < kSerHeaderBytes || frameBytes == 0)
        return {};
    const std::uint64_t body = fileBytes - kSerHeaderBytes;
    const auto declared = static_cast<std::uint64_t>(header.frameCount);
    // Keeping declared at most body / frameBytes keeps declared * frameBytes within body, so rest
    // cannot wrap.
    if (declared > 0 && declared <= body / frameBytes) {
        const std::uint64_t rest = body - declared * frameBytes;
        if (rest == declared * kSerTimestampBytes)
            return {declared, true};
        if (rest == 0)
            return {declared, false};
    }
    return {body / frameBytes, false};
}

bool CSerReader::Open(const std::string& path, std::string* error)
{
    // Refused before opening, with the kind of file named in the reason.
    if (const std::string kind = NotRegularFileKind(path); !kind.empty())
        return Fail(error, path + " is " + kind + ", not a regular file");
    m_file = std::ifstream(path, std::ios::binary);
    if (!m_file)
        return Fail(error, "cannot open " + path);
    std::error_code sizeError;
    // Taken from the path, apart from the stream, to size the body against the header.
    const std::uintmax_t fileBytes = std::filesystem::file_size(path, sizeError);
    if (sizeError)
        return Fail(error, "cannot read the size of " + path);
    std::uint8_t bytes[kSerHeaderBytes];
    if (!m_file.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return Fail(error, "the file is shorter than a SER header");
    // DecodeSerHeader writes the reason into *error itself.
    std::optional<SerHeader> header = DecodeSerHeader(bytes, error);
    if (!header)
        return false;
    m_header = *header;
    m_frameBytes = SerFrameBytes(m_header);
    const SerLayout layout = SerLayoutFor(m_header, fileBytes);
    m_frameCount = layout.frames;
    m_countRepaired = layout.frames != static_cast<std::uint64_t>(m_header.frameCount);
    // Cleared so a reader opened again never keeps the previous file's times.
    m_timestamps.clear();
    if (layout.hasTrailer) {
        std::vector<std::uint8_t> trailer(layout.frames * kSerTimestampBytes);
        // The trailer sits right after the last whole frame.
        m_file.seekg(static_cast<std::streamoff>(kSerHeaderBytes + layout.frames * m_frameBytes));
        if (!m_file.read(reinterpret_cast<char*>(trailer.data()), static_cast<std::streamsize>(trailer.size())))
            return Fail(error, "cannot read the timestamps at the end of " + path);
        m_timestamps.resize(layout.frames);
        bool any = false;
        for (std::size_t i = 0; i < m_timestamps.size(); ++i) {
            m_timestamps[i] = LittleEndian64(trailer.data() + i * kSerTimestampBytes);
            any = any || m_timestamps[i] != 0;
        }
        // A trailer of zeros counts as no timestamps at all.
        if (!any)
            m_timestamps.clear();
    }
    return true;
}

std::int64_t CSerReader::Timestamp(std::uint64_t index) const
{
    // 0 for an index past the frames or when the file has no timestamps.
    return index < m_timestamps.size() ? m_timestamps[index] : 0;
}

bool CSerReader::ReadFrame(std::uint64_t index, std::span<std::uint8_t> out, std::string* error)
{
    if (index >= m_frameCount)
        return Fail(error, "no frame " + std::to_string(index) + " in the file");
    // A longer buffer is allowed; only its first m_frameBytes bytes are written.
    if (out.size() < m_frameBytes)
        return Fail(error, "the buffer is shorter than one frame");
    // Clears end-of-file and failure left by an earlier read, which would otherwise make the seek
    // and read fail.
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(kSerHeaderBytes + index * m_frameBytes));
    if (!m_file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(m_frameBytes)))
        return Fail(error, "cannot read frame " + std::to_string(index));
    return true;
}
