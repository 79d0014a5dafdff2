/*
 * Plays the box's end of a pseudo-terminal. Open creates the master, then opens the slave and puts
 * it in raw mode. Poll drains what the program wrote without blocking, stamps each byte with the
 * clock and hands it to CBoxProtocol, whose reply Answer writes back on the master. CBoxProtocol
 * alone keeps the two axis directions the bytes set.
 */
#include "sim/ControlBox.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::string SystemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::string CBoxProtocol::Receive(std::uint8_t byte)
{
    // Bytes other than the five letters get no reply and change neither direction, even in
    // one-at-a-time mode.
    const bool known = byte == 'U' || byte == 'L' || byte == 'R' || byte == 'D' || byte == 'S';
    if (!known)
        return {};
    // In one-at-a-time mode 'U' after 'R' leaves RA at 0 and DEC at +1; otherwise both axes keep
    // running.
    if (m_oneAtATime)
        m_ra = m_dec = 0;
    switch (byte) {
    case 'U': m_dec = +1; break;  // DEC+
    case 'L': m_dec = -1; break;  // DEC-
    case 'R': m_ra = +1; break;   // RA+
    case 'D': m_ra = -1; break;   // RA-
    default: m_ra = m_dec = 0; break;  // STOP
    }
    return std::string("OK ") + static_cast<char>(byte) + '\r';
}

CControlBox::CControlBox() = default;

CControlBox::~CControlBox()
{
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    if (m_master >= 0)
        ::close(m_master);
}

bool CControlBox::Open(std::string* error)
{
    // Closes whatever was opened so far and resets it, so IsOpen stays false and a later Open
    // starts again from nothing.
    auto fail = [&](const char* what) {
        if (error)
            *error = SystemError(what);
        if (m_slaveHold >= 0)
            ::close(m_slaveHold);
        if (m_master >= 0)
            ::close(m_master);
        m_slaveHold = m_master = -1;
        m_slavePath.clear();
        return false;
    };
    if (IsOpen())
        return true;
    // Non-blocking, so Poll's read returns EAGAIN instead of waiting once the line is empty.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0)
        return fail("grantpt");
    if (::unlockpt(m_master) != 0)
        return fail("unlockpt");
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname_r");
    m_slavePath = name;
    m_slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveHold < 0)
        return fail("open slave");
    termios raw{};
    if (::tcgetattr(m_slaveHold, &raw) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&raw);
    if (::tcsetattr(m_slaveHold, TCSANOW, &raw) != 0)
        return fail("tcsetattr");
    return true;
}

std::size_t CControlBox::Poll()
{
    if (!IsOpen())
        return 0;
    std::size_t total = 0;
    std::uint8_t chunk[256];
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // nothing waiting (EAGAIN) or the line is down
        // Every byte of one read gets the same stamp, taken after the read.
        const double now = m_clock ? m_clock() : 0.0;
        for (ssize_t i = 0; i < n; ++i) {
            m_received.push_back({now, chunk[i]});
            const std::string reply = m_protocol.Receive(chunk[i]);
            if (!reply.empty())
                Answer(reply);
        }
        total += static_cast<std::size_t>(n);
    }
    return total;
}

void CControlBox::Answer(const std::string& line)
{
    // A reply nobody reads fills the line's buffer; the box then drops it, as a real
    // box talking to an unplugged cable would.
    std::size_t done = 0;
    while (done < line.size()) {
        // A short write goes round again from the first unwritten byte.
        const ssize_t n = ::write(m_master, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}
