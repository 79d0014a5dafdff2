// Replayed SER files as capture driver frames: our own recordings byte for byte; other
// programs' mono, colour and Bayer files of other sizes fitted to the view as a camera's
// picture is; files that cannot play refused with the reason; frames paced by the file's
// times, in order, and again from the start with the loop on.
#include "platform/capture/ReplayDrivers.h"
#include "platform/capture/ReplayEndWatch.h"
#include "platform/capture/SerFrameSource.h"
#include "recording/SerWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <sys/stat.h>

namespace {

const BITMAPINFOHEADER kViewFormat = MakeFrameFormat({320, 240, 24});

struct TestFile {
    std::int32_t colourId = kSerBgr;
    int width = 320;
    int height = 240;
    int bits = 8;
};

// Writes frames made by pixel(frame, x, y, plane) top-down, with the given timestamps in
// milliseconds (none: a file cut before its trailer).
std::string WriteSer(const QTemporaryDir& dir, const TestFile& file, int frames,
                     const std::function<std::uint8_t(int, int, int, int)>& pixel,
                     const std::vector<int>& timesMs = {})
{
    SerHeader header;
    header.colourId = file.colourId;
    header.width = file.width;
    header.height = file.height;
    header.bitsPerPlane = file.bits;
    const std::string path = dir.filePath(QStringLiteral("take.ser")).toStdString();
    CSerWriter writer;
    EXPECT_TRUE(writer.Open(path, header, frames, nullptr));
    const int planes = SerPlanes(file.colourId);
    std::vector<std::uint8_t> frame(SerFrameBytes(header));
    for (int n = 0; n < frames; ++n) {
        std::size_t at = 0;
        for (int y = 0; y < file.height; ++y)
            for (int x = 0; x < file.width; ++x)
                for (int p = 0; p < planes * (file.bits > 8 ? 2 : 1); ++p)
                    frame[at++] = pixel(n, x, y, p);
        EXPECT_TRUE(writer.Append(frame.data(), false, timesMs.empty() ? 0 : 10'000LL * timesMs[n]));
    }
    if (timesMs.empty())
        EXPECT_TRUE(writer.SyncCount());
    else
        EXPECT_TRUE(writer.Finish());
    return path;
}

// A file of frames frames of the header's size, all black: sparse, so that frames of any
// size take no room on the disk.
QString WriteSparseSer(const QTemporaryDir& dir, SerHeader header, int frames)
{
    header.frameCount = frames;
    const QString path = dir.filePath(QStringLiteral("sparse.ser"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const auto bytes = EncodeSerHeader(header);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    EXPECT_TRUE(file.resize(static_cast<qint64>(kSerHeaderBytes + frames * SerFrameBytes(header))));
    return path;
}

// The view's pixel at (x, y) counted from the top: blue, green, red.
std::array<int, 3> ViewPixel(const std::vector<BYTE>& frame, int x, int y)
{
    const std::size_t at = static_cast<std::size_t>(239 - y) * 960 + static_cast<std::size_t>(x) * 3;
    return {frame[at], frame[at + 1], frame[at + 2]};
}

}  // namespace

TEST(SerReplay, OurRecordingComesBackByteForByte)
{
    QTemporaryDir dir;
    const auto pixel = [](int n, int x, int y, int p) { return static_cast<std::uint8_t>(n * 7 + x + 3 * y + p); };
    const std::string path = WriteSer(dir, {}, 3, pixel, {0, 66, 132});
    CSerFrameSource source;
    std::string error;
    ASSERT_TRUE(source.Open(path, &error)) << error;
    ASSERT_EQ(source.FrameCount(), 3u);
    std::vector<BYTE> frame(FrameBytes(kViewFormat));
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(source.ReadFrame(n, kViewFormat, frame, &error)) << error;
        EXPECT_DOUBLE_EQ(source.TimeOf(n), 66.0 * n);
        for (int y : {0, 119, 239}) {
            for (int x : {0, 200, 319}) {
                const std::array<int, 3> expected{pixel(n, x, y, 0), pixel(n, x, y, 1), pixel(n, x, y, 2)};
                EXPECT_EQ(ViewPixel(frame, x, y), expected) << n << " " << x << "," << y;
            }
        }
    }
}

TEST(SerReplay, OtherProgramsFilesAreFittedToTheView)
{
    struct Case {
        const char* name;
        TestFile file;
        std::function<std::uint8_t(int, int, int, int)> pixel;
        std::array<int, 3> left;   // blue, green, red at (40, 120) of the view
        std::array<int, 3> right;  // at (280, 120)
    };
    const Case cases[] = {
        {"mono 640 x 480", {kSerMono, 640, 480}, [](int, int x, int, int) { return x < 320 ? 30 : 200; },
         {30, 30, 30}, {200, 200, 200}},
        // More than twice the view each way: sampled down before it is fitted.
        {"mono 2000 x 1500", {kSerMono, 2000, 1500}, [](int, int x, int, int) { return x < 1000 ? 30 : 200; },
         {30, 30, 30}, {200, 200, 200}},
        {"RGB 100 x 80", {kSerRgb, 100, 80},
         [](int, int x, int, int p) { return (x < 50) == (p == 0) ? 255 : 0; }, {0, 0, 255}, {255, 255, 0}},
        {"BGR 32 x 24", {kSerBgr, 32, 24}, [](int, int, int, int p) { return p == 1 ? 180 : 10; },
         {10, 180, 10}, {10, 180, 10}},
        {"Bayer RGGB 64 x 48", {kSerBayerRggb, 64, 48},
         [](int, int x, int y, int) { return x % 2 == 0 && y % 2 == 0 ? 250 : (x + y) % 2 == 1 ? 100 : 20; },
         {20, 100, 250}, {20, 100, 250}},
        {"Bayer BGGR 64 x 48", {kSerBayerBggr, 64, 48},
         [](int, int x, int y, int) { return x % 2 == 0 && y % 2 == 0 ? 250 : (x + y) % 2 == 1 ? 100 : 20; },
         {250, 100, 20}, {250, 100, 20}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const std::string path = WriteSer(dir, c.file, 1, c.pixel);
        CSerFrameSource source;
        std::string error;
        ASSERT_TRUE(source.Open(path, &error)) << c.name << ": " << error;
        EXPECT_LT(source.TimeOf(0), 0.0) << c.name << ": no timestamps";
        std::vector<BYTE> frame(FrameBytes(kViewFormat));
        ASSERT_TRUE(source.ReadFrame(0, kViewFormat, frame, &error)) << c.name << ": " << error;
        const std::array<int, 3> left = ViewPixel(frame, 40, 120);
        const std::array<int, 3> right = ViewPixel(frame, 280, 120);
        for (int p = 0; p < 3; ++p) {
            EXPECT_NEAR(left[p], c.left[p], 2) << c.name << " left plane " << p;
            EXPECT_NEAR(right[p], c.right[p], 2) << c.name << " right plane " << p;
        }
    }
}

TEST(SerReplay, FilesThatCannotPlaySayWhy)
{
    QTemporaryDir dir;
    std::string error;
    EXPECT_EQ(OpenReplayDriver(dir.filePath(QStringLiteral("none.ser")), false, &error), nullptr);
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;

    const std::string deep = WriteSer(dir, {kSerMono, 8, 8, 16}, 1, [](int, int, int, int) { return 1; });
    EXPECT_EQ(OpenReplayDriver(QString::fromStdString(deep), false, &error), nullptr);
    EXPECT_NE(error.find("only 8-bit"), std::string::npos) << error;

    const std::string empty = WriteSer(dir, {kSerMono, 8, 8}, 0, [](int, int, int, int) { return 1; });
    EXPECT_EQ(OpenReplayDriver(QString::fromStdString(empty), false, &error), nullptr);
    EXPECT_NE(error.find("holds no frame"), std::string::npos) << error;

    // One mono frame of 32768 x 32768: a sparse gigabyte, larger than replay takes.
    SerHeader giant;
    giant.width = giant.height = 32768;
    const QString giantPath = WriteSparseSer(dir, giant, 1);
    EXPECT_EQ(OpenReplayDriver(giantPath, false, &error), nullptr);
    EXPECT_NE(error.find("32768 x 32768, 1024 MiB each) are larger than replay takes"), std::string::npos) << error;

    const QString fifo = dir.filePath(QStringLiteral("fifo.ser"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(OpenReplayDriver(fifo, false, &error), nullptr);
    EXPECT_NE(error.find("is a FIFO, not a regular file"), std::string::npos) << error;
}

// Frames of the largest size replay takes (8192 x 8192 in colour, 192 MiB each) are read
// and fitted off the UI thread: a 10 ms ping keeps running while they are made. The
// longest the ping waited is printed as a figure; the test asks only that it ran
// between the frames.
TEST(SerReplay, LargestFramesAreMadeWhileTheEventLoopRuns)
{
    QTemporaryDir dir;
    SerHeader header;
    header.colourId = kSerBgr;
    header.width = header.height = 8192;
    std::string error;
    std::unique_ptr<CCaptureDriver> driver = OpenReplayDriver(WriteSparseSer(dir, header, 2), true, &error);
    ASSERT_NE(driver, nullptr) << error;

    std::vector<int> pingsBeforeFrame;
    int pings = 0;
    qint64 longestPingGap = 0;
    QElapsedTimer sincePing;
    QTimer ping;
    QObject::connect(&ping, &QTimer::timeout, [&] {
        ++pings;
        if (sincePing.isValid())
            longestPingGap = std::max(longestPingGap, sincePing.elapsed());
        sincePing.start();
    });
    ping.start(10);
    driver->Start([&](const BYTE* data, std::size_t size) {
        EXPECT_EQ(size, FrameBytes(kViewFormat));
        EXPECT_EQ(data[0], 0) << "the file's frames are black";
        pingsBeforeFrame.push_back(pings);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pingsBeforeFrame.size() >= 4; }, 60000));
    driver->Stop();
    for (std::size_t i = 1; i < pingsBeforeFrame.size(); ++i)
        EXPECT_GT(pingsBeforeFrame[i], pingsBeforeFrame[i - 1]) << "no ping between frames " << i - 1 << " and " << i;
    std::printf("[ figure ] 4 frames of 8192 x 8192 replayed; the 10 ms ping waited %lld ms at the longest\n",
                static_cast<long long>(longestPingGap));
}

// Frames come in file order at the file's times, or 15 a second without them; with the
// loop on the file starts again. The times of delivery are printed as figures, not judged.
TEST(SerReplay, PacedByTheFilesTimesAndLoopedOnRequest)
{
    struct Case {
        const char* name;
        std::vector<int> timesMs;  // none: the file has no timestamps
        bool loop;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"timestamps", {0, 40, 120}, false, {0, 1, 2}},
        {"15 a second", {}, false, {0, 1, 2}},
        {"looped", {0, 40, 120}, true, {0, 1, 2, 0, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const std::string path =
            WriteSer(dir, {}, 3, [](int n, int, int, int) { return static_cast<std::uint8_t>(n); }, c.timesMs);
        std::string error;
        std::unique_ptr<CCaptureDriver> driver = OpenReplayDriver(QString::fromStdString(path), c.loop, &error);
        ASSERT_NE(driver, nullptr) << c.name << ": " << error;
        std::vector<int> frames;
        std::vector<qint64> times;
        QElapsedTimer clock;
        clock.start();
        driver->Start([&](const BYTE* data, std::size_t size) {
            ASSERT_EQ(size, FrameBytes(kViewFormat));
            frames.push_back(data[0]);
            times.push_back(clock.elapsed());
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() >= c.expected.size(); }, 5000)) << c.name;
        driver->Stop();
        frames.resize(c.expected.size());
        EXPECT_EQ(frames, c.expected) << c.name;
        EXPECT_EQ(static_cast<CSerReplayDriver*>(driver.get())->Ended(), !c.loop) << c.name;
        std::printf("[ figure ] %s: delivered at %lld, %lld, %lld ms\n", c.name, static_cast<long long>(times[0]),
                    static_cast<long long>(times[1]), static_cast<long long>(times[2]));
    }
}

// A file that plays to its end is told once, after its last frame; with the loop on,
// never, however often it starts again.
TEST(ReplayEndWatch, EndOfASerFileIsToldOnceAndNeverWhileLooping)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QString::fromStdString(
        WriteSer(dir, {}, 3, [](int, int, int, int) { return 9; }, {0, 20, 40}));
    for (const bool loop : {false, true}) {
        int ends = 0;
        int frames = 0;
        int framesAtEnd = -1;
        std::unique_ptr<CCaptureDriver> driver = WatchReplayEnd(OpenReplayDriver(path, loop, nullptr), [&] {
            ++ends;
            framesAtEnd = frames;
        });
        ASSERT_NE(driver, nullptr);
        driver->Start([&frames](const BYTE*, std::size_t) { ++frames; });
        if (loop) {
            ASSERT_TRUE(QTest::qWaitFor([&frames] { return frames >= 7; }, 5000));
            EXPECT_EQ(ends, 0);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&ends] { return ends > 0; }, 5000));
            QTest::qWait(200);
            EXPECT_EQ(ends, 1);
            EXPECT_EQ(framesAtEnd, 3);
        }
        driver->Stop();
    }
    EXPECT_EQ(WatchReplayEnd(nullptr, [] {}), nullptr);
}
