// What reaches the mount when the program can only run async-signal-safe code: the prepared
// abort message, sent whole on its own connection, once; and that no write of ours or of
// the client library raises SIGPIPE, which the program treats as a last-gasp signal.
#include "mount/IndiEmergencyAbort.h"
#include "indi/SigpipeGuard.h"

#include <libindi/lilxml.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Number of SIGPIPE deliveries seen by CountSigpipe. It is atomic because a signal handler and the
// test thread both touch it, and each SigpipeCounter zeroes it when it is built.
std::atomic<int> g_sigpipes{0};

// Only increments, so a SIGPIPE shows up as a count the test can check instead of ending the test
// process.
void CountSigpipe(int)
{
    ++g_sigpipes;
}

// Counts SIGPIPE instead of dying of it, for the test's length.
class SigpipeCounter {
public:
    // Zeroing the count before installing the handler makes each test see only its own deliveries;
    // the action that was in force is saved in m_previous.
    SigpipeCounter()
    {
        g_sigpipes = 0;
        struct sigaction action {};
        action.sa_handler = CountSigpipe;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, &m_previous);
    }
    // Puts back the SIGPIPE action saved at construction, so the counting handler does not outlive
    // the test.
    ~SigpipeCounter() { sigaction(SIGPIPE, &m_previous, nullptr); }

private:
    struct sigaction m_previous {};
};

// Passing a null new set with SIG_BLOCK changes nothing and only reads the calling thread's
// current mask.
bool SigpipeBlocked()
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// A SIGPIPE can be pending only while it is blocked, so this is true only when one was raised and
// kept from delivery.
bool SigpipePending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// The guard must turn the write into a plain EPIPE failure and then leave no SIGPIPE counted, none
// pending and SIGPIPE not blocked.
TEST(SigpipeGuard, WriteToAClosedPeerFailsWithoutTheSignalAndTheMaskComesBack)
{
    const SigpipeCounter counter;
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // With the other end already closed, the write below meets a closed peer, which would
    // otherwise raise SIGPIPE.
    close(pair[1]);
    {
        const CSigpipeGuard guard;
        EXPECT_EQ(write(pair[0], "x", 1), -1);
        // errno is read inside the guard's scope, straight after the failing write.
        EXPECT_EQ(errno, EPIPE);
    }
    close(pair[0]);
    // No count and nothing pending after the scope ends means the signal from the write never
    // reached the handler, even once the mask came back.
    EXPECT_EQ(g_sigpipes, 0);
    EXPECT_FALSE(SigpipePending());
    EXPECT_FALSE(SigpipeBlocked());
}

// A SIGPIPE that was blocked and pending before the guard must still be pending and blocked after
// it; the guard may not consume it.
TEST(SigpipeGuard, ASigpipePendingBeforeIsLeftPending)
{
    const SigpipeCounter counter;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // The signal goes to this thread while blocked, so it waits as pending instead of reaching the
    // handler.
    pthread_kill(pthread_self(), SIGPIPE);
    { const CSigpipeGuard guard; }
    EXPECT_TRUE(SigpipePending());
    EXPECT_TRUE(SigpipeBlocked());
    // Unblocking lets the pending signal be delivered to CountSigpipe before pthread_sigmask
    // returns, which is why exactly one delivery is counted next.
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    EXPECT_EQ(g_sigpipes, 1);
}

// The message read back by the client library's own XML parser.
struct ParsedAbort {
    // The root's tag with its device and name attributes, then the first child's name attribute
    // and its text.
    std::string tag, device, property, element, state;
};

// Feeds the text one character at a time to lilxml. readXMLEle returns an element only when a
// top-level element closes, so the last completed one becomes root. When nothing completes, every
// field is left empty.
ParsedAbort Parse(const std::string& text)
{
    const std::unique_ptr<LilXML, decltype(&delLilXML)> parser(newLilXML(), delLilXML);
    char error[1024] = {};
    XMLEle* root = nullptr;
    for (const char c : text)
        if (XMLEle* done = readXMLEle(parser.get(), c, error))
            root = done;
    if (!root)
        return {};
    // With 1 the walk starts at the first child; a root without children leaves element and state
    // empty.
    XMLEle* one = nextXMLEle(root, 1);
    // The attribute strings are copied into std::string here, before delXMLEle frees the tree they
    // point into.
    ParsedAbort parsed{tagXMLEle(root), findXMLAttValu(root, "device"), findXMLAttValu(root, "name"),
                       one ? findXMLAttValu(one, "name") : "", one ? pcdataXMLEle(one) : ""};
    delXMLEle(root);
    return parsed;
}

TEST(IndiAbortMessage, AbortsTheNamedDeviceEvenWhenItsNameNeedsEscaping)
{
    // The second name holds each XML special character, so the round trip only matches if the
    // message escapes them and the parser restores them exactly.
    for (const std::string device : {"Telescope Simulator", "A&B \"C\" <D> 'E'"}) {
        const ParsedAbort parsed = Parse(IndiAbortMessage(device));
        EXPECT_EQ(parsed.tag, "newSwitchVector");
        EXPECT_EQ(parsed.device, device);
        EXPECT_EQ(parsed.property, "TELESCOPE_ABORT_MOTION");
        EXPECT_EQ(parsed.element, "ABORT");
        EXPECT_EQ(parsed.state, "On");
    }
}

// A loopback listener standing in for the server's end of the abort connection.
class Listener {
public:
    // Binding port 0 on loopback lets the kernel pick a free port, and getsockname reads it back.
    // A backlog of one serves the single abort connection. None of the calls' results are checked.
    Listener()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), size);
        listen(m_fd, 1);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (m_peer >= 0)
            close(m_peer);
        close(m_fd);
    }
    int Port() const { return m_port; }
    // Blocks until a client connects, so it must come after arming, which opens the connection.
    void Accept() { m_peer = accept(m_fd, nullptr, nullptr); }
    void ClosePeer()
    {
        // After this the client's next writes meet a closed peer.
        close(m_peer);
        m_peer = -1;
    }
    // Everything that arrives within the time.
    std::string Received(std::chrono::milliseconds within)
    {
        // Each poll waits up to `within` again, so reading ends once the peer has been silent that
        // long, or at end of file or a read error. With 50 ms and nothing sent, the result is "".
        std::string text;
        pollfd wait{m_peer, POLLIN, 0};
        char buffer[2048];
        while (poll(&wait, 1, static_cast<int>(within.count())) > 0) {
            const ssize_t n = read(m_peer, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    int m_fd = -1;
    int m_peer = -1;
    int m_port = 0;
};

// Arming and the motion flag are global state of the emergency abort, so TearDown clears both to
// keep them from leaking into the next test.
class IndiEmergencyAbortTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        DisarmIndiEmergencyAbort();
        SetIndiMotionMayBeInForce(false);
    }
    void Arm()
    {
        std::string error;
        // Arms for device "Mount" against the listener with a 2000 ms limit, then accepts so the
        // listener holds the server's end.
        ASSERT_TRUE(ArmIndiEmergencyAbort({"127.0.0.1", m_listener.Port(), "Mount"}, 2000ms, &error)) << error;
        m_listener.Accept();
    }
    Listener m_listener;
};

// Arming alone sends nothing. A send succeeds only while the motion flag is set, and only the
// first one does.
TEST_F(IndiEmergencyAbortTest, SentWholeOnceAndOnlyWhileAMotionMayBeInForce)
{
    EXPECT_FALSE(SendIndiEmergencyAbort());  // not armed
    Arm();
    EXPECT_FALSE(SendIndiEmergencyAbort());
    EXPECT_EQ(m_listener.Received(50ms), "");

    SetIndiMotionMayBeInForce(true);
    EXPECT_TRUE(SendIndiEmergencyAbort());
    EXPECT_FALSE(SendIndiEmergencyAbort());  // a second way out sends nothing more
    // The received bytes equal the prepared message exactly, so it went whole and the refused
    // second send added nothing.
    EXPECT_EQ(m_listener.Received(200ms), IndiAbortMessage("Mount"));
}

TEST_F(IndiEmergencyAbortTest, AGoneServerRaisesNoSigpipe)
{
    const SigpipeCounter counter;
    Arm();
    m_listener.ClosePeer();
    // The first send may still be taken by the kernel; the ones after meet a reset peer.
    for (int i = 0; i < 3; ++i) {
        SetIndiMotionMayBeInForce(true);
        SendIndiEmergencyAbort();
        usleep(20000);
    }
    EXPECT_EQ(g_sigpipes, 0);
}

TEST(IndiEmergencyAbort, NoServerMeansNotArmedWithTheReason)
{
    // A port bound and not listening: connecting to it is refused.
    const int bound = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&address), size), 0);
    getsockname(bound, reinterpret_cast<sockaddr*>(&address), &size);
    std::string error;
    // Arming must fail, must leave the abort unarmed, and must report an error that contains the
    // system's "refused".
    EXPECT_FALSE(ArmIndiEmergencyAbort({"127.0.0.1", ntohs(address.sin_port), "Mount"}, 500ms, &error));
    EXPECT_FALSE(IndiEmergencyAbortArmed());
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    close(bound);
}

}  // namespace
