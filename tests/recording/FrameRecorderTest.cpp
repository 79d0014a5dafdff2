// The recorder between the frame path and the disk: every frame reaches the file with
// its capture time; a writer that falls behind or a disk that fills drops frames and
// counts them, and the file keeps every frame that reached it. Pushing a frame never
// waits for the disk: the longest push is printed as a figure.
#include "recording/FrameRecorder.h"
#include "recording/SerReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::size_t kFrameBytes = kWidth * kHeight * 3;
constexpr std::int64_t kStart = 638'000'000'000'000'000;

std::vector<std::uint8_t> Frame(int n)
{
    std::vector<std::uint8_t> frame(kFrameBytes);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(n + i / (kWidth * 3));
    return frame;
}

// The frame as the file stores it: rows top-down.
std::vector<std::uint8_t> StoredFrame(int n)
{
    const std::vector<std::uint8_t> given = Frame(n);
    std::vector<std::uint8_t> stored(kFrameBytes);
    const std::size_t row = kWidth * 3;
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(given.begin() + static_cast<std::ptrdiff_t>((kHeight - 1 - y) * row), row,
                    stored.begin() + static_cast<std::ptrdiff_t>(y * row));
    return stored;
}

// Holds the writer's thread until opened: a disk that does not keep up.
class CGate {
public:
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class FrameRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                (std::string("recorder_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_path = (m_dir / "take.ser").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Pushes frames first to first + count - 1, 66 ms apart on the capture clock; answers
    // the longest push in microseconds.
    double PushFrames(CFrameRecorder& recorder, int first, int count)
    {
        double longest = 0.0;
        for (int n = first; n < first + count; ++n) {
            const std::vector<std::uint8_t> frame = Frame(n);
            const auto before = std::chrono::steady_clock::now();
            recorder.Push(frame.data(), frame.size(), static_cast<std::uint32_t>(5000 + 66 * n));
            const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - before;
            longest = std::max(longest, took.count());
        }
        return longest;
    }

    void ExpectFramesInFile(const std::vector<int>& frames, bool finished)
    {
        CSerReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(m_path, &error)) << error;
        EXPECT_EQ(reader.Header().colourId, kSerBgr);
        EXPECT_EQ(reader.Header().width, kWidth);
        EXPECT_EQ(reader.Header().height, kHeight);
        ASSERT_EQ(reader.FrameCount(), frames.size());
        EXPECT_EQ(reader.HasTimestamps(), finished && !frames.empty());
        EXPECT_FALSE(reader.CountRepaired());
        std::vector<std::uint8_t> frame(kFrameBytes);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            ASSERT_TRUE(reader.ReadFrame(i, frame, &error)) << error;
            EXPECT_EQ(frame, StoredFrame(frames[i])) << "frame " << i;
            if (finished) {
                EXPECT_EQ(reader.Timestamp(i), kStart + frames[i] * 66 * 10'000) << "frame " << i;
            }
        }
    }

    fs::path m_dir;
    std::string m_path;
};

}  // namespace

TEST_F(FrameRecorderTest, EveryFrameReachesTheFileWithItsCaptureTime)
{
    CFrameRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Start(m_path, kWidth, kHeight, kStart, &error)) << error;
    ASSERT_TRUE(recorder.Recording());
    const double longest = PushFrames(recorder, 0, 20);
    const RecordingFigures figures = recorder.Stop();
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(figures.written, 20u);
    EXPECT_EQ(figures.dropped, 0u);
    EXPECT_TRUE(figures.error.empty()) << figures.error;
    ExpectFramesInFile({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, true);
    std::printf("[ figure ] longest push of a 320x240 frame: %.0f us\n", longest);
}

TEST_F(FrameRecorderTest, AWriterThatFallsBehindDropsAndCountsWithoutHoldingThePush)
{
    constexpr std::size_t kSlots = 4;
    CFrameRecorder recorder(kSlots);
    CGate gate;
    recorder.SetBeforeWrite([&gate] { gate.Wait(); });
    ASSERT_TRUE(recorder.Start(m_path, kWidth, kHeight, kStart, nullptr));
    // The writer holds one slot while it waits; the other frames queue until the slots are
    // full, and the rest are dropped.
    const double longest = PushFrames(recorder, 0, 30);
    gate.Open();
    PushFrames(recorder, 30, 0);
    const RecordingFigures figures = recorder.Stop();
    EXPECT_EQ(figures.written, kSlots);
    EXPECT_EQ(figures.dropped, 30 - kSlots);
    ExpectFramesInFile({0, 1, 2, 3}, true);
    std::printf("[ figure ] longest push with the writer stalled: %.0f us\n", longest);
}

TEST_F(FrameRecorderTest, FramesOfAnotherSizeAreDroppedAndCounted)
{
    CFrameRecorder recorder;
    ASSERT_TRUE(recorder.Start(m_path, kWidth, kHeight, kStart, nullptr));
    const std::vector<std::uint8_t> small(160 * 120 * 3);
    recorder.Push(small.data(), small.size(), 0);
    PushFrames(recorder, 1, 1);
    const RecordingFigures figures = recorder.Stop();
    EXPECT_EQ(figures.written, 1u);
    EXPECT_EQ(figures.dropped, 1u);
}

TEST_F(FrameRecorderTest, AFileThatCannotBeMadeSaysWhyAndRecordsNothing)
{
    CFrameRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.Start((m_dir / "no" / "such" / "take.ser").string(), kWidth, kHeight, kStart, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(recorder.Recording());
    PushFrames(recorder, 0, 1);
    EXPECT_EQ(recorder.Stop().written, 0u);
}

#ifndef _WIN32
// The disk fills after ten and a half frames (a file size limit stands in for it): the
// recording goes on taking frames without waiting, counts the rest as dropped, says why,
// and leaves a valid file of the ten whole frames.
TEST_F(FrameRecorderTest, ADiskThatFillsKeepsTheWholeFramesAndCountsTheRest)
{
    CFrameRecorder recorder;
    ASSERT_TRUE(recorder.Start(m_path, kWidth, kHeight, kStart, nullptr));

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = kSerHeaderBytes + 10 * kFrameBytes + kFrameBytes / 2;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const double longest = PushFrames(recorder, 0, 40);
    const RecordingFigures figures = recorder.Stop();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(figures.written, 10u);
    EXPECT_EQ(figures.dropped, 30u);
    EXPECT_FALSE(figures.error.empty());
    EXPECT_EQ(fs::file_size(m_path), kSerHeaderBytes + 10 * kFrameBytes);
    ExpectFramesInFile({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false);
    std::printf("[ figure ] longest push while the disk filled: %.0f us (%s)\n", longest, figures.error.c_str());
}
#endif
