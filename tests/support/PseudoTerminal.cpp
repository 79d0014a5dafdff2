/*
 * Opens a non-blocking pseudo-terminal master, unlocks it, finds the slave's name and sets both
 * ends raw, then closes the slave so that only the port under test holds it; if any step fails
 * m_master stays -1, which IsValid reports. WriteMaster and ReadMaster loop on the non-blocking
 * master, pausing with QTest::qWait between tries so the event loop, where the port does its I/O,
 * keeps running, and give up at a deadline.
 */
#include "tests/support/PseudoTerminal.h"

#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        return;
    std::array<char, 128> name{};
    termios raw{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name.data(), name.size()) != 0 || tcgetattr(master, &raw) != 0) {
        close(master);
        return;
    }
    // Raw on both ends, so that every byte passes unchanged and nothing is echoed back
    // to the port.
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    // The slave is opened only long enough to set it raw, then closed for the port to open.
    const int slave = open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0 || tcgetattr(slave, &raw) != 0) {
        if (slave >= 0)
            close(slave);
        close(master);
        return;
    }
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    close(slave);
    // Set only once every step has succeeded, so a failure leaves the object invalid with no
    // descriptor kept.
    m_master = master;
    m_slavePath = name.data();
}

PseudoTerminal::~PseudoTerminal() { CloseMaster(); }

bool PseudoTerminal::WriteMaster(const std::string& bytes)
{
    std::size_t done = 0;
    // EAGAIN, EINTR or a zero-byte write waits 1 ms and retries until the 5 s deadline; any other
    // error fails at once.
    const QDeadlineTimer deadline(5000);
    while (m_master >= 0 && done < bytes.size() && !deadline.hasExpired()) {
        const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        else
            QTest::qWait(1);
    }
    // False on timeout or a closed master; an empty string is true.
    return done == bytes.size();
}

std::string PseudoTerminal::ReadMaster(std::size_t count, int timeoutMs)
{
    std::string bytes;
    const QDeadlineTimer deadline(timeoutMs);
    while (m_master >= 0 && bytes.size() < count && !deadline.hasExpired()) {
        std::array<char, 512> chunk{};
        // Never asks for more than is still wanted, so later bytes stay on the master for the next
        // call.
        const ssize_t n = read(m_master, chunk.data(), std::min(chunk.size(), count - bytes.size()));
        if (n > 0)
            bytes.append(chunk.data(), static_cast<std::size_t>(n));
        else
            QTest::qWait(1);  // the port writes from the event loop
    }
    // May be shorter than count, or empty after a timeout or on a closed master.
    return bytes;
}

void PseudoTerminal::CloseMaster()
{
    if (m_master >= 0)
        close(m_master);
    // Repeated calls do nothing; with -1 later reads and writes return at once.
    m_master = -1;
}
