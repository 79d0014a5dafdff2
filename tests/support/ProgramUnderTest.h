#pragma once
// The real program as a process, for the tests that run it whole: started in a folder of
// the test's on the offscreen platform (or with no display at all, as over SSH), and
// killed when the test ends however it ends, so no panel outlives its test.
#include <QProcess>
#include <QString>
#include <QStringList>

class CProgramUnderTest {
public:
    enum class Display { Offscreen, None };

    CProgramUnderTest(const QString& program, const QString& folder, Display display = Display::Offscreen);
    ~CProgramUnderTest();
    CProgramUnderTest(const CProgramUnderTest&) = delete;
    CProgramUnderTest& operator=(const CProgramUnderTest&) = delete;

    // False when the program could not be started.
    bool Start(const QStringList& arguments);
    // Waits up to ms for an end the program comes to by itself.
    bool WaitForEnd(int ms);
    // SIGTERM, as the desktop session sends it, then waits up to ms for the end.
    bool Terminate(int ms);
    // The exit code of an end the program came to; -1 after a crash or a kill.
    int ExitCode() const;
    QProcess& Process() { return m_process; }

private:
    const QString m_program;
    QProcess m_process;
};
