/*
 * Keeps the port descriptor, the STOP bytes and a motion flag in static storage for use from a
 * signal handler. Arming copies the bytes before it publishes the descriptor. Motion updates only
 * flip the flag. SendEmergencyStop then writes the bytes with raw write calls, at most once per
 * time the flag is set.
 */
#include "serial/EmergencyStop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The array holds one byte more than the cap; only g_stopLength bytes are ever sent, so no
// terminator is read.
constexpr std::size_t kMaxStopBytes = 15;
// A non-blocking port whose output queue is full: try a little longer, never for good.
constexpr int kBusyRetries = 1000;

// Lock-free atomics are the only shared state a signal handler may read.
std::atomic<int> g_descriptor{-1};
std::atomic<bool> g_motionInForce{false};
char g_stopBytes[kMaxStopBytes + 1] = {};
std::atomic<std::size_t> g_stopLength{0};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

}  // namespace

void ArmEmergencyStop(int descriptor, const std::string& stopBytes)
{
    // Disarming before the copy means a handler running meanwhile sees -1 and never sends
    // half-replaced bytes; the descriptor is published last.
    g_descriptor.store(-1);
    const std::size_t length = stopBytes.size() < kMaxStopBytes ? stopBytes.size() : kMaxStopBytes;
    std::memcpy(g_stopBytes, stopBytes.data(), length);
    g_stopLength.store(length);
    g_descriptor.store(descriptor);
}

void DisarmEmergencyStop()
{
    g_descriptor.store(-1);
}

void SetMotionMayBeInForce(bool inForce)
{
    g_motionInForce.store(inForce);
}

bool SendEmergencyStop()
{
    const int descriptor = g_descriptor.load();
    const std::size_t length = g_stopLength.load();
    // exchange both tests and clears the flag, so two handlers cannot both send. When disarmed,
    // the flag is left as it was.
    if (descriptor < 0 || length == 0 || !g_motionInForce.exchange(false))
        return false;
    // write may change errno. It is put back so the code the signal interrupted sees its own
    // value.
    const int savedErrno = errno;
    std::size_t done = 0;
    int busy = 0;
    while (done < length) {
#ifdef _WIN32
        const int n = _write(descriptor, g_stopBytes + done, static_cast<unsigned>(length - done));
#else
        const ssize_t n = write(descriptor, g_stopBytes + done, length - done);
#endif
        // EINTR retries without limit; EAGAIN retries at most 999 times. Any other error, or a
        // write of 0 bytes, gives up.
        if (n < 0 && (errno == EINTR || (errno == EAGAIN && ++busy < kBusyRetries)))
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    errno = savedErrno;
    return done == length;
}
