/*
 * Exercises CSerialWnd against a pseudo-terminal: the fixture points VESKORA_COM1 at the
 * terminal's slave side, so opening COM1 reaches it, and the test plays the device through the
 * master side. Event words the port reports land in CEventLog, whose count of receive
 * notifications lets ReceiveAll wait for more data instead of polling. The tests cover exact byte
 * transfer both ways, rate changes, refusal of bad names and of paths that are not terminals, and
 * the open, close and lost-device life cycle. They also check that no event or gone handler fires
 * after a deliberate close.
 */
#include "serial/SerialPort.h"

#include "platform/codepage/Cp949.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnv.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Upper bound for every wait on the event loop; a test that reaches it fails instead of hanging.
constexpr int kWaitMs = 5000;

// ---- the port on a pseudo-terminal ----

// Records the event words the port reports, as the panel's handler would get them.
class CEventLog {
public:
    // Appended in arrival order; tests read front() as the first report and back() as the last.
    std::vector<DWORD> events;

    CSerialWnd::EventHandler Handler()
    {
        // The lambda captures this, so the log must outlive every port given the handler; the
        // fixture member does, because the fixture is destroyed after each test body's local
        // ports.
        return [this](DWORD word) { events.push_back(word); };
    }

    int DataNotifications() const
    {
        // Counts words whose low half has the receive flag set; other flags in the same word do
        // not stop it from counting.
        int count = 0;
        for (DWORD word : events)
            count += (LOWORD(word) & CSerialWnd::EEventRecv) != 0;
        return count;
    }
};

class SerialPortTest : public ::testing::Test {
protected:
    // Without a pseudo-terminal no test here can run, so each one fails at this point and its body
    // is skipped.
    void SetUp() override { ASSERT_TRUE(m_box.IsValid()) << "no pseudo-terminal"; }

    // Connects as the panel does: open, line settings, handshaking off.
    void Connect(CSerialWnd& port)
    {
        // An ASSERT inside a void helper returns only from the helper, so after a failed open the
        // calling test still continues.
        ASSERT_EQ(port.Open("COM1", m_log.Handler()), 0);
        port.Setup(9600);
        port.SetupHandshaking(CSerialWnd::EHandshakeOff);
        ASSERT_TRUE(port.IsOpen());
    }

    // Reads chunk by chunk, each read of at most chunkSize bytes, waiting for the next
    // data notification whenever nothing is buffered, until count bytes have come.
    std::string ReceiveAll(CSerialWnd& port, std::size_t count, std::size_t chunkSize = 100)
    {
        std::string bytes;
        while (bytes.size() < count) {
            // chunkSize must not exceed the 100 bytes of this buffer.
            std::array<char, 100> buffer{};
            DWORD read = 0;
            EXPECT_EQ(port.Read(buffer.data(), chunkSize, &read), 0);
            EXPECT_LE(read, chunkSize);
            bytes.append(buffer.data(), read);
            // Only an empty read waits, and only for a notification newer than those already
            // logged; on timeout the loop ends and the caller's comparison shows the shortfall.
            if (read == 0) {
                const int seen = m_log.DataNotifications();
                if (!QTest::qWaitFor([&] { return m_log.DataNotifications() > seen; }, kWaitMs))
                    break;
            }
        }
        return bytes;
    }

    PseudoTerminal m_box;
    // Initialised after m_box because members are built in declaration order, so the slave path
    // exists when the variable is set.
    ScopedEnv m_env{"VESKORA_COM1", m_box.SlavePath()};
    CEventLog m_log;
};

// All 256 values from 0x00 to 0xFF in order, including NUL and bytes above 0x7F, so any
// translation or truncation shows up.
std::string AllByteValues()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

TEST_F(SerialPortTest, WriteSendsExactBytesWithoutTerminator)
{
    CSerialWnd port;
    Connect(port);

    const std::string everyByte = AllByteValues();
    DWORD written = 0;
    // The whole std::string is sent, embedded NUL included, so its size and not a C string length
    // decides how many bytes go out.
    EXPECT_EQ(port.Write(everyByte, &written), 0);
    EXPECT_EQ(written, everyByte.size());
    EXPECT_EQ(m_box.ReadMaster(everyByte.size()), everyByte);

    // A Hangul command typed in the dialog goes out as its code page bytes; the command
    // after it shows that nothing was appended.
    EXPECT_EQ(port.Write(Utf8ToCp949("가")), 0);
    EXPECT_EQ(port.Write("S"), 0);
    // Three bytes are read: the two the conversion produced and then S; an appended terminator
    // would take the place of S as the third byte.
    EXPECT_EQ(m_box.ReadMaster(3), "\xB0\xA1S");
}

// The panel closes the port right after its last command on exit: a write must have
// put its bytes on the line when it returns.
TEST_F(SerialPortTest, WriteThenCloseLosesNothing)
{
    CSerialWnd port;
    Connect(port);
    // After Close the master must still be able to read all 200 bytes.
    const std::string command(200, 'S');
    DWORD written = 0;
    EXPECT_EQ(port.Write(command, &written), 0);
    EXPECT_EQ(written, command.size());
    port.Close();
    EXPECT_EQ(m_box.ReadMaster(command.size()), command);
}

TEST_F(SerialPortTest, EveryPanelRateKeepsThePortWorking)
{
    CSerialWnd port;
    Connect(port);
    // Each rate is followed by reapplying the handshake setting and a one-byte round trip, so a
    // rate that leaves the port unusable fails under its own trace.
    for (DWORD rate : {1200u, 2400u, 4800u, 9600u, 14400u, 19200u}) {
        SCOPED_TRACE(rate);
        port.Setup(rate);
        port.SetupHandshaking(CSerialWnd::EHandshakeOff);
        EXPECT_EQ(port.Write("R"), 0);
        EXPECT_EQ(m_box.ReadMaster(1), "R");
    }
}

TEST_F(SerialPortTest, ReceivedBytesAreReportedAsDataEventAndRead)
{
    CSerialWnd port;
    Connect(port);
    ASSERT_TRUE(m_box.WriteMaster("OK\r"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_log.DataNotifications() > 0; }, kWaitMs));

    // The first report must be a pure receive word: the low half is exactly the receive flag and
    // the high half is zero.
    const DWORD first = m_log.events.front();
    EXPECT_EQ(LOWORD(first), CSerialWnd::EEventRecv);
    EXPECT_EQ(HIWORD(first), 0);

    EXPECT_EQ(ReceiveAll(port, 3), "OK\r");
    std::array<char, 100> buffer{};
    // Preset to a nonzero value to prove that Read stores zero when nothing is waiting.
    DWORD read = 99;
    EXPECT_EQ(port.Read(buffer.data(), buffer.size(), &read), 0);
    EXPECT_EQ(read, 0u) << "a read returns at once when nothing waits";
}

// Whoever opens without a handler still reads what came; the events go nowhere.
TEST_F(SerialPortTest, PortWithoutHandlerStillReceives)
{
    CSerialWnd port;
    ASSERT_EQ(port.Open("COM1", nullptr), 0);
    ASSERT_TRUE(m_box.WriteMaster("x"));
    std::array<char, 100> buffer{};
    DWORD read = 0;
    // With no handler there are no notifications to wait for, so the wait polls Read until it
    // returns bytes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return port.Read(buffer.data(), buffer.size(), &read) == 0 && read > 0; }, kWaitMs));
    EXPECT_EQ(std::string(buffer.data(), read), "x");
}

TEST_F(SerialPortTest, EveryByteValueIsReceivedUnchangedInBoundedReads)
{
    CSerialWnd port;
    Connect(port);
    const std::string everyByte = AllByteValues();
    ASSERT_TRUE(m_box.WriteMaster(everyByte));
    EXPECT_EQ(ReceiveAll(port, everyByte.size()), everyByte);

    ASSERT_TRUE(m_box.WriteMaster("ABCDE"));
    // A chunk size of 2 forces at least three reads for five bytes, each checked against the limit
    // inside ReceiveAll.
    EXPECT_EQ(ReceiveAll(port, 5, 2), "ABCDE");
}

TEST_F(SerialPortTest, OpenWhileOpenFailsAndKeepsTheLink)
{
    CSerialWnd port;
    Connect(port);
    // A second Open on the same object is refused and must not drop the existing link, which the
    // write below confirms.
    EXPECT_NE(port.Open("COM1", m_log.Handler()), 0);
    EXPECT_TRUE(port.IsOpen());

    CSerialWnd other;
    // A separate object is refused as well, because the device is already held.
    EXPECT_NE(other.Open("COM1", m_log.Handler()), 0) << "the device is held by the first port";
    EXPECT_FALSE(other.IsOpen());

    EXPECT_EQ(port.Write("U"), 0);
    EXPECT_EQ(m_box.ReadMaster(1), "U");
}

TEST_F(SerialPortTest, NamesOutsideCom1ToCom9AreNeverOpened)
{
    ScopedEnv missing("VESKORA_COM2", "/nonexistent/box");
    // COM2 points at a path that does not exist, so it fails too; the raw slave path is refused
    // even though it is a real terminal, because only COM names are accepted.
    for (const char* name : {"../x", "COMX", "COM10", "", "COM2", m_box.SlavePath().c_str()}) {
        SCOPED_TRACE(name);
        CSerialWnd port;
        EXPECT_NE(port.Open(name, m_log.Handler()), 0);
        EXPECT_FALSE(port.IsOpen());
    }
}

// Whatever a port name leads to that is not a terminal is refused, and a file or FIFO in
// the test's folder is not even opened: the folder's watch hears no open at all.
TEST_F(SerialPortTest, PathsThatAreNotTerminalsAreRefusedBeforeAnyOpenForWriting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string file = folder + "/file";
    const std::string fifo = folder + "/fifo";
    {
        FILE* created = std::fopen(file.c_str(), "w");
        ASSERT_NE(created, nullptr);
        std::fclose(created);
    }
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Non-blocking, so the read after the loop returns at once when no event was queued.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Any open or write of the folder or something in it would queue an event here, and the read
    // after the loop expects none.
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN | IN_MODIFY), 0);

    struct Case {
        std::string path;
        OpenError error;
    };
    // Every case is refused, but only the missing path reports NotFound; the file, FIFO, folder
    // and non-terminal devices all report Other.
    const Case cases[] = {
        {file, OpenError::Other},          {fifo, OpenError::Other},
        {folder, OpenError::Other},        {"/dev/null", OpenError::Other},
        {"/dev/zero", OpenError::Other},   {folder + "/missing", OpenError::NotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScopedEnv named("VESKORA_COM2", c.path);
        CSerialWnd port;
        EXPECT_NE(port.Open("COM2", m_log.Handler()), 0);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.LastOpenError(), c.error);
        // A refused open must leave the port unable to write.
        EXPECT_NE(port.Write("R"), 0);
    }
    std::array<char, 4096> events{};
    EXPECT_LE(read(watch, events.data(), events.size()), 0) << "a file in the folder was opened";
    close(watch);
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    // The file is still empty, so nothing was written to it.
    EXPECT_EQ(status.st_size, 0);
}

TEST_F(SerialPortTest, ClosedPortReadsNothingAndWritesFail)
{
    CSerialWnd port;
    std::array<char, 100> buffer{};
    // Preset to a nonzero value so the test shows Read and Write set the count to zero on a port
    // that was never opened.
    DWORD count = 7;
    EXPECT_NE(port.Read(buffer.data(), buffer.size(), &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_NE(port.Write("L", &count), 0);
    EXPECT_EQ(count, 0u);

    Connect(port);
    EXPECT_EQ(port.Close(), 0);
    EXPECT_FALSE(port.IsOpen());
    count = 7;
    // After Close only the count is checked, not Read's return value.
    port.Read(buffer.data(), buffer.size(), &count);
    EXPECT_EQ(count, 0u);
    EXPECT_NE(port.Write("L"), 0);
}

TEST_F(SerialPortTest, NothingIsReportedAfterClose)
{
    CSerialWnd port;
    int gone = 0;
    port.SetDeviceGoneHandler([&] { ++gone; });
    Connect(port);
    port.Close();
    // Runs whatever was queued while the port was open before taking the baseline.
    QCoreApplication::processEvents();
    const std::size_t before = m_log.events.size();

    m_box.WriteMaster("late");
    // Data and a hangup arrive only after the close; neither may produce an event or a call to the
    // gone handler.
    m_box.CloseMaster();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_log.events.size(), before);
    EXPECT_EQ(gone, 0) << "closing the port on purpose is not a lost device";
}

TEST_F(SerialPortTest, CloseReleasesTheDeviceForTheNextOpen)
{
    {
        CSerialWnd port;
        Connect(port);
        port.Close();
        // The same object must be able to connect again after Close.
        Connect(port);
        EXPECT_EQ(port.Write("D"), 0);
        EXPECT_EQ(m_box.ReadMaster(1), "D");
    }  // the destructor closes
    CSerialWnd next;
    // A fresh object can connect only if the destructor released the device.
    Connect(next);
}

TEST_F(SerialPortTest, LostDeviceClosesThePortAndCallsTheHandlerOnce)
{
    CSerialWnd port;
    int gone = 0;
    bool closedWhenCalled = false;
    std::size_t reportedWhenCalled = 0;
    // Records state at call time, so the test can check that the port was already closed and how
    // many events had been logged when the handler ran.
    port.SetDeviceGoneHandler([&] {
        ++gone;
        closedWhenCalled = !port.IsOpen();
        reportedWhenCalled = m_log.events.size();
    });
    Connect(port);

    // Closing the master side makes the slave side hang up, which the port sees as a lost device.
    m_box.CloseMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone > 0; }, kWaitMs));
    EXPECT_TRUE(closedWhenCalled);
    EXPECT_FALSE(port.IsOpen());
    ASSERT_FALSE(m_log.events.empty());
    EXPECT_NE(LOWORD(m_log.events.back()) & CSerialWnd::EEventError, 0) << "the loss is reported first";

    // Whatever was queued runs now; the port must not report again.
    QCoreApplication::processEvents();
    // A second pass also runs events queued by the first; neither pass may call the handler again
    // or log another event.
    QCoreApplication::processEvents();
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(m_log.events.size(), reportedWhenCalled);

    std::array<char, 100> buffer{};
    DWORD count = 7;
    port.Read(buffer.data(), buffer.size(), &count);
    EXPECT_EQ(count, 0u);
    EXPECT_NE(port.Write("S"), 0);
}

} // namespace
