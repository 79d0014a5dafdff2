// The panel's guide monitor fed tracked frames as the guiding session feeds them: one guide log
// per session, a folder that cannot be written told once per session while the frames
// go on being taken, and the summary line when tracking ends.
#include "app/GuideMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class GuideMonitorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    static void TrackFrames(CGuideMonitor& monitor, int count)
    {
        for (int i = 0; i < count; ++i)
            monitor.Recorder().OnTrackedFrame(i % 9 - 4, 1, MotionCommand::Stop);
    }

    int LinesStarting(const QString& start) const
    {
        int count = 0;
        for (const QString& line : m_lines)
            count += line.startsWith(QStringLiteral("\r\n") + start);
        return count;
    }

    QTemporaryDir m_dir;
    QStringList m_lines;
};

}  // namespace

TEST_F(GuideMonitorTest, EachSessionGetsItsOwnLogAndOneSummary)
{
    CGuideMonitor monitor([this](const QString& line) { m_lines << line; });
    monitor.SetLogFolder(m_dir.path());
    TrackFrames(monitor, 20);
    monitor.Drain();
    const QString first = monitor.LogPath();
    EXPECT_TRUE(QFile::exists(first));
    monitor.EndSession();
    monitor.EndSession();  // already ended: nothing more
    EXPECT_EQ(LinesStarting(QStringLiteral("추적 요약: ")), 1);
    EXPECT_TRUE(m_lines.back().contains(QStringLiteral("20프레임")));

    // The next session, within the same second, gets a file of its own.
    const qint64 firstSize = QFileInfo(first).size();
    TrackFrames(monitor, 5);
    monitor.EndSession();
    EXPECT_EQ(LinesStarting(QStringLiteral("추적 요약: ")), 2);
    EXPECT_NE(monitor.LogPath(), first);
    EXPECT_TRUE(QFile::exists(monitor.LogPath()));
    EXPECT_EQ(QFileInfo(first).size(), firstSize);
}

TEST_F(GuideMonitorTest, UnwritableFolderIsToldOncePerSessionAndFramesGoOn)
{
    QFile blocker(QDir(m_dir.path()).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    CGuideMonitor monitor([this](const QString& line) { m_lines << line; });
    monitor.SetLogFolder(QDir(blocker.fileName()).filePath(QStringLiteral("logs")));
    const QString failure = QStringLiteral("추적 기록을 쓸 수 없습니다");
    for (int second = 0; second < 3; ++second) {
        TrackFrames(monitor, 15);
        monitor.Drain();
    }
    EXPECT_EQ(LinesStarting(failure), 1);
    monitor.EndSession();
    EXPECT_EQ(LinesStarting(QStringLiteral("추적 요약: ")), 1);
    EXPECT_TRUE(m_lines.back().contains(QStringLiteral("45프레임"))) << m_lines.back().toStdString();

    TrackFrames(monitor, 3);
    monitor.EndSession();
    EXPECT_EQ(LinesStarting(failure), 2) << "a new session tells it again";
}

TEST_F(GuideMonitorTest, FinishesTheLogWhenGone)
{
    {
        CGuideMonitor monitor({});
        monitor.SetLogFolder(m_dir.path());
        TrackFrames(monitor, 3);
    }
    const QStringList logs = QDir(m_dir.path()).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(QDir(m_dir.path()).filePath(logs[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Guiding Ends at")) << "a normal exit finishes the log";
}
