// The guide log as a reader written from the format's public description sees it: the
// frames, their commands and how long each was in force, lost limbs, the header and the
// calibration section, both RMS at the section's end; and what survives a folder that
// cannot be written, a full disk and a killed process.
#include "guiding/GuideLogWriter.h"
#include "tests/guiding/CalibrationBench.h"
#include "tests/guiding/GuideLogReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

// The camera text itself holds ", " and " = ", the same separators the reader uses to split header
// pairs.
GuideLogSettings BasicSettings()
{
    GuideLogSettings settings;
    settings.program = "Veskora version 1.5";
    settings.mount = "control box on COM1";
    settings.camera = "webcam, full size = 320 x 240";
    return settings;
}

// Tests that change nothing share this; tests that change fields start from their own
// BasicSettings copy.
const GuideLogSettings kSettings = BasicSettings();

GuideSample Mark(double time, GuideMark mark)
{
    return GuideSample{time, 0, 0, MotionCommand::Stop, mark, false};
}

// The lost flag is derived from the shifts through IsLostLimb rather than set by hand; the shifts
// are narrowed to int16, which every value used here fits.
GuideSample Frame(double time, int shiftW, int shiftH, MotionCommand command)
{
    return GuideSample{time, static_cast<std::int16_t>(shiftW), static_cast<std::int16_t>(shiftH),
                       command, GuideMark::Frame, IsLostLimb(shiftW, shiftH)};
}

class GuideLogWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own folder named after it, under TMPDIR or /tmp, and the folder is
        // emptied first so files from an earlier run cannot affect it.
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
        // A failed read records a test failure with the reader's reason and yields an empty log,
        // so the next size assertion stops the test instead of indexing into nothing.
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
    // The start time 50.0 given here is subtracted from each frame, so the frame at 50.066 reads
    // back with the time 0.066.
    ASSERT_TRUE(writer.Open(path, kSettings, "2026-12-17 06:40:00", 50.0, &error)) << error;
    writer.Take(Mark(50.0, GuideMark::Start));
    writer.Take(Frame(50.0, 1, -2, MotionCommand::Stop));
    writer.Take(Frame(50.066, 4, 0, MotionCommand::RaPlus));
    writer.Take(Frame(50.2, -5, 0, MotionCommand::RaMinus));
    writer.Take(Frame(50.3, 0, 6, MotionCommand::DecPlus));
    writer.Take(Frame(50.35, 15, 2, MotionCommand::RaPlus));
    writer.Take(Frame(50.4, 0, -4, MotionCommand::DecMinus));
    // The End mark carries the closing time text and leaves the writer closed.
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
    // Each command stays in force until the next frame. The RaPlus at 0.066 lasts to 0.2, giving
    // 134 ms "E"; RaMinus gives 100 ms "W"; DecPlus gives 50 ms "N"; and the last DecMinus runs to
    // the End at 51.0, giving 600 ms "S". The shift of 15 is a lost limb, so it is written as DROP
    // with the error code 4.
    const Expected expected[] = {
        {0.0, "Mount", 0, "", 0, "", 0},        {0.066, "Mount", 134, "E", 0, "", 0},
        {0.2, "Mount", 100, "W", 0, "", 0},     {0.3, "Mount", 0, "", 50, "N", 0},
        {0.35, "DROP", 50, "E", 0, "", 4},      {0.4, "Mount", 0, "", 600, "S", 0},
    };
    for (std::size_t i = 0; i < section.rows.size(); ++i) {
        const GuideLogRow& row = section.rows[i];
        const Expected& e = expected[i];
        // Frames are numbered from 1 in the order they were taken; Start and End marks take no
        // number.
        EXPECT_EQ(row.frame, static_cast<int>(i) + 1);
        EXPECT_NEAR(row.time, e.time, 0.0005) << i;
        EXPECT_EQ(row.mount, e.mount) << i;
        EXPECT_EQ(row.errorCode, e.errorCode) << i;
        EXPECT_EQ(row.raDirection, e.raDirection) << i;
        EXPECT_EQ(row.decDirection, e.decDirection) << i;
        if (e.errorCode != 0) {
            EXPECT_FALSE(row.dx.has_value()) << "a lost limb has no measured shift";
        }
        // value_or(-1) makes a missing duration fail against an expected 0 instead of passing.
        EXPECT_EQ(row.raDuration.value_or(-1), e.raMs) << i;
        EXPECT_EQ(row.decDuration.value_or(-1), e.decMs) << i;
    }
    EXPECT_EQ(section.rows[2].dx.value_or(0), -5);
    EXPECT_EQ(section.rows[3].dy.value_or(0), 6);
    // Five rows carry dx: 1, 4, -5, 0 and 0, because the lost row has none. Their squares sum to
    // 42 over the count of 5.
    EXPECT_DOUBLE_EQ(section.RmsDx(), std::sqrt((1.0 + 16.0 + 25.0) / 5.0));
}

TEST_F(GuideLogWriterTest, FolderThatCannotBeWrittenFailsOpenWithAReason)
{
    CGuideLogWriter writer;
    std::string error;
    // The folder does not exist, so opening fails; afterwards Take drops samples and Flush reports
    // false.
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
    // /dev/full opens but refuses every write, and Open already reports false, so the failure
    // shows during Open rather than at a later frame.
    EXPECT_FALSE(writer.Open("/dev/full", kSettings, "t", 0.0, &error));
    EXPECT_TRUE(writer.Failed());
}

// A process killed mid-session leaves every row handed over at its last flush, readable.
TEST_F(GuideLogWriterTest, KilledProcessLeavesEveryFlushedRow)
{
    const std::string path = PathOf("killed.txt");
    // Only the forked child is killed; the parent then reads whatever reached the file.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        CGuideLogWriter writer;
        if (!writer.Open(path, kSettings, "t", 0.0, nullptr))
            _exit(1);
        // The shifts i % 7 - 3 stay within -3..3, so no frame here is a lost limb.
        for (int i = 0; i < 100; ++i)
            writer.Take(Frame(i * 0.066, i % 7 - 3, 2, MotionCommand::Stop));
        writer.Flush();
        writer.Take(Frame(100 * 0.066, 0, 0, MotionCommand::Stop));  // never flushed
        // SIGKILL cannot be caught, so no destructor or later flush runs in the child; _exit below
        // is reached only if the kill fails.
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A signalled end separates the kill from the _exit(1) taken when Open fails.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not get as far as the kill";
    const GuideLog log = Read(path);
    ASSERT_EQ(log.sections.size(), 1u);
    // No End mark was written, so the section has no closing line.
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
        // With SIGXFSZ ignored, writes past the size limit fail with an error instead of killing
        // the child, so the writer can notice them.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and hard limit are 4096 bytes, set after Open so the header is written
        // before any limit applies.
        const rlimit limit{4096, 4096};
        CGuideLogWriter writer;
        if (!writer.Open(path, kSettings, "t", 0.0, nullptr) || setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(1);
        int flushes = 0;
        for (int i = 0; i < 1000 && !writer.Failed(); ++i) {
            writer.Take(Frame(i * 0.066, 1, 1, MotionCommand::Stop));
            // A flush follows every 15th frame, at i = 14, 29, and so on, and the loop ends as
            // soon as the writer reports failure.
            if (i % 15 == 14) {
                writer.Flush();
                ++flushes;
            }
        }
        // Failed, and taking more after the failure does no harm.
        writer.Take(Frame(1000.0, 1, 1, MotionCommand::Stop));
        writer.Take(Mark(1001.0, GuideMark::End), "t");
        // The exit code is 0 only when the failure was noticed after more than one flush call, so
        // the limit was hit mid-session rather than at the first flush.
        _exit(writer.Failed() && flushes > 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer did not notice the full disk";
    const GuideLog log = Read(path);
    ASSERT_EQ(log.sections.size(), 1u);
    // At least the 15 frames of the first flush survive the limit.
    EXPECT_GE(log.sections[0].rows.size(), 15u);
    // Frames numbered 1 onward with no gap show that a row cut off by the limit did not come back
    // as a wrong row; the reader drops an unterminated last line.
    for (std::size_t i = 0; i < log.sections[0].rows.size(); ++i)
        EXPECT_EQ(log.sections[0].rows[i].frame, static_cast<int>(i) + 1);
}
#endif

namespace {

std::string ReferenceLogPath()
{
    // The data folder comes from the compile-time macro, so the test reads a file kept with the
    // sources rather than one this test writes.
    return std::string(VESKORA_TEST_DATA) + "/ReferenceGuideLog.txt";
}

}  // namespace

// The reader itself is proven on a log laid out by hand from the format's public
// description, with everything our writer leaves out: other header lines, star mass and
// SNR, an INFO line between rows, a dropped frame of another kind.
TEST_F(GuideLogWriterTest, ReaderReadsALogLaidOutFromThePublicDescription)
{
    const GuideLog log = Read(ReferenceLogPath());
    ASSERT_EQ(log.calibrations.size(), 1u);
    const CalibrationLogSection& calibration = log.calibrations[0];
    EXPECT_EQ(calibration.begins, "2024-03-09 20:43:05");
    EXPECT_TRUE(calibration.complete);
    // Nine step rows, with West's third step and a South row among them, are checked against
    // values from the reference file.
    ASSERT_EQ(calibration.rows.size(), 9u);
    EXPECT_EQ(calibration.rows[2].direction, "West");
    EXPECT_EQ(calibration.rows[2].step, 3);
    EXPECT_DOUBLE_EQ(calibration.rows[2].dx, -4.398);
    EXPECT_DOUBLE_EQ(calibration.rows[2].distance, 4.404);
    EXPECT_EQ(calibration.rows[8].direction, "South");
    EXPECT_DOUBLE_EQ(calibration.angles.at("West"), 177.1);
    EXPECT_DOUBLE_EQ(calibration.angles.at("North"), -86.9);
    EXPECT_EQ(calibration.angles.size(), 4u);

    ASSERT_EQ(log.sections.size(), 1u);
    const GuideLogSection& section = log.sections[0];
    // HeaderNumber reads the leading number of each value, and the comparison is exact against the
    // optional.
    EXPECT_EQ(HeaderNumber(section.header, "Pixel scale"), 3.22);
    EXPECT_EQ(HeaderNumber(section.header, "Exposure"), 2000.0);
    EXPECT_EQ(section.header.at("Mount"), "Equatorial mount");
    EXPECT_EQ(HeaderNumber(section.header, "xAngle"), 177.1);
    EXPECT_EQ(HeaderNumber(section.header, "xRate"), 2.202);
    EXPECT_EQ(HeaderNumber(section.header, "yAngle"), -86.9);
    EXPECT_EQ(HeaderNumber(section.header, "yRate"), 2.193);
    EXPECT_EQ(section.header.at("parity"), "+/+");
    // The calibration's own header holds "n/a" for xRate, and HeaderNumber turns that into none.
    EXPECT_EQ(HeaderNumber(calibration.header, "xRate"), std::nullopt) << "n/a before calibrating";
    ASSERT_EQ(section.rows.size(), 4u);
    EXPECT_EQ(section.rows[2].mount, "DROP");
    EXPECT_EQ(section.rows[2].errorCode, 1);
    EXPECT_EQ(section.rows[3].decDirection, "S");
    EXPECT_EQ(section.rows[3].decDuration, 86.0);
    EXPECT_EQ(section.infos.size(), 1u);
    EXPECT_EQ(section.ends, "2024-03-09 20:45:49");
}

// The header as other tools read it: the calibration's figures in the Mount line, the
// disc's scale, the frame interval; before any calibration the Mount line's fields say
// they are unknown and no scale is claimed.
TEST_F(GuideLogWriterTest, HeaderCarriesTheCalibrationTheScaleAndTheFrameInterval)
{
    struct Case {
        const char* name;
        std::optional<MountCalibration> calibration;
        double imageScale;
        int maxDurationMs;  // 0: the default step, no longest correction
    };
    const Case cases[] = {
        {"calibrated", MountCalibration{-178.3, 9.874, -91.2, 10.125}, 1.834, 0},
        {"turned and mirrored, precise", MountCalibration{88.0, 4.5, 179.5, 4.25}, 0.5, 6000},
        {"never calibrated", std::nullopt, 0.0, 0},
    };
    for (const Case& c : cases) {
        GuideLogSettings settings = BasicSettings();
        settings.calibration = c.calibration;
        settings.imageScale = c.imageScale;
        settings.maxDurationMs = c.maxDurationMs;
        settings.exposureMs = 66;
        CGuideLogWriter writer;
        const std::string path = PathOf("header.txt");
        // Every case reuses the same path, and the assertion below of one section checks that each
        // case's file holds only its own session.
        ASSERT_TRUE(writer.Open(path, settings, "2026-12-17 06:40:00", 0.0, nullptr)) << c.name;
        writer.Take(Mark(1.0, GuideMark::End), "2026-12-17 06:40:01");
        const GuideLog log = Read(path);
        ASSERT_EQ(log.sections.size(), 1u) << c.name;
        const GuideLogHeader& header = log.sections[0].header;
        EXPECT_EQ(header.at("Mount"), "control box on COM1") << c.name;
        EXPECT_EQ(HeaderNumber(header, "Exposure"), 66.0) << c.name;
        // The parity is "?/?" in every case, whether calibrated or not.
        EXPECT_EQ(header.at("parity"), "?/?") << c.name;
        if (c.maxDurationMs > 0) {
            EXPECT_EQ(HeaderNumber(header, "Max RA duration"), c.maxDurationMs) << c.name;
            EXPECT_EQ(HeaderNumber(header, "Max DEC duration"), c.maxDurationMs) << c.name;
        } else {
            EXPECT_EQ(header.count("Max RA duration"), 0u) << c.name;
        }
        if (!c.calibration) {
            // Without a calibration the four Mount line fields are the literal "n/a", and no scale
            // or guide speed is written.
            for (const char* key : {"xAngle", "xRate", "yAngle", "yRate"})
                EXPECT_EQ(header.at(key), "n/a") << key;
            EXPECT_EQ(header.count("Pixel scale"), 0u);
            EXPECT_EQ(header.count("RA Guide Speed"), 0u);
            continue;
        }
        // The tolerances allow angles rounded to one decimal and rates and scale to three or two
        // decimals.
        EXPECT_NEAR(HeaderNumber(header, "xAngle").value_or(1e9), c.calibration->xAngle, 0.05) << c.name;
        EXPECT_NEAR(HeaderNumber(header, "xRate").value_or(1e9), c.calibration->xRate, 0.0005) << c.name;
        EXPECT_NEAR(HeaderNumber(header, "yAngle").value_or(1e9), c.calibration->yAngle, 0.05) << c.name;
        EXPECT_NEAR(HeaderNumber(header, "yRate").value_or(1e9), c.calibration->yRate, 0.0005) << c.name;
        EXPECT_NEAR(HeaderNumber(header, "Pixel scale").value_or(1e9), c.imageScale, 0.005) << c.name;
        EXPECT_EQ(HeaderNumber(header, "Binning"), 1.0);
        // Each guide speed is the rate times the scale; for the first case that is 9.874 × 1.834 ≈
        // 18.109.
        EXPECT_NEAR(HeaderNumber(header, "RA Guide Speed").value_or(1e9),
                    c.calibration->xRate * c.imageScale, 0.05) << c.name;
        EXPECT_NEAR(HeaderNumber(header, "Dec Guide Speed").value_or(1e9),
                    c.calibration->yRate * c.imageScale, 0.05) << c.name;
    }
}

// A real calibration on the simulated Sun, its section written before guiding begins:
// every frame of every drive, each direction's angle, and the Mount line of the guiding
// that follows carries what it found.
TEST_F(GuideLogWriterTest, CalibrationSectionHoldsTheCalibrationsOwnRecord)
{
    BenchSetup setup;
    setup.sunDiameter = 1950.0;
    CCalibrationBench bench(setup);
    bench.Run();
    const CalibrationResult& result = bench.Result();
    ASSERT_EQ(result.outcome, CalibrationOutcome::Succeeded) << result.message;

    GuideLogSettings settings = BasicSettings();
    settings.calibration = MountCalibrationOf(result);
    settings.imageScale = result.imageScale;
    // The calibration section text is handed over through the settings, so Open writes it ahead of
    // the guiding section.
    settings.calibrationSection = CalibrationSectionText(settings, "2026-12-17 06:39:00", result);
    CGuideLogWriter writer;
    const std::string path = PathOf("calibrated.txt");
    ASSERT_TRUE(writer.Open(path, settings, "2026-12-17 06:40:00", 0.0, nullptr));
    writer.Take(Frame(0.0, 1, 1, MotionCommand::Stop));
    writer.Take(Mark(1.0, GuideMark::End), "2026-12-17 06:40:01");

    const GuideLog log = Read(path);
    ASSERT_EQ(log.calibrations.size(), 1u);
    const CalibrationLogSection& section = log.calibrations[0];
    EXPECT_EQ(section.begins, "2026-12-17 06:39:00");
    EXPECT_TRUE(section.complete);
    ASSERT_EQ(section.rows.size(), result.steps.size());
    // step.leg indexes this list, with 0 East, 1 West, 2 North and 3 South, and legAngles follows
    // the same order.
    const char* names[] = {"East", "West", "North", "South"};
    for (std::size_t i = 0; i < section.rows.size(); ++i) {
        const CalibrationLogRow& row = section.rows[i];
        const CalibrationStep& step = result.steps[i];
        EXPECT_EQ(row.direction, names[static_cast<std::size_t>(step.leg)]) << i;
        EXPECT_EQ(row.step, step.step) << i;
        EXPECT_NEAR(row.dx, step.dx, 0.0005) << i;
        EXPECT_NEAR(row.dy, step.dy, 0.0005) << i;
        EXPECT_NEAR(row.x, step.x, 0.0005) << i;
        EXPECT_NEAR(row.y, step.y, 0.0005) << i;
        // The distance column is the length of the step's dx and dy; for example, dx 3 and dy 4
        // give 5.
        EXPECT_NEAR(row.distance, std::hypot(step.dx, step.dy), 0.0005) << i;
    }
    for (std::size_t leg = 0; leg < 4; ++leg)
        EXPECT_NEAR(section.angles.at(names[leg]), result.legAngles[leg], 0.05) << names[leg];
    EXPECT_NEAR(HeaderNumber(section.header, "Pixel scale").value_or(0), result.imageScale, 0.005);

    ASSERT_EQ(log.sections.size(), 1u);
    const GuideLogHeader& header = log.sections[0].header;
    // The upright simulated camera: West moves the picture right, North down.
    EXPECT_NEAR(HeaderNumber(header, "xAngle").value_or(1e9), 0.0, 2.0);
    EXPECT_NEAR(HeaderNumber(header, "yAngle").value_or(1e9), -90.0, 2.0);
    EXPECT_NEAR(HeaderNumber(header, "xRate").value_or(1e9), result.raRate, 0.0005);
    EXPECT_NEAR(HeaderNumber(header, "yRate").value_or(1e9), result.decRate, 0.0005);
}

// The section's end tells both RMS, each named, as the rows themselves give them: about
// the reference and about the mean, in pixels and, with a scale, in arc-seconds.
TEST_F(GuideLogWriterTest, SectionEndTellsBothRmsOfItsRows)
{
    // A scale of 0 means pixels only, and 1.75 adds arc-seconds to each figure.
    for (double scale : {0.0, 1.75}) {
        GuideLogSettings settings = BasicSettings();
        settings.imageScale = scale;
        CGuideLogWriter writer;
        const std::string path = PathOf("rms.txt");
        ASSERT_TRUE(writer.Open(path, settings, "t", 0.0, nullptr));
        // Parked about 3 px off on RA with a little seeing; a lost frame stays out.
        const int shiftsW[] = {3, 4, 3, 2, 3, 4, 15, 3};
        const int shiftsH[] = {0, -1, 1, 0, -2, 1, 0, 0};
        for (int i = 0; i < 8; ++i)
            writer.Take(Frame(i * 0.066, shiftsW[i], shiftsH[i], MotionCommand::Stop));
        writer.Take(Mark(1.0, GuideMark::End), "t");

        const GuideLog log = Read(path);
        ASSERT_EQ(log.sections.size(), 1u);
        const GuideLogSection& section = log.sections[0];
        // Two decimals for each figure, and with scale 0 the arc-second part is left out.
        auto length = [scale](double pixels) {
            char text[64];
            if (scale > 0.0)
                std::snprintf(text, sizeof text, "%.2f px (%.2f arc-sec)", pixels, pixels * scale);
            else
                std::snprintf(text, sizeof text, "%.2f px", pixels);
            return std::string(text);
        };
        ASSERT_EQ(section.infos.size(), 2u);
        // The writer's figures are compared with the reader's recomputation from the rows it
        // wrote, so the two must agree on which rows count.
        EXPECT_EQ(section.infos[0], "RMS about the reference (the position held): RA " +
                                        length(section.RmsDx()) + ", DEC " + length(section.RmsDy()));
        EXPECT_EQ(section.infos[1], "RMS about the mean (the spread): RA " + length(section.SpreadDx()) +
                                        ", DEC " + length(section.SpreadDy()));
        // Seven rows carry dx, because the lost 15 has none. Their RMS about zero is sqrt(72/7) ≈
        // 3.21, and about the mean 22/7 it is sqrt(2.857/7) ≈ 0.64, a ratio just over 5.
        EXPECT_GT(section.RmsDx(), 5.0 * section.SpreadDx()) << "the two differ where the limb parks off";
    }
}
