/*
 * Prepares a mount abort that a signal handler can send. Arming builds the TELESCOPE_ABORT_MOTION
 * message, copies it into static storage and opens a separate connection to the server. The
 * handler then reads only lock-free atomics and the fixed buffer. SetIndiMotionMayBeInForce gates
 * the send, and the first send attempt clears that flag.
 */
#include "mount/IndiEmergencyAbort.h"

#include "indi/IndiSocket.h"

#include <libindi/lilxml.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Room for the message with the longest device name the client library keeps, every
// character of it escaped.
constexpr std::size_t kMaxMessage = 1024;

std::atomic<int> g_socket{-1};
std::atomic<bool> g_motionInForce{false};
std::atomic<std::size_t> g_length{0};
// ArmIndiEmergencyAbort fills this before it stores the length and the socket.
char g_message[kMaxMessage] = {};

// The handler reads these atomics, so each must work without a lock.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

struct XmlDeleter {
    void operator()(XMLEle* element) const { delXMLEle(element); }
};

}  // namespace

std::string IndiAbortMessage(const std::string& device)
{
    const std::unique_ptr<XMLEle, XmlDeleter> root(addXMLEle(nullptr, "newSwitchVector"));
    addXMLAtt(root.get(), "device", device.c_str());
    addXMLAtt(root.get(), "name", "TELESCOPE_ABORT_MOTION");
    XMLEle* abort = addXMLEle(root.get(), "oneSwitch");
    addXMLAtt(abort, "name", "ABORT");
    editXMLEle(abort, "On");
    // sprlXMLEle gives the length first; one byte more is allowed for, and the string is then cut
    // to the length sprXMLEle reports.
    std::string text(static_cast<std::size_t>(sprlXMLEle(root.get(), 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(sprXMLEle(text.data(), root.get(), 0)));
    return text;
}

bool ArmIndiEmergencyAbort(const IndiTarget& target, std::chrono::milliseconds timeout, std::string* error)
{
    // Disarming first closes any earlier connection, so arming twice leaves only the new one open.
    DisarmIndiEmergencyAbort();
    const std::string message = IndiAbortMessage(target.device);
    if (message.size() > kMaxMessage) {
        *error = "the abort message is longer than " + std::to_string(kMaxMessage) + " bytes";
        return false;
    }
    const int fd = ConnectIndiServer(target, timeout, error);
    if (fd < 0)
        return false;
    // The bytes are copied before the length and the socket are stored, so IndiEmergencyAbortArmed
    // turns true only after the message is in place.
    std::memcpy(g_message, message.data(), message.size());
    g_length.store(message.size());
    g_socket.store(fd);
    return true;
}

void DisarmIndiEmergencyAbort()
{
    const int fd = g_socket.exchange(-1);
    if (fd >= 0)
        close(fd);
}

bool IndiEmergencyAbortArmed()
{
    return g_socket.load() >= 0;
}

void SetIndiMotionMayBeInForce(bool inForce)
{
    g_motionInForce.store(inForce);
}

bool SendIndiEmergencyAbort()
{
    const int fd = g_socket.load();
    const std::size_t length = g_length.load();
    // exchange clears the flag even when the send then fails, so the abort goes out at most once
    // for each motion noted.
    if (fd < 0 || length == 0 || !g_motionInForce.exchange(false))
        return false;
    // errno is saved and restored because the interrupted code may still read it; MSG_NOSIGNAL
    // keeps a closed socket from raising SIGPIPE.
    const int savedErrno = errno;
    std::size_t done = 0;
    // A partial send continues from where it stopped, and EINTR retries; an error or a zero ends
    // the loop with a false result.
    while (done < length) {
        const ssize_t n = send(fd, g_message + done, length - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    errno = savedErrno;
    return done == length;
}
