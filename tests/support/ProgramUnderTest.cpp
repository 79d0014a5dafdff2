/*
 * Runs the program as a child QProcess in the given folder, with an environment built once in the
 * constructor: the offscreen platform, or every display variable removed. Start must come first;
 * WaitForEnd, Terminate and ExitCode read the same process, and the destructor kills a process
 * still running and waits for it.
 */
#include "tests/support/ProgramUnderTest.h"

#include <QProcessEnvironment>

#include <signal.h>

CProgramUnderTest::CProgramUnderTest(const QString& program, const QString& folder, Display display)
    : m_program(program)
{
    m_process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display == Display::Offscreen) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // With these gone the program has no display to connect to at all.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
    }
    m_process.setProcessEnvironment(environment);
}

CProgramUnderTest::~CProgramUnderTest()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool CProgramUnderTest::Start(const QStringList& arguments)
{
    m_process.start(m_program, arguments);
    return m_process.waitForStarted();
}

bool CProgramUnderTest::WaitForEnd(int ms)
{
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
}

bool CProgramUnderTest::Terminate(int ms)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    return WaitForEnd(ms);
}

int CProgramUnderTest::ExitCode() const
{
    // -1 while still running or after a crash or kill, so a killed program never reads as exit
    // code 0.
    return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
               ? m_process.exitCode()
               : -1;
}
