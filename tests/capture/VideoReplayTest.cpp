// A video made here, frame by frame, encoded by GStreamer's own tools (MJPEG in AVI, and
// H.264 in MP4 where the encoder is installed), replayed through QMediaPlayer and
// QVideoSink into the camera's conversion, as a webcam's frames come: every frame but at
// most two arrives, the colours hold within the codecs' loss, and the tracker follows the
// limb as it moves.
#include "platform/capture/ReplayDrivers.h"
#include "tests/tracking/TrackingFixture.h"
#include "tracking/FrameHandler.h"
#include "tracking/TrackingStore.h"

#include <QDir>
#include <QImage>
#include <QMediaPlayer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFrames = 45;  // three seconds at 15 frames a second
// The Sun moves right by this much each frame: 6.6 px in all, within what the tracker
// holds from one pair of reference patches.
constexpr double kStepPx = 0.15;
constexpr double kRadius = 90.0;
constexpr int kCodeBits = 6;
// How far a flat patch's mean may lie from the colour drawn, per channel: what 4:2:0
// chroma and the encoders' quantising cost at their default quality.
constexpr int kColourTolerance = 16;

struct Colour {
    int red, green, blue;
};
constexpr Colour kSun{240, 190, 80};
struct ColourPatch {
    const char* name;
    int x, y;  // top-left corner, 40 x 40, counted from the top
    Colour colour;
};
constexpr ColourPatch kPatches[] = {
    {"red", 0, 0, {255, 0, 0}}, {"green", 280, 0, {0, 255, 0}}, {"blue", 280, 200, {0, 0, 255}}};

// Frame n: a disc with a soft edge moving right, three colour patches, and the frame's
// number in white and black 8 x 8 blocks along the bottom left.
QImage RenderFrame(int n)
{
    QImage image(320, 240, QImage::Format_RGB888);
    image.fill(Qt::black);
    const double cx = 160.0 + kStepPx * n;
    const double cy = 120.0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double cover = std::clamp(kRadius - d + 0.5, 0.0, 1.0);
            if (cover > 0.0)
                image.setPixel(x, y, qRgb(int(kSun.red * cover), int(kSun.green * cover), int(kSun.blue * cover)));
        }
    }
    for (const ColourPatch& patch : kPatches) {
        for (int y = patch.y; y < patch.y + 40; ++y)
            for (int x = patch.x; x < patch.x + 40; ++x)
                image.setPixel(x, y, qRgb(patch.colour.red, patch.colour.green, patch.colour.blue));
    }
    for (int bit = 0; bit < kCodeBits; ++bit) {
        const QRgb value = (n >> bit) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int y = 224; y < 232; ++y)
            for (int x = 8 * bit; x < 8 * bit + 8; ++x)
                image.setPixel(x, y, value);
    }
    return image;
}

// Mean blue, green, red over a block of the view's frame (top-down coordinates).
std::array<double, 3> Mean(const std::vector<BYTE>& frame, int left, int top, int size)
{
    std::array<double, 3> sum{};
    for (int y = top; y < top + size; ++y) {
        const BYTE* row = frame.data() + static_cast<std::size_t>(239 - y) * 960;
        for (int x = left; x < left + size; ++x)
            for (int p = 0; p < 3; ++p)
                sum[p] += row[3 * x + p];
    }
    for (double& s : sum)
        s /= size * size;
    return sum;
}

int FrameNumber(const std::vector<BYTE>& frame)
{
    int n = 0;
    for (int bit = 0; bit < kCodeBits; ++bit) {
        const std::array<double, 3> block = Mean(frame, 8 * bit + 2, 226, 4);
        if (block[1] > 128)
            n |= 1 << bit;
    }
    return n;
}

bool HasGstElement(const char* element)
{
    return QProcess::execute(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("--exists"), QString::fromLatin1(element)}) == 0;
}

class VideoReplayTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
            GTEST_SKIP() << "gst-launch-1.0 is not installed (scripts/deps-dev installs gstreamer1.0-tools)";
        ASSERT_TRUE(m_dir.isValid());
        for (int n = 0; n < kFrames; ++n)
            ASSERT_TRUE(RenderFrame(n).save(m_dir.filePath(QStringLiteral("f%1.png").arg(n, 3, 10, QLatin1Char('0')))));
    }

    // Encodes the frames at 15 frames a second through the given encoder and muxer.
    QString Encode(const QString& name, const QStringList& encoder)
    {
        const QString out = m_dir.filePath(name);
        QStringList pipeline{QStringLiteral("-q"), QStringLiteral("multifilesrc"),
                             QStringLiteral("location=") + m_dir.filePath(QStringLiteral("f%03d.png")),
                             QStringLiteral("index=0"), QStringLiteral("stop-index=%1").arg(kFrames - 1),
                             QStringLiteral("caps=image/png,framerate=15/1"), QStringLiteral("!"),
                             QStringLiteral("pngdec"), QStringLiteral("!"), QStringLiteral("videoconvert"),
                             QStringLiteral("!")};
        pipeline << encoder << QStringLiteral("!") << QStringLiteral("filesink")
                 << QStringLiteral("location=") + out;
        QProcess gst;
        gst.start(QStringLiteral("gst-launch-1.0"), pipeline);
        EXPECT_TRUE(gst.waitForFinished(60000));
        EXPECT_EQ(gst.exitCode(), 0) << gst.readAllStandardError().toStdString();
        return out;
    }

    // Plays the file to its end; answers every frame the driver delivered.
    std::vector<std::vector<BYTE>> Play(const QString& path)
    {
        CVideoReplayDriver driver(path, false);
        std::vector<std::vector<BYTE>> frames;
        driver.Start([&frames](const BYTE* data, std::size_t size) { frames.emplace_back(data, data + size); });
        const bool ended = QTest::qWaitFor(
            [&] {
                const QMediaPlayer* player = driver.Player();
                return player->mediaStatus() == QMediaPlayer::EndOfMedia || player->error() != QMediaPlayer::NoError;
            },
            60000);
        EXPECT_TRUE(ended) << "the player did not reach the end";
        EXPECT_EQ(driver.Player()->error(), QMediaPlayer::NoError) << driver.Player()->errorString().toStdString();
        driver.Stop();
        return frames;
    }

    QTemporaryDir m_dir;
};

// MJPEG at quality 90; H.264 at a fixed quantiser of 12. At x264's default quality
// (CRF 23) the featureless test disc's limb is smoothed so much on some frames that the
// tracker reads no motion once the limb has moved about 4 px: a camera stream worth
// tracking on is not compressed that hard.
std::vector<QString> EncoderFor(const char* container)
{
    if (std::string(container) == "avi")
        return {QStringLiteral("jpegenc"), QStringLiteral("quality=90"), QStringLiteral("!"), QStringLiteral("avimux")};
    return {QStringLiteral("x264enc"), QStringLiteral("pass=quant"), QStringLiteral("quantizer=12"), QStringLiteral("!"), QStringLiteral("mp4mux")};
}

}  // namespace

TEST_P(VideoReplayTest, EncodedVideoReplaysThroughTheCameraPath)
{
    const std::string container = GetParam();
    if (container == "mp4" && !HasGstElement("x264enc"))
        GTEST_SKIP() << "no H.264 encoder (x264enc, gstreamer1.0-plugins-ugly) to make the MP4 with";
    const std::vector<QString> encoder = EncoderFor(GetParam());
    const QString path = Encode(QStringLiteral("sun.") + QString::fromStdString(container),
                                QStringList(encoder.begin(), encoder.end()));
    const std::vector<std::vector<BYTE>> frames = Play(path);
    std::printf("[ figure ] %s: %zu of %d frames delivered\n", container.c_str(), frames.size(), kFrames);
    EXPECT_LE(std::abs(static_cast<int>(frames.size()) - kFrames), 2);
    ASSERT_GE(frames.size(), 10u);

    double worst = 0.0;
    for (const std::vector<BYTE>& frame : frames) {
        ASSERT_EQ(frame.size(), 320u * 240u * 3u);
        for (const ColourPatch& patch : kPatches) {
            const std::array<double, 3> mean = Mean(frame, patch.x + 10, patch.y + 10, 20);
            const std::array<int, 3> drawn{patch.colour.blue, patch.colour.green, patch.colour.red};
            for (int p = 0; p < 3; ++p)
                worst = std::max(worst, std::abs(mean[p] - drawn[p]));
        }
        const std::array<double, 3> sun = Mean(frame, 150, 110, 20);
        const std::array<int, 3> drawn{kSun.blue, kSun.green, kSun.red};
        for (int p = 0; p < 3; ++p)
            worst = std::max(worst, std::abs(sun[p] - drawn[p]));
    }
    std::printf("[ figure ] %s: largest colour error of a flat patch %.1f levels\n", container.c_str(), worst);
    EXPECT_LE(worst, kColourTolerance);

    // The tracker, as the view runs it: the left limb and the bottom limb clicked on the
    // first two frames, then every frame tracked.
    ResetTrackingStore();
    ResetTrackerState(g_trackerState);
    MessageBoxRecorder boxes;
    CFakeTrackingPanel panel;
    const Tracker tracker{g_trackingStore, g_trackerState, &panel};
    g_trackingStore.captureFormat.bmiHeader = MakeFrameFormat({320, 240, 24});
    g_trackingStore.trackingEnabled = 1;
    std::vector<std::vector<BYTE>> played = frames;
    const int referenceFrame = FrameNumber(played[0]);
    int tracked = 0;
    int largestMiss = 0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (i == 0)
            SelectLimbPoint(g_trackingStore, 70, 120);
        if (i == 1)
            SelectLimbPoint(g_trackingStore, 160, 210);
        VIDEOHDR header{};
        header.lpData = played[i].data();
        header.dwBufferLength = header.dwBytesUsed = static_cast<DWORD>(played[i].size());
        const int number = FrameNumber(played[i]);
        panel.texts.clear();
        ProcessFrame(tracker, &header);
        if (i < 2 || panel.texts.empty())
            continue;
        static const QRegularExpression readout(QStringLiteral("^RA방향(-?\\d+) DEC방향(-?\\d+)$"));
        const QRegularExpressionMatch match = readout.match(QString::fromStdString(panel.texts.back()));
        ASSERT_TRUE(match.hasMatch()) << panel.texts.back();
        const double moved = kStepPx * (number - referenceFrame);
        const int miss = static_cast<int>(std::lround(std::abs(std::abs(match.captured(1).toInt()) - moved)));
        largestMiss = std::max(largestMiss, miss);
        EXPECT_LE(std::abs(match.captured(2).toInt()), 1) << "frame " << number;
        ++tracked;
    }
    std::printf("[ figure ] %s: %d frames tracked, largest miss of the limb's motion %d px\n", container.c_str(),
                tracked, largestMiss);
    EXPECT_GE(tracked, static_cast<int>(played.size()) - 3);
    EXPECT_LE(largestMiss, 1);
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoReplayTest, ::testing::Values("avi", "mp4"));
