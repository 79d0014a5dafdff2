#pragma once
// Keeps SIGPIPE from the calling thread while it lives. The program treats SIGPIPE as a
// last-gasp signal, and the INDI client library writes to its socket with write(), which
// raises SIGPIPE when the server has gone. Every call into the library that may write runs
// under this guard: the signal is blocked, and one the calls raised is taken off the thread
// before the mask is put back. Threads the library starts meanwhile inherit the block, so
// their writes raise nothing either. A SIGPIPE already pending before is left as it was.
#include <csignal>

class CSigpipeGuard {
public:
    CSigpipeGuard();
    ~CSigpipeGuard();
    CSigpipeGuard(const CSigpipeGuard&) = delete;
    CSigpipeGuard& operator=(const CSigpipeGuard&) = delete;

private:
    sigset_t m_previous{};
    bool m_wasPending = false;
};
