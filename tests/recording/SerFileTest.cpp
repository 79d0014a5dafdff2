// The SER file as written and read back: header fields, frames stored top-down whatever
// order they were given in, timestamps in the trailer; files cut short or with a count
// that does not fit read by their size; damaged headers refused with a reason.
#include "recording/SerFormat.h"
#include "recording/SerReader.h"
#include "recording/SerWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 4;
constexpr int kHeight = 3;
// Three bytes per pixel: a 4 by 3 frame is 36 bytes.
constexpr std::size_t kFrameBytes = kWidth * kHeight * 3;

// Only the colour layout and the picture size are set; the frame count and the other fields keep
// the SerHeader defaults.
SerHeader ColourHeader()
{
    SerHeader header;
    header.colourId = kSerBgr;
    header.width = kWidth;
    header.height = kHeight;
    return header;
}

// Frame n: every byte tells the frame, the row and the column.
std::vector<std::uint8_t> Frame(int n)
{
    std::vector<std::uint8_t> frame(kFrameBytes);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(n * 50 + i);
    return frame;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncates first, so the file becomes exactly the given bytes; the tests use this to leave cut or
// forged copies.
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SerFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random seed and the test name keep each test's directory apart; TearDown removes it.
        m_dir = fs::temp_directory_path() /
                ("ser_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_path = (m_dir / "take.ser").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Three frames with timestamps 1000, 2000, 3000 ticks, written top-down.
    void WriteThreeFrames()
    {
        // The writer is told to expect 3 frames; each Append passes false for rows given top-down,
        // with 1000 * (n + 1) as the timestamp.
        CSerWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(m_path, ColourHeader(), 3, &error)) << error;
        for (int n = 0; n < 3; ++n)
            ASSERT_TRUE(writer.Append(Frame(n).data(), false, 1000 * (n + 1)));
        ASSERT_TRUE(writer.Finish());
    }

    fs::path m_dir;
    std::string m_path;
};

}  // namespace

TEST(SerFormat, HeaderRoundTripsAndKeepsTheCountWhereRecordersRewriteIt)
{
    SerHeader header = ColourHeader();
    // With four distinct bytes, the count's byte order can be read from the encoded header: 0x04
    // comes first and 0x01 three bytes later, so it is little-endian.
    header.frameCount = 0x01020304;
    // Zero Unix microseconds must convert to 621355968000000000 ticks.
    header.dateTimeUtc = SerTicksFromUnixMicroseconds(0);
    SetSerText(header.instrument, "Veskora webcam");
    const auto bytes = EncodeSerHeader(header);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 14), "LUCAM-RECORDER");
    EXPECT_EQ(bytes[kSerFrameCountOffset], 0x04);
    EXPECT_EQ(bytes[kSerFrameCountOffset + 3], 0x01);
    // 1970-01-01 in the format's ticks.
    EXPECT_EQ(header.dateTimeUtc, 621355968000000000);

    std::string error;
    const std::optional<SerHeader> decoded = DecodeSerHeader(bytes, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->colourId, kSerBgr);
    EXPECT_EQ(decoded->width, kWidth);
    EXPECT_EQ(decoded->height, kHeight);
    EXPECT_EQ(decoded->frameCount, 0x01020304);
    EXPECT_EQ(decoded->dateTimeUtc, header.dateTimeUtc);
    // The 14-character instrument text comes back as written, and the byte after it is a space, so
    // the rest of the field is padded with spaces.
    EXPECT_EQ(std::string(decoded->instrument.data(), 14), "Veskora webcam");
    EXPECT_EQ(decoded->instrument[14], ' ');
    // 4 * 3 * 3 = 36 bytes per frame.
    EXPECT_EQ(SerFrameBytes(*decoded), kFrameBytes);
}

TEST(SerFormat, DamagedHeadersAreRefusedWithAReason)
{
    // Each case either drops the header's last byte or overwrites one byte of a valid header, and
    // the error must contain the case's reason text.
    struct Case {
        const char* name;
        std::size_t offset;  // the byte changed, or kSerHeaderBytes for a cut header
        std::uint8_t value;
        const char* reason;
    };
    // In the cases named negative, 0x80 sets the top bit of the last byte of a little-endian
    // field.
    const Case cases[] = {
        {"cut", kSerHeaderBytes, 0, "shorter than a SER header"},
        {"file id", 0, 'X', "LUCAM-RECORDER"},
        {"colour", 18, 7, "unknown colour layout"},
        {"width 0", 26, 0, "picture size"},
        {"negative height", 33, 0x80, "picture size"},
        {"depth 17", 34, 17, "pixel depth"},
        {"negative count", 41, 0x80, "negative frame count"},
    };
    for (const Case& c : cases) {
        SerHeader header = ColourHeader();
        auto bytes = EncodeSerHeader(header);
        std::span<const std::uint8_t> given(bytes);
        // The cut case passes one byte fewer than a header, leaving the encoded bytes themselves
        // unchanged.
        if (c.offset == kSerHeaderBytes)
            given = given.first(kSerHeaderBytes - 1);
        else
            bytes[c.offset] = c.value;
        std::string error;
        EXPECT_FALSE(DecodeSerHeader(given, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    SerHeader huge = ColourHeader();
    // 60000 * 60000 * 3 bytes is about 10.8e9, which is above the 1 GiB that the decoder allows
    // for a frame.
    huge.width = huge.height = 60000;
    std::string error;
    EXPECT_FALSE(DecodeSerHeader(EncodeSerHeader(huge), &error));
    EXPECT_NE(error.find("1 GiB"), std::string::npos) << error;
}

TEST(SerFormat, LayoutTrustsTheCountOnlyWhereTheFileFitsIt)
{
    SerHeader header = ColourHeader();
    struct Case {
        const char* name;
        int declared;
        std::uint64_t bytesAfterHeader;
        std::uint64_t frames;
        bool trailer;
    };
    // In these cases, the declared count and a trailer are accepted only when the bytes after the
    // header are exactly that many frames plus eight bytes per frame. Otherwise the count is the
    // number of whole frames the bytes hold: 2 * 36 + 1 bytes gives 2 frames whatever was
    // declared, and 3 * 36 + 7 gives 3 frames with no trailer.
    const Case cases[] = {
        {"finished", 3, 3 * kFrameBytes + 3 * 8, 3, true},
        {"no trailer", 3, 3 * kFrameBytes, 3, false},
        {"count never written", 0, 3 * kFrameBytes + 5, 3, false},
        {"count behind the frames", 2, 5 * kFrameBytes, 5, false},
        {"count past the end", 9, 2 * kFrameBytes + 1, 2, false},
        {"other program's odd trailer", 3, 3 * kFrameBytes + 7, 3, false},
        {"header only", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        header.frameCount = c.declared;
        // The layout is worked out from the header and the total file size alone, with no file
        // involved.
        const SerLayout layout = SerLayoutFor(header, kSerHeaderBytes + c.bytesAfterHeader);
        EXPECT_EQ(layout.frames, c.frames) << c.name;
        EXPECT_EQ(layout.hasTrailer, c.trailer) << c.name;
    }
}

TEST_F(SerFileTest, FramesAndTimestampsReadBackAsWritten)
{
    WriteThreeFrames();
    // The file is the header, then 3 * 36 frame bytes, then three eight-byte timestamps.
    EXPECT_EQ(fs::file_size(m_path), kSerHeaderBytes + 3 * kFrameBytes + 3 * 8);
    CSerReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(m_path, &error)) << error;
    EXPECT_EQ(reader.Header().frameCount, 3);
    EXPECT_EQ(reader.FrameCount(), 3u);
    EXPECT_FALSE(reader.CountRepaired());
    ASSERT_TRUE(reader.HasTimestamps());
    std::vector<std::uint8_t> frame(reader.FrameBytes());
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(reader.Timestamp(n), 1000 * (n + 1));
        ASSERT_TRUE(reader.ReadFrame(n, frame, &error)) << error;
        EXPECT_EQ(frame, Frame(n)) << n;
    }
    // Index 3 is one past the last frame, and the error names it.
    EXPECT_FALSE(reader.ReadFrame(3, frame, &error));
    EXPECT_NE(error.find("no frame 3"), std::string::npos);
    // A buffer one byte short of a frame is refused.
    std::vector<std::uint8_t> shortBuffer(kFrameBytes - 1);
    EXPECT_FALSE(reader.ReadFrame(0, shortBuffer, &error));
}

TEST_F(SerFileTest, BottomUpFramesAreStoredTopDown)
{
    CSerWriter writer;
    ASSERT_TRUE(writer.Open(m_path, ColourHeader(), 1, nullptr));
    const std::vector<std::uint8_t> bottomUp = Frame(1);
    ASSERT_TRUE(writer.Append(bottomUp.data(), true, 0));
    ASSERT_TRUE(writer.Finish());

    const std::vector<std::uint8_t> bytes = ReadBytes(m_path);
    // The stored row y must equal given row kHeight - 1 - y; stored row 0, for example, is the
    // given row at byte offset 2 * 12 = 24.
    const std::size_t row = kWidth * 3;
    for (int y = 0; y < kHeight; ++y) {
        const auto stored = bytes.begin() + static_cast<std::ptrdiff_t>(kSerHeaderBytes + y * row);
        const auto given = bottomUp.begin() + static_cast<std::ptrdiff_t>((kHeight - 1 - y) * row);
        EXPECT_TRUE(std::equal(given, given + static_cast<std::ptrdiff_t>(row), stored)) << "row " << y;
    }
}

TEST_F(SerFileTest, AFileCutAnywhereReadsItsWholeFrames)
{
    WriteThreeFrames();
    const std::vector<std::uint8_t> whole = ReadBytes(m_path);
    // The cuts are: the header alone, one byte short of the first frame, two frames and 5 bytes,
    // and three frames plus one timestamp.
    for (std::size_t cut : {kSerHeaderBytes, kSerHeaderBytes + kFrameBytes - 1, kSerHeaderBytes + 2 * kFrameBytes + 5,
                            kSerHeaderBytes + 3 * kFrameBytes + 8}) {
        std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        WriteBytes(m_path, bytes);
        CSerReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(m_path, &error)) << error;
        // Whole frames after the header, capped at the 3 declared: (2 * 36 + 5) / 36 = 2, and (3 *
        // 36 + 8) / 36 = 3.
        const std::uint64_t expected = std::min<std::uint64_t>(3, (cut - kSerHeaderBytes) / kFrameBytes);
        EXPECT_EQ(reader.FrameCount(), expected) << cut;
        // The count counts as repaired only when fewer than the declared 3 frames can be read; a
        // file with three frames and a partial trailer keeps its count but has no timestamps.
        EXPECT_EQ(reader.CountRepaired(), expected != 3) << cut;
        EXPECT_FALSE(reader.HasTimestamps()) << cut;
        std::vector<std::uint8_t> frame(kFrameBytes);
        for (std::uint64_t n = 0; n < expected; ++n) {
            ASSERT_TRUE(reader.ReadFrame(n, frame, &error)) << error;
            EXPECT_EQ(frame, Frame(static_cast<int>(n)));
        }
    }
}

TEST_F(SerFileTest, CountIsTrueOnDiskAfterEachSync)
{
    CSerWriter writer;
    ASSERT_TRUE(writer.Open(m_path, ColourHeader(), 2, nullptr));
    ASSERT_TRUE(writer.Append(Frame(0).data(), false, 1));
    // SyncCount writes the current count into the header without adding a trailer, so the file is
    // exactly the header and one frame.
    ASSERT_TRUE(writer.SyncCount());
    // What a program killed now would leave: the header and one frame.
    std::vector<std::uint8_t> bytes = ReadBytes(m_path);
    // Finish afterwards raises the count byte to 2.
    ASSERT_EQ(bytes.size(), kSerHeaderBytes + kFrameBytes);
    EXPECT_EQ(bytes[kSerFrameCountOffset], 1);
    ASSERT_TRUE(writer.Append(Frame(1).data(), false, 2));
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(ReadBytes(m_path)[kSerFrameCountOffset], 2);
}

TEST_F(SerFileTest, UnopenableFilesSayWhy)
{
    CSerWriter writer;
    std::string error;
    // A missing parent directory makes the writer fail with some message.
    EXPECT_FALSE(writer.Open((m_dir / "missing" / "x.ser").string(), ColourHeader(), 1, &error));
    EXPECT_FALSE(error.empty());
    CSerReader reader;
    // A missing file makes the reader's error contain "cannot open".
    EXPECT_FALSE(reader.Open((m_dir / "missing.ser").string(), &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    // A 300-byte file of 'A' is long enough to be read as a header, so it is refused on its file
    // id instead.
    WriteBytes(m_path, std::vector<std::uint8_t>(300, 'A'));
    EXPECT_FALSE(reader.Open(m_path, &error));
    EXPECT_NE(error.find("LUCAM-RECORDER"), std::string::npos);
}

// A recording or a replay named at something other than a regular file is refused at
// once with what it is: a FIFO without its other end would otherwise hold the open for
// good (and this test with it), a device would take or give bytes without end.
TEST(SerFile, OnlyRegularFilesAreOpenedAndNothingWaits)
{
    // The process id keeps concurrent runs from sharing the FIFO's directory.
    const fs::path dir = fs::temp_directory_path() / ("ser-kinds-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path fifo = dir / "take.ser";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* kind;
    };
    const Case cases[] = {
        {fifo.string(), "a FIFO"},
        {dir.string(), "a directory"},
        {"/dev/null", "a character device"},
    };
    for (const Case& c : cases) {
        CSerWriter writer;
        std::string error;
        EXPECT_FALSE(writer.Open(c.path, ColourHeader(), 1, &error)) << c.path;
        // The writer's message names only the kind, while the reader's message puts the path in
        // front of it.
        EXPECT_EQ(error, std::string(c.kind) + ", not a regular file") << c.path;
        CSerReader reader;
        error.clear();
        EXPECT_FALSE(reader.Open(c.path, &error)) << c.path;
        EXPECT_EQ(error, c.path + " is " + c.kind + ", not a regular file") << c.path;
    }
    // The FIFO is still a FIFO afterwards, so no open replaced it with a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::remove_all(dir);
}
