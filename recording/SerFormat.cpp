/*
 * Serialises and parses the fixed header field by field in file order, through two cursor classes
 * that write or read integers a byte at a time, lowest first, so the host's byte order never
 * matters. Encoding writes whatever the struct holds. Decoding checks the id bytes, then the
 * colour layout, picture size, depth, frame count and frame size, and stops at the first failure
 * with its reason. The other helpers derive planes and frame bytes from the header's fields,
 * space-pad text fields, and convert Unix microseconds to the format's ticks.
 */
#include "recording/SerFormat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kFileId[] = "LUCAM-RECORDER";
// The id's characters without the array's terminating null.
constexpr std::size_t kFileIdBytes = 14;
// Ticks from the format's epoch to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
// The widest and tallest picture a header may declare.
constexpr std::int32_t kLargestSide = 65536;

// A write cursor with no bounds check: the encoder's fields must add up to 178 bytes, 14 + 7 x 4 +
// 3 x 40 + 2 x 8.
class CHeaderBytes {
public:
    explicit CHeaderBytes(std::array<std::uint8_t, kSerHeaderBytes>& bytes) : m_bytes(bytes) {}
    void Put(const void* data, std::size_t size)
    {
        std::memcpy(m_bytes.data() + m_at, data, size);
        m_at += size;
    }
    // Cast through uint32 so a negative value keeps its two's-complement bytes: -1 is written as
    // FF FF FF FF.
    void Put32(std::int32_t value) { PutLittle(static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)), 4); }
    void Put64(std::int64_t value) { PutLittle(static_cast<std::uint64_t>(value), 8); }

private:
    void PutLittle(std::uint64_t value, std::size_t size)
    {
        // Lowest byte first: 0x01020304 is written as 04 03 02 01.
        for (std::size_t i = 0; i < size; ++i)
            m_bytes[m_at++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::array<std::uint8_t, kSerHeaderBytes>& m_bytes;
    std::size_t m_at = 0;
};

// The read cursor mirrors the writer and has no bounds check either; the caller makes sure 178
// bytes are there.
class CHeaderReader {
public:
    explicit CHeaderReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    void Take(void* data, std::size_t size)
    {
        std::memcpy(data, m_bytes.data() + m_at, size);
        m_at += size;
    }
    // The reverse of Put32: FF FF FF FF reads back as -1.
    std::int32_t Take32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(TakeLittle(4))); }
    std::int64_t Take64() { return static_cast<std::int64_t>(TakeLittle(8)); }

private:
    std::uint64_t TakeLittle(std::size_t size)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint64_t>(m_bytes[m_at++]) << (8 * i);
        return value;
    }
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// Always false; a null error is allowed and leaves no reason.
bool Fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

bool IsKnownColour(std::int32_t colourId)
{
    // Known layouts are 0, 8 to 11, 100 and 101.
    return colourId == kSerMono || IsSerBayer(colourId) || colourId == kSerRgb || colourId == kSerBgr;
}

}  // namespace

std::array<std::uint8_t, kSerHeaderBytes> EncodeSerHeader(const SerHeader& header)
{
    // Zero-filled, though every byte is written below.
    std::array<std::uint8_t, kSerHeaderBytes> bytes{};
    CHeaderBytes out(bytes);
    out.Put(kFileId, kFileIdBytes);
    // This order fixes the offsets: after the 14 id bytes and six numbers, the frame count lands
    // at 38, kSerFrameCountOffset.
    for (std::int32_t value : {header.luId, header.colourId, header.littleEndian, header.width,
                               header.height, header.bitsPerPlane, header.frameCount})
        out.Put32(value);
    out.Put(header.observer.data(), header.observer.size());
    out.Put(header.instrument.data(), header.instrument.size());
    out.Put(header.telescope.data(), header.telescope.size());
    out.Put64(header.dateTime);
    out.Put64(header.dateTimeUtc);
    return bytes;
}

std::optional<SerHeader> DecodeSerHeader(std::span<const std::uint8_t> bytes, std::string* error)
{
    // Checked before any read, since the reader does not check bounds itself.
    if (bytes.size() < kSerHeaderBytes) {
        Fail(error, "the file is shorter than a SER header");
        return std::nullopt;
    }
    CHeaderReader in(bytes);
    char fileId[kFileIdBytes];
    in.Take(fileId, kFileIdBytes);
    if (std::memcmp(fileId, kFileId, kFileIdBytes) != 0) {
        Fail(error, "no SER file: its first bytes are not LUCAM-RECORDER");
        return std::nullopt;
    }
    SerHeader header;
    for (std::int32_t* value : {&header.luId, &header.colourId, &header.littleEndian, &header.width,
                                &header.height, &header.bitsPerPlane, &header.frameCount})
        *value = in.Take32();
    in.Take(header.observer.data(), header.observer.size());
    in.Take(header.instrument.data(), header.instrument.size());
    in.Take(header.telescope.data(), header.telescope.size());
    header.dateTime = in.Take64();
    header.dateTimeUtc = in.Take64();

    // The values are checked only once the whole header is read, so a bad one never stops the
    // reading part way through.
    if (!IsKnownColour(header.colourId)) {
        Fail(error, "the SER header names an unknown colour layout");
        return std::nullopt;
    }
    // A width of 0 or 70000 is refused.
    if (header.width < 1 || header.height < 1 || header.width > kLargestSide || header.height > kLargestSide) {
        Fail(error, "the SER header gives no usable picture size");
        return std::nullopt;
    }
    if (header.bitsPerPlane < 1 || header.bitsPerPlane > 16) {
        Fail(error, "the SER header gives a pixel depth other than 1 to 16 bits");
        return std::nullopt;
    }
    if (header.frameCount < 0) {
        Fail(error, "the SER header gives a negative frame count");
        return std::nullopt;
    }
    // 65536 x 65536 mono at 8 bits is 4 GiB and refused; 16384 x 16384 mono at 8 bits, 256 MiB,
    // passes.
    if (SerFrameBytes(header) > kSerLargestFrameBytes) {
        Fail(error, "the SER header declares frames larger than 1 GiB");
        return std::nullopt;
    }
    return header;
}

void SetSerText(std::array<char, 40>& field, const std::string& text)
{
    // Spaces first, then up to 40 bytes: longer text is cut off with no terminator, and a
    // 14-character name leaves 26 spaces.
    field.fill(' ');
    std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
}

bool IsSerBayer(std::int32_t colourId)
{
    // The four Bayer layouts are the consecutive ids 8 to 11.
    return colourId >= kSerBayerRggb && colourId <= kSerBayerBggr;
}

int SerPlanes(std::int32_t colourId)
{
    // Any id other than RGB or BGR, unknown ones included, counts as one plane.
    return colourId == kSerRgb || colourId == kSerBgr ? 3 : 1;
}

std::size_t SerFrameBytes(const SerHeader& header)
{
    // Depths over 8 bits take two bytes: 640 x 480 BGR at 8 bits is 921,600 bytes, and mono at 12
    // bits is 614,400.
    const std::size_t bytesPerPlane = header.bitsPerPlane > 8 ? 2 : 1;
    return static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height) *
           static_cast<std::size_t>(SerPlanes(header.colourId)) * bytesPerPlane;
}

std::int64_t SerTicksFromUnixMicroseconds(std::int64_t microseconds)
{
    // Ten 100-nanosecond ticks per microsecond: Unix time 0 is kUnixEpochTicks, and one second
    // later adds 10,000,000.
    return kUnixEpochTicks + microseconds * 10;
}
