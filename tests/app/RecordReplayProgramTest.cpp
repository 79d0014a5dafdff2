// The program itself, started as an operator would: --simulate --replay a SER file
// --replay-loop --record another. The replayed frames go through the capture window to
// the view and into the recording untouched. Closed normally, the recording has its
// frames' times (the largest gap between frames shown is printed as a figure); killed
// outright (SIGKILL), every frame that reached the disk still reads back.
#include "recording/SerReader.h"
#include "recording/SerWriter.h"
#include "tests/support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>


namespace {

constexpr int kSourceFrames = 30;
constexpr std::size_t kFrameBytes = 320 * 240 * 3;

// Source frame n, top-down as stored: a gradient whose every byte also tells n.
std::vector<std::uint8_t> SourceFrame(int n)
{
    std::vector<std::uint8_t> frame(kFrameBytes);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>((i / 960 + i % 960 / 3) / 4 + n * 5);
    frame[0] = static_cast<std::uint8_t>(n);
    return frame;
}

class RecordReplayProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_source = m_dir.filePath(QStringLiteral("source.ser"));
        m_recording = m_dir.filePath(QStringLiteral("recording.ser"));
        SerHeader header;
        header.colourId = kSerBgr;
        header.width = 320;
        header.height = 240;
        CSerWriter writer;
        ASSERT_TRUE(writer.Open(QFile::encodeName(m_source).toStdString(), header, kSourceFrames, nullptr));
        for (int n = 0; n < kSourceFrames; ++n)
            ASSERT_TRUE(writer.Append(SourceFrame(n).data(), false, 660'000LL * n));
        ASSERT_TRUE(writer.Finish());
    }

    void StartProgram()
    {
        m_program.Process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_TRUE(m_program.Start({QStringLiteral("--simulate"), QStringLiteral("--replay"), m_source,
                                     QStringLiteral("--replay-loop"), QStringLiteral("--record"), m_recording,
                                     QStringLiteral("--log-dir"), m_dir.path()}));
    }

    // Waits until the recording holds frames whole frames and its header has been
    // brought up to date at least once.
    void WaitForFrames(std::uint64_t frames)
    {
        const bool reached = QTest::qWaitFor(
            [&] {
                QFile file(m_recording);
                if (!file.open(QIODevice::ReadOnly) || file.size() < qint64(kSerHeaderBytes + frames * kFrameBytes))
                    return false;
                const QByteArray header = file.read(kSerHeaderBytes);
                return header.size() == qint64(kSerHeaderBytes) && header[int(kSerFrameCountOffset)] != 0;
            },
            30000);
        ASSERT_TRUE(reached) << "the recording did not grow to " << frames << " frames";
    }

    // Every recorded frame is one of the source's, byte for byte, in the file's order
    // (looping); answers the largest step between the source frames recorded one after
    // another (1: none skipped).
    int CheckRecordedFrames(CSerReader& reader)
    {
        std::vector<std::uint8_t> frame(reader.FrameBytes());
        int previous = -1;
        int largestStep = 0;
        std::string error;
        for (std::uint64_t i = 0; i < reader.FrameCount(); ++i) {
            EXPECT_TRUE(reader.ReadFrame(i, frame, &error)) << error;
            const int n = frame[0];
            EXPECT_LT(n, kSourceFrames) << "frame " << i;
            if (n >= kSourceFrames)
                return -1;
            EXPECT_TRUE(frame == SourceFrame(n)) << "recorded frame " << i << " differs from source frame " << n;
            if (previous >= 0)
                largestStep = std::max(largestStep, (n - previous + kSourceFrames) % kSourceFrames);
            previous = n;
        }
        return largestStep;
    }

    QTemporaryDir m_dir;
    QString m_source;
    QString m_recording;
    CProgramUnderTest m_program{QStringLiteral(VESKORA_PROGRAM), m_dir.path()};
};

}  // namespace

TEST_F(RecordReplayProgram, ClosedNormallyTheRecordingHoldsTheReplayedFramesAndTheirTimes)
{
    StartProgram();
    WaitForFrames(40);
    ASSERT_TRUE(m_program.Terminate(30000));
    EXPECT_EQ(m_program.ExitCode(), 0);

    CSerReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(QFile::encodeName(m_recording).toStdString(), &error)) << error;
    EXPECT_FALSE(reader.CountRepaired());
    ASSERT_GE(reader.FrameCount(), 40u);
    ASSERT_TRUE(reader.HasTimestamps());
    const int largestStep = CheckRecordedFrames(reader);
    double largestGapMs = 0.0;
    for (std::uint64_t i = 1; i < reader.FrameCount(); ++i)
        largestGapMs = std::max(largestGapMs, (reader.Timestamp(i) - reader.Timestamp(i - 1)) / 10'000.0);
    std::printf("[ figure ] %llu frames shown and recorded; largest gap between them %.0f ms; "
                "largest step through the source %d frame(s)\n",
                static_cast<unsigned long long>(reader.FrameCount()), largestGapMs, largestStep);
}

TEST_F(RecordReplayProgram, KilledOutrightTheRecordingStillReads)
{
    StartProgram();
    WaitForFrames(40);
    m_program.Process().kill();
    ASSERT_TRUE(m_program.WaitForEnd(30000));

    CSerReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(QFile::encodeName(m_recording).toStdString(), &error)) << error;
    EXPECT_FALSE(reader.HasTimestamps()) << "a killed recorder writes no trailer";
    EXPECT_GE(reader.FrameCount(), 40u);
    EXPECT_LE(static_cast<std::uint64_t>(reader.Header().frameCount), reader.FrameCount());
    CheckRecordedFrames(reader);
    std::printf("[ figure ] after SIGKILL: %llu whole frames read, the header counted %d\n",
                static_cast<unsigned long long>(reader.FrameCount()), reader.Header().frameCount);
}

TEST_F(RecordReplayProgram, AFileThatDoesNotPlayStopsTheStartWithTheReason)
{
    CProgramUnderTest program(QStringLiteral(VESKORA_PROGRAM), m_dir.path());
    ASSERT_TRUE(program.Start({QStringLiteral("--replay"), m_dir.filePath(QStringLiteral("missing.ser"))}));
    ASSERT_TRUE(program.WaitForEnd(30000));
    EXPECT_EQ(program.ExitCode(), 2);
    EXPECT_TRUE(program.Process().readAllStandardError().contains("cannot replay"));
}
