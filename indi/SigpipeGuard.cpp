/*
 * Blocks SIGPIPE on the calling thread for the guard's life, then takes off any SIGPIPE raised
 * meanwhile before the earlier mask is restored.
 */
#include "indi/SigpipeGuard.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace {

sigset_t PipeOnly()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

}  // namespace

CSigpipeGuard::CSigpipeGuard()
{
    sigset_t pending;
    sigemptyset(&pending);
    // A SIGPIPE noted as already pending keeps the destructor from taking it off.
    m_wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    const sigset_t pipe = PipeOnly();
    pthread_sigmask(SIG_BLOCK, &pipe, &m_previous);
}

CSigpipeGuard::~CSigpipeGuard()
{
    if (!m_wasPending) {
        const sigset_t pipe = PipeOnly();
        const timespec now{};
        const int savedErrno = errno;
        // A zero timeout makes sigtimedwait poll: pending SIGPIPE is taken until none is left, and
        // errno is restored around the loop.
        while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
        }
        errno = savedErrno;
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}
