// The guide log as a reader written from the format's public description sees it: the
// frames, their commands and how long each was in force, lost limbs, the section's end;
// and what survives a folder that cannot be written, a full disk and a killed process.
#include "guiding/GuideLogWriter.h"
#include "tests/guiding/GuideLogReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const GuideLogSettings kSettings{"Veskora version 1.5", "control box on COM1",
                                 "webcam, full size = 320 x 240", 15};

GuideSample Mark(double time, GuideMark mark)
{
    return GuideSample{time, 0, 0, MotionCommand::Stop, mark, false};
}

GuideSample Frame(double time, int shiftW, int shiftH, MotionCommand command)
{
    return GuideSample{time, static_cast<std::int16_t>(shiftW), static_cast<std::int16_t>(shiftH),
                       command, GuideMark::Frame, IsLostLimb(shiftW, shiftH)};
}

class GuideLogWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        m_dir = std::filesystem::path(tmp ? tmp : "/tmp") /
                ("guidelog_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string PathOf(const char* name) const { return (m_dir / name).string(); }

    GuideLog Read(const std::string& path) const
    {
        std::string error;
        const std::optional<GuideLog> log = ReadGuideLog(path, &error);
        EXPECT_TRUE(log.has_value()) << error;
        return log.value_or(GuideLog{});
    }

    std::filesystem::path m_dir;
};

}  // namespace

TEST_F(GuideLogWriterTest, ReaderSeesEveryFrameWithItsCommandAndTimeInForce)
{
    CGuideLogWriter writer;
    const std::string path = PathOf("session.txt");
    std::string error;
    ASSERT_TRUE(writer.Open(path, kSettings, "2026-12-17 06:40:00", 50.0, &error)) << error;
    writer.Take(Mark(50.0, GuideMark::Start));
    writer.Take(Frame(50.0, 1, -2, MotionCommand::Stop));
    writer.Take(Frame(50.066, 4, 0, MotionCommand::RaPlus));
    writer.Take(Frame(50.2, -5, 0, MotionCommand::RaMinus));
    writer.Take(Frame(50.3, 0, 6, MotionCommand::DecPlus));
    writer.Take(Frame(50.35, 15, 2, MotionCommand::Stop));
    writer.Take(Frame(50.4, 0, -4, MotionCommand::DecMinus));
    writer.Take(Mark(51.0, GuideMark::End), "2026-12-17 06:40:01");
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.Failed());

    const GuideLog log = Read(path);
    EXPECT_EQ(log.firstLine, "Veskora version 1.5, Log version 2.5. Log enabled at 2026-12-17 06:40:00");
    ASSERT_EQ(log.sections.size(), 1u);
    const GuideLogSection& section = log.sections[0];
    EXPECT_EQ(section.begins, "2026-12-17 06:40:00");
    EXPECT_EQ(section.ends, "2026-12-17 06:40:01");
    ASSERT_EQ(section.rows.size(), 6u);

    struct Expected {
        double time;
        const char* mount;
        double raMs;
        const char* raDirection;
        double decMs;
        const char* decDirection;
        int errorCode;
    };
    const Expected expected[] = {
        {0.0, "Mount", 0, "", 0, "", 0},        {0.066, "Mount", 134, "E", 0, "", 0},
        {0.2, "Mount", 100, "W", 0, "", 0},     {0.3, "Mount", 0, "", 50, "N", 0},
        {0.35, "DROP", -1, "", -1, "", 4},      {0.4, "Mount", 0, "", 600, "S", 0},
    };
    for (std::size_t i = 0; i < section.rows.size(); ++i) {
        const GuideLogRow& row = section.rows[i];
        const Expected& e = expected[i];
        EXPECT_EQ(row.frame, static_cast<int>(i) + 1);
        EXPECT_NEAR(row.time, e.time, 0.0005) << i;
        EXPECT_EQ(row.mount, e.mount) << i;
        EXPECT_EQ(row.errorCode, e.errorCode) << i;
        EXPECT_EQ(row.raDirection, e.raDirection) << i;
        EXPECT_EQ(row.decDirection, e.decDirection) << i;
        if (e.raMs < 0) {
            EXPECT_FALSE(row.dx.has_value()) << "a lost limb has no measured shift";
            EXPECT_FALSE(row.raDuration.has_value());
            continue;
        }
        EXPECT_EQ(row.raDuration.value_or(-1), e.raMs) << i;
        EXPECT_EQ(row.decDuration.value_or(-1), e.decMs) << i;
    }
    EXPECT_EQ(section.rows[2].dx.value_or(0), -5);
    EXPECT_EQ(section.rows[3].dy.value_or(0), 6);
    EXPECT_DOUBLE_EQ(section.RmsDx(), std::sqrt((1.0 + 16.0 + 25.0) / 5.0));
}

TEST_F(GuideLogWriterTest, FolderThatCannotBeWrittenFailsOpenWithAReason)
{
    CGuideLogWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Open(PathOf("missing/folder/session.txt"), kSettings, "t", 0.0, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(writer.Failed());
    writer.Take(Frame(0.0, 1, 1, MotionCommand::Stop));  // taken and dropped, no crash
    writer.Take(Mark(1.0, GuideMark::End), "t");
    EXPECT_FALSE(writer.Flush());
}

#ifndef _WIN32
TEST_F(GuideLogWriterTest, FullDiskIsNoticedAtTheFlush)
{
    CGuideLogWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Open("/dev/full", kSettings, "t", 0.0, &error));
    EXPECT_TRUE(writer.Failed());
}

// A process killed mid-session leaves every row handed over at its last flush, readable.
TEST_F(GuideLogWriterTest, KilledProcessLeavesEveryFlushedRow)
{
    const std::string path = PathOf("killed.txt");
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        CGuideLogWriter writer;
        if (!writer.Open(path, kSettings, "t", 0.0, nullptr))
            _exit(1);
        for (int i = 0; i < 100; ++i)
            writer.Take(Frame(i * 0.066, i % 7 - 3, 2, MotionCommand::Stop));
        writer.Flush();
        writer.Take(Frame(100 * 0.066, 0, 0, MotionCommand::Stop));  // never flushed
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not get as far as the kill";
    const GuideLog log = Read(path);
    ASSERT_EQ(log.sections.size(), 1u);
    EXPECT_TRUE(log.sections[0].ends.empty());
    // Row 100 waits for the next frame to know its duration; rows 1-99 were flushed.
    ASSERT_EQ(log.sections[0].rows.size(), 99u);
    EXPECT_EQ(log.sections[0].rows.back().frame, 99);
}

// The disk fills mid-session (a file-size limit in a child process stands in for it):
// the writer notices at a flush and stops, and the rows before stay readable.
TEST_F(GuideLogWriterTest, DiskFullMidSessionKeepsTheRowsBefore)
{
    const std::string path = PathOf("full.txt");
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        CGuideLogWriter writer;
        if (!writer.Open(path, kSettings, "t", 0.0, nullptr) || setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(1);
        int flushes = 0;
        for (int i = 0; i < 1000 && !writer.Failed(); ++i) {
            writer.Take(Frame(i * 0.066, 1, 1, MotionCommand::Stop));
            if (i % 15 == 14) {
                writer.Flush();
                ++flushes;
            }
        }
        // Failed, and taking more after the failure does no harm.
        writer.Take(Frame(1000.0, 1, 1, MotionCommand::Stop));
        writer.Take(Mark(1001.0, GuideMark::End), "t");
        _exit(writer.Failed() && flushes > 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer did not notice the full disk";
    const GuideLog log = Read(path);
    ASSERT_EQ(log.sections.size(), 1u);
    EXPECT_GE(log.sections[0].rows.size(), 15u);
    for (std::size_t i = 0; i < log.sections[0].rows.size(); ++i)
        EXPECT_EQ(log.sections[0].rows[i].frame, static_cast<int>(i) + 1);
}
#endif
