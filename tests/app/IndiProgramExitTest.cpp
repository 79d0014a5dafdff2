// The real program as a process of its own with an INDI mount chosen (--indi), the axis
// running, ended from outside by a signal: a quit signal closes the panel, which aborts the
// motion through the client library and ends with status 0; a last-gasp signal sends the
// prepared abort on its own connection and dies of the signal. Either way a second client
// (the probe) sees the abort reach the simulator and both motion switches off; after
// SIGKILL, which runs nothing of the program, it sees the axis still running. The program
// is the test's child, so it shares the test's private network with the server.
// The hook that starts the axis from outside refuses what names no direction button.
#include "indi/IndiTarget.h"
#include "tests/indi/IndiProbe.h"
#include "tests/indi/IndiTestServer.h"
#include "tests/support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

#include <sys/resource.h>

namespace {

using Values = std::map<std::string, CIndiProbe::Value>;

constexpr const char* kDevice = "Telescope Simulator";
constexpr int kWaitMs = 20000;

bool WestOrEastOn(const Values& values)
{
    const auto we = values.find("TELESCOPE_MOTION_WE");
    if (we == values.end())
        return false;
    for (const auto& [name, on] : we->second.switches)
        if (on)
            return true;
    return false;
}

struct SignalCase {
    const char* name;
    int signal;
    bool closesThePanel;  // exit status 0; else the program dies of the signal
    bool reachesTheMount;  // SIGKILL runs nothing of the program: the axis keeps running

    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class IndiProgramExitTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(IndiProgramExitTest, AxisRunning_TheSignalLeavesTheMountStopped)
{
    const SignalCase& c = GetParam();
    CIndiTestServer server;
    std::string error;
    ASSERT_TRUE(server.Start(0, &error)) << error;
    CIndiProbe probe(server.Port(), kDevice);
    ASSERT_TRUE(probe.Connect());
    ASSERT_TRUE(probe.PrepareTelescope()) << server.Log();

    // Home, settings, logs and runtime files all inside the test's folder.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        const QString place = dir.filePath(QString::fromLatin1(name).toLower());
        ASSERT_TRUE(dir.mkpath(place));
        QFile::setPermissions(place, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(name), place);
    }
    environment.insert(QStringLiteral("VESKORA_TEST_DRIVE"), QStringLiteral("RA+"));
    CProgramUnderTest run(QStringLiteral(VESKORA_PROGRAM), dir.path());
    QProcess& program = run.Process();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    // SIGQUIT would leave a core dump of the program.
    program.setChildProcessModifier([] {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    });
    const IndiTarget target{"127.0.0.1", server.Port(), kDevice};
    // The simulated Sun as camera, so no "no webcam" box waits at start.
    ASSERT_TRUE(run.Start({QStringLiteral("--simulate"), QStringLiteral("--indi"),
                           QString::fromStdString(FormatIndiTarget(target)), QStringLiteral("--log-dir"),
                           dir.filePath(QStringLiteral("logs"))}));

    ASSERT_TRUE(probe.WaitFor(WestOrEastOn, std::chrono::milliseconds(kWaitMs)))
        << "the axis never ran: " << program.readAllStandardError().constData() << server.Log();
    const int aborts = probe.Updates("TELESCOPE_ABORT_MOTION");

    ::kill(static_cast<pid_t>(program.processId()), c.signal);
    ASSERT_TRUE(run.WaitForEnd(kWaitMs)) << "the program did not end";
    if (c.closesThePanel) {
        EXPECT_EQ(run.ExitCode(), 0) << program.readAllStandardError().constData();
    } else {
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(program.exitCode(), c.signal);
    }
    const auto aborted = [&](const Values& v) {
        return v.at("TELESCOPE_ABORT_MOTION").updates > aborts && BothMotionsOff(v);
    };
    if (c.reachesTheMount) {
        EXPECT_TRUE(probe.WaitFor(aborted)) << "the abort did not reach the mount";
    } else {
        // Several of the simulator's 250 ms readings.
        EXPECT_FALSE(probe.WaitFor(aborted, std::chrono::milliseconds(1000)));
        EXPECT_TRUE(WestOrEastOn(probe.Snapshot()));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, IndiProgramExitTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM, true, true},
                                           SignalCase{"SIGQUIT", SIGQUIT, false, true},
                                           SignalCase{"SIGKILL", SIGKILL, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The hook that starts the axis takes only a direction button's name: anything else ends
// the start with the reason, before the panel or a link is opened.
TEST(TestDriveHook, AValueNamingNoDirectionButtonEndsTheStart)
{
    for (const char* value : {"RA", "ra+", "STOP", "RA+ "}) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        CProgramUnderTest run(QStringLiteral(VESKORA_PROGRAM), folder.path());
        QProcessEnvironment environment = run.Process().processEnvironment();
        environment.insert(QStringLiteral("VESKORA_TEST_DRIVE"), QString::fromLatin1(value));
        run.Process().setProcessEnvironment(environment);
        ASSERT_TRUE(run.Start({QStringLiteral("--simulate")}));
        ASSERT_TRUE(run.WaitForEnd(kWaitMs)) << value;
        EXPECT_EQ(run.ExitCode(), 2) << value;
        const QByteArray said = run.Process().readAllStandardError();
        const QByteArray reason =
            QByteArray("veskora: VESKORA_TEST_DRIVE takes DEC+, DEC-, RA+ or RA-, not \"") + value + "\"\n";
        EXPECT_TRUE(said.endsWith(reason)) << said.constData();
        EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("veskora.inf")))) << value;
    }
}

}  // namespace
