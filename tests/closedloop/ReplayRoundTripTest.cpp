// Record a closed-loop session from the panel, replay the file into a fresh panel with
// the same clicks: the tracker measures the same shifts and sends the same commands on
// every frame, so a session that lost the limb can be looked at again exactly as it was.
#include "app/GuideMonitor.h"
#include "app/VeskoraDlg.h"
#include "platform/capture/SerFrameSource.h"
#include "tests/closedloop/SteppedGuiding.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kRunSeconds = 12.0;

std::vector<GuideSample> TrackedSamples()
{
    std::vector<GuideSample> samples;
    std::uint64_t next = 0;
    g_pMainDlg->GuideMonitor()->Ring().ReadFrom(next, [&samples](const GuideSample& sample) {
        if (sample.mark == GuideMark::Frame)
            samples.push_back(sample);
    });
    return samples;
}

void ClickLimbsAndRun(CSteppedGuiding& guiding)
{
    guiding.ClickLimbsWhereTheDiscIs();
    ASSERT_TRUE(guiding.Tracking());
    guiding.Run(kRunSeconds);
}

}  // namespace

TEST(ReplayRoundTrip, AReplayedSessionGivesTheSameShiftsAndCommandsFrameByFrame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PanelOptions panel;
    panel.logFolder = dir.path();
    const QString path = dir.filePath(QStringLiteral("session.ser"));
    ObservatoryOptions options;
    options.mount.driftX = 0.8;  // a mount that needs corrections on both axes
    options.mount.driftY = -0.5;

    std::vector<GuideSample> live;
    std::size_t frameCount = 0;
    {
        CSteppedGuiding guiding(options, panel);
        std::string error;
        ASSERT_TRUE(guiding.Start(&error)) << error;
        ASSERT_TRUE(g_pMainDlg->StartRecording(path));
        ClickLimbsAndRun(guiding);
        g_pMainDlg->StopRecording();
        live = TrackedSamples();
        frameCount = live.size() + 1;  // and the frame the first limb was detected on
        const QString status = g_pMainDlg->StatusText();
        EXPECT_TRUE(status.contains(QStringLiteral("녹화를 마쳤습니다: ")))
            << status.toStdString();
        EXPECT_TRUE(status.contains(QStringLiteral("%1프레임, 버린 프레임 0").arg(frameCount)))
            << status.toStdString();
    }
    int corrections = 0;
    for (const GuideSample& sample : live)
        corrections += sample.command != MotionCommand::Stop;
    ASSERT_GT(corrections, 10) << "the drifting mount must have needed corrections";

    CSerFrameSource source;
    std::string error;
    ASSERT_TRUE(source.Open(QFile::encodeName(path).toStdString(), &error)) << error;
    ASSERT_EQ(source.FrameCount(), frameCount);
    ASSERT_TRUE(source.Reader().HasTimestamps());
    for (std::uint64_t n = 0; n < source.FrameCount(); ++n)
        EXPECT_NEAR(source.TimeOf(n), n * CSteppedGuiding::kFrameInterval * 1000.0, 1.0) << n;

    // The replay: the box answers, the mount drifts unseen, the picture is the file's.
    std::vector<GuideSample> replayed;
    {
        CSteppedGuiding guiding({}, panel);
        ASSERT_TRUE(guiding.Start(&error)) << error;
        const BITMAPINFOHEADER format = MakeFrameFormat({320, 240, 24});
        std::uint64_t next = 0;
        guiding.ReplaceFrames([&](std::uint8_t* data, std::size_t size) {
            ASSERT_TRUE(source.ReadFrame(next++, format, std::span<BYTE>(data, size), &error)) << error;
        });
        ClickLimbsAndRun(guiding);
        EXPECT_EQ(next, frameCount);
        replayed = TrackedSamples();
    }

    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(replayed[i].shiftW, live[i].shiftW) << "frame " << i;
        EXPECT_EQ(replayed[i].shiftH, live[i].shiftH) << "frame " << i;
        EXPECT_EQ(replayed[i].command, live[i].command) << "frame " << i;
        EXPECT_EQ(replayed[i].lost, live[i].lost) << "frame " << i;
    }
}
