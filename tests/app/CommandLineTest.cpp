// The program's command line where no display is: --help and --version print and end
// with 0 (a user over SSH reads them); a simulator option without --simulate is refused
// in one line with exit code 2 before anything starts.
#include "tests/support/ProgramUnderTest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString error;
};

ProgramRun RunWithoutDisplay(const QStringList& arguments)
{
    QTemporaryDir dir;
    CProgramUnderTest program(QStringLiteral(VESKORA_PROGRAM), dir.path(), CProgramUnderTest::Display::None);
    ProgramRun run;
    if (!program.Start(arguments) || !program.WaitForEnd(30000))
        return run;
    run.exitCode = program.ExitCode();
    run.out = QString::fromLocal8Bit(program.Process().readAllStandardOutput());
    run.error = QString::fromLocal8Bit(program.Process().readAllStandardError());
    return run;
}

}  // namespace

TEST(CommandLineTest, HelpAndVersionNeedNoDisplay)
{
    struct Case {
        const char* option;
        const char* printed;
    };
    const Case cases[] = {{"--help", "--simulate"}, {"-h", "--sim-rotation"}, {"--version", "veskora 1.5"}};
    for (const Case& c : cases) {
        const ProgramRun run = RunWithoutDisplay({QString::fromLatin1(c.option)});
        EXPECT_EQ(run.exitCode, 0) << c.option << ": " << run.error.toStdString();
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(c.printed))) << c.option << ": " << run.out.toStdString();
    }
}

TEST(CommandLineTest, SimulatorOptionsWithoutSimulateAreRefusedInOneLine)
{
    const QStringList cases[] = {
        {QStringLiteral("--sim-rotation"), QStringLiteral("90")},
        {QStringLiteral("--sim-mirror")},
        {QStringLiteral("--sim-backlash"), QStringLiteral("2")},
        {QStringLiteral("--sim-latency"), QStringLiteral("200")},
        {QStringLiteral("--sim-box"), QStringLiteral("one-at-a-time")},
    };
    for (const QStringList& arguments : cases) {
        const ProgramRun run = RunWithoutDisplay(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.error, QStringLiteral("veskora: %1 needs --simulate\n").arg(arguments.first()))
            << run.error.toStdString();
    }
}

// An INDI camera's target that names no camera is refused in one line before anything
// starts, with no display needed.
TEST(CommandLineTest, IndiCameraTargetThatNamesNoCameraIsRefusedInOneLine)
{
    const QStringList cases[] = {
        {QStringLiteral("--indi-camera"), QStringLiteral("localhost:7624")},
        {QStringLiteral("--indi-camera"), QStringLiteral("localhost:99999/CCD Simulator")},
        {QStringLiteral("--indi-camera=/CCD Simulator")},
        {QStringLiteral("--indi-camera"), QString()},
    };
    for (const QStringList& arguments : cases) {
        const ProgramRun run = RunWithoutDisplay(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.error.startsWith(QStringLiteral("veskora: --indi-camera: "))) << run.error.toStdString();
        EXPECT_EQ(run.error.count(QLatin1Char('\n')), 1) << run.error.toStdString();
    }
}
