/*
 * Classifies a port path before it is opened for writing, and on a terminal holds a read-only
 * descriptor until the probe is destroyed.
 */
#include "serial/TerminalDevice.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32

CTerminalProbe::CTerminalProbe(const std::string&) {}

CTerminalProbe::~CTerminalProbe() = default;

#else

namespace {

TerminalCheck FromErrno(int error)
{
    switch (error) {
    // A node with no device behind it counts as missing and a busy one as refused. Any other error
    // counts as not a terminal, so the caller refuses the path.
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return TerminalCheck::Missing;
    case EACCES:
    case EPERM:
    case EBUSY:
        return TerminalCheck::Refused;
    default:
        return TerminalCheck::NotTerminal;
    }
}

}  // namespace

CTerminalProbe::CTerminalProbe(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        m_result = FromErrno(errno);
        return;
    }
    if (!S_ISCHR(status.st_mode)) {
        m_result = TerminalCheck::NotTerminal;
        return;
    }
    m_fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A failed open leaves m_fd at -1, so the destructor closes nothing.
    if (m_fd < 0)
        m_result = FromErrno(errno);
    else if (isatty(m_fd) != 1)
        m_result = TerminalCheck::NotTerminal;
}

CTerminalProbe::~CTerminalProbe()
{
    if (m_fd >= 0)
        close(m_fd);
}

#endif
