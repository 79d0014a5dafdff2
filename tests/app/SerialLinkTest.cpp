// The link to the control box: connect, disconnect, the text the box sends, and the
// device going away, against a pseudo-terminal standing in for the box.
#include "tests/support/PanelFixture.h"

#include "platform/dialog/Window.h"
#include "serial/PortDirectory.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QSerialPort>

#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace std::string_literals;

// Drives the control-box panel against a pseudo-terminal that plays the box, checking connect and
// disconnect, what the status log shows for bytes the box sends, and what happens when the device
// closes or is swapped for a new node. Each test starts the panel through PanelFixture, clicks
// controls or writes to the terminal's master side, then polls the status text, the message boxes
// caught in m_boxes and the bytes that reached the wire. Parameterised suites vary how a port
// fails to open, which bytes arrive, and whether a motion was running when the cable came out.
const QString kGreeting = QStringLiteral("통신상태창입니다.");
const QString kConnected = QStringLiteral("9600COM1로 연결되었습니다.");
const QString kDisconnected = QStringLiteral("\r\n연결이 끊겼습니다.");

class SerialLinkTest : public PanelFixture {
protected:
    // The base fixture must be set up before StartPanel, because the panel is built on what
    // PanelFixture::SetUp prepares.
    void SetUp() override
    {
        PanelFixture::SetUp();
        StartPanel();
    }

    bool WaitForStatus(const QString& expected)
    {
        // Polls up to kWaitMs for an exact match of the whole log, so any extra or missing line,
        // or a text that only appears in passing, fails the wait.
        return QTest::qWaitFor([&] { return StatusText() == expected; }, kWaitMs);
    }

    // A notification as the panel posts the port's events, under the registered name;
    // handled before this returns.
    void Notify(WPARAM events)
    {
        // Registering the same name returns the same message id the panel registered, so the post
        // reaches the panel's serial handler with events as its WPARAM.
        const UINT notification = RegisterWindowMessageA("CSerialWnd_DefaultComMsg");
        ASSERT_TRUE(PostMessage(Panel().GetSafeHwnd(), notification, events, 0));
        // Dispatches the posted message now, so the caller sees its effect without waiting on the
        // event loop.
        QCoreApplication::sendPostedEvents();
    }
};

TEST_F(SerialLinkTest, Connect_ReplacesLogWithRateAndPortAndStartsReadout)
{
    Click(IDC_CONNECT);
    EXPECT_TRUE(Panel().IsLinkOpen());
    EXPECT_EQ(StatusText(), kConnected);
    EXPECT_EQ(ControlTextOf(IDC_STATUS), kConnected);
    EXPECT_TRUE(ReadoutTimerRunning());
    EXPECT_EQ(Panel().ReadoutTimerId(), 10004u);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
}

TEST_F(SerialLinkTest, ConnectAtAnotherRate_LogNamesThatRate)
{
    // The status line puts the rate in front of the port name, so 1200 must replace 9600 in the
    // expected text.
    LinkSettings::baudRate = 1200;
    Connect();
    EXPECT_EQ(StatusText(), QStringLiteral("1200COM1로 연결되었습니다."));
}

// VESKORA_COM1 names a path relative to the working directory: the file there, not one
// under /dev.
TEST_F(SerialLinkTest, RelativePortPath_OpensTheFileInTheWorkingDirectory)
{
    // The link is created in the working directory, so the port only opens if the name is resolved
    // from there and not from /dev.
    std::filesystem::create_symlink(Box().SlavePath(), "myport");
    setenv("VESKORA_COM1", "myport", 1);
    Connect();
    EXPECT_EQ(StatusText(), kConnected);
    Click(IDC_DEC_MINUS);
    // One click must put exactly one byte on the wire, which shows the bytes really went through
    // the relative link.
    EXPECT_EQ(WireBytes(), "L");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
}

// ---- a port that cannot be opened ----

// Whatever keeps the port from opening, for as long as it lives.
using PortBlock = std::shared_ptr<void>;

struct UnopenableCase {
    const char* name;
    std::function<PortBlock(PanelFixture&)> block;
    std::vector<std::string> reason;  // what the status log's added line must say

    friend void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }
};

class UnopenablePortTest : public SerialLinkTest,
                           public ::testing::WithParamInterface<UnopenableCase> {
protected:
    void SetUp() override
    {
        SerialLinkTest::SetUp();
        // The one adapter the system lists, named when the device asked for is missing.
        m_previousLister = SetSerialDeviceLister(
            [] { return std::vector<SerialDevice>{{"/dev/ttyACM3", "USB modem", "Maker", "X9", {}}}; });
    }
    void TearDown() override
    {
        // The lister is restored before the base teardown closes the panel.
        SetSerialDeviceLister(std::move(m_previousLister));
        SerialLinkTest::TearDown();
    }
    SerialDeviceLister m_previousLister;
};

// The panel's own refusal box comes first, worded as it always was; the reason follows in the status log.
TEST_P(UnopenablePortTest, ConnectShowsErrorBoxThenTheReasonInTheLog)
{
    // The block stays alive until the test ends, so the port is still held or missing when the
    // click happens; an empty PortBlock blocks nothing by itself.
    const PortBlock block = GetParam().block(*this);
    // Read after the block runs, because MissingDevice changes VESKORA_COM1 inside its block.
    const std::string device = std::getenv("VESKORA_COM1");
    Click(IDC_CONNECT);

    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << BoxTexts();
    const MessageBoxRequest& box = m_boxes.Boxes()[0];
    EXPECT_EQ(box.text, "COM1 포트를 열 수 없습니다.");
    EXPECT_TRUE(box.type & MB_ICONERROR);
    EXPECT_EQ(box.caption, ProgramTitle());
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_EQ(ControlTextOf(IDC_RA_TEXT), QString());
    EXPECT_FALSE(ReadoutTimerRunning());
    EXPECT_FALSE(Panel().WatchingForReplug());

    // The log must keep the greeting and add exactly one line after it, naming the device and
    // every part of the case's reason.
    const QString prefix = kGreeting + QStringLiteral("\r\n");
    ASSERT_TRUE(StatusText().startsWith(prefix)) << StatusText().toStdString();
    const std::string added = StatusText().mid(prefix.size()).toStdString();
    EXPECT_EQ(added.find('\n'), std::string::npos) << added;
    EXPECT_NE(added.find(device), std::string::npos) << added;
    for (const std::string& part : GetParam().reason)
        EXPECT_NE(added.find(part), std::string::npos) << added << "\nlacks: " << part;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnopenablePortTest,
    ::testing::Values(
        UnopenableCase{"MissingDevice",
                       [](PanelFixture&) {
                           setenv("VESKORA_COM1", "/nonexistent/veskora-box", 1);
                           // Nothing has to be held: the path itself does not exist.
                           return PortBlock();
                       },
                       {"장치가 없습니다", "지금 있는 포트: /dev/ttyACM3"}},
        // Another port object of this program holds it.
        UnopenableCase{"PortInUse",
                       [](PanelFixture&) {
                           // A second port on the box's own device, opened inside this process;
                           // releasing the PortBlock destroys it and so frees the device.
                           auto other = std::make_shared<QSerialPort>(
                               QString::fromLocal8Bit(std::getenv("VESKORA_COM1")));
                           EXPECT_TRUE(other->open(QIODevice::ReadWrite));
                           return PortBlock(other);
                       },
                       {"다른 프로그램이 쓰고 있습니다"}},
        // Another program holds it, locked as Qt Serial Port locks a port.
        UnopenableCase{"HeldByAnotherProgram",
                       [](PanelFixture&) {
                           // The deleter closes the helper's stdin and waits up to 5 s for it to
                           // finish before freeing it, so the lock goes away with the PortBlock.
                           auto holder = std::shared_ptr<QProcess>(new QProcess, [](QProcess* process) {
                               process->closeWriteChannel();
                               process->waitForFinished(5000);
                               delete process;
                           });
                           holder->start(QStringLiteral(VESKORA_PORT_HOLDER),
                                         {QString::fromLocal8Bit(std::getenv("VESKORA_COM1"))});
                           // Waiting for "held\n" ensures the helper has taken the port before the
                           // panel tries to open it.
                           EXPECT_TRUE(holder->waitForReadyRead(5000));
                           EXPECT_EQ(holder->readAllStandardOutput(), "held\n");
                           return PortBlock(holder);
                       },
                       {"다른 프로그램이 쓰고 있습니다"}},
        // A device node this user may not open. Run as root, the case runs as the
        // unprivileged user "nobody" for the click, as root may open anything.
        UnopenableCase{"NoPermission",
                       [](PanelFixture&) {
                           // Mode 0 removes every permission bit from the device node.
                           EXPECT_EQ(chmod(std::getenv("VESKORA_COM1"), 0), 0);
                           if (geteuid() != 0)
                               return PortBlock();
                           EXPECT_EQ(seteuid(65534), 0);
                           // The deleter switches back to uid 0 when the block is released, after
                           // the click and its checks.
                           return PortBlock(nullptr, [](void*) { EXPECT_EQ(seteuid(0), 0); });
                       },
                       {"접근 권한이 없습니다", "dialout", "sudo usermod -aG dialout $USER"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialLinkTest, ConnectWhileConnected_NamesCurrentPortAndKeepsTheLink)
{
    Connect();
    // The settings changed meanwhile: the box names the new name, the old link stays.
    LinkSettings::portName = "COM2";
    Click(IDC_CONNECT);

    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << BoxTexts();
    EXPECT_EQ(m_boxes.Boxes()[0].text, "COM2 포트를 열 수 없습니다.");
    EXPECT_TRUE(m_boxes.Boxes()[0].type & MB_ICONERROR);
    EXPECT_TRUE(Panel().IsLinkOpen());
    EXPECT_TRUE(ReadoutTimerRunning());
    EXPECT_EQ(StatusText(), kConnected + QStringLiteral("\r\n이미 연결되어 있습니다. 다른 포트를 쓰려면 먼저 연결을 끊으십시오."));
    // A reply on the old link still reaches the log and replaces it, which proves the link kept
    // working.
    ASSERT_TRUE(Box().WriteMaster("ok\r"));
    EXPECT_TRUE(WaitForStatus(QStringLiteral("ok\r\n"))) << StatusText().toStdString();
}

// ---- disconnect ----

TEST_F(SerialLinkTest, DisconnectBeforeConnect_AsksToConnectFirst)
{
    Click(IDC_DISCONNECT);
    // The status control and the log text must match, and no box appears: only a line is added.
    EXPECT_EQ(StatusText(), kGreeting + QStringLiteral("\r\n먼저 연결하십시오."));
    EXPECT_EQ(ControlTextOf(IDC_STATUS), StatusText());
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
}

TEST_F(SerialLinkTest, ConnectDisconnectConnect_SecondConnectReplacesWholeLog)
{
    Click(IDC_CONNECT);
    Click(IDC_DISCONNECT);
    EXPECT_EQ(StatusText(), kConnected + kDisconnected);
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_FALSE(ReadoutTimerRunning());

    // The second connect replaces the whole log, including the earlier disconnect line.
    Click(IDC_CONNECT);
    EXPECT_EQ(StatusText(), kConnected);
    EXPECT_TRUE(Panel().IsLinkOpen());
    EXPECT_TRUE(ReadoutTimerRunning());
}

// ---- what the box sends ----

struct ReceiveCase {
    const char* name;
    std::string bytes;
    QString shown;

    friend void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }
};

// Each case writes its bytes on a fresh link and expects the log to become exactly c.shown.
class ReceiveTest : public SerialLinkTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveTest, LogShowsOnlyWhatThisNotificationRead)
{
    const ReceiveCase& c = GetParam();
    Connect();
    ASSERT_TRUE(Box().WriteMaster(c.bytes));
    EXPECT_TRUE(WaitForStatus(c.shown)) << StatusText().toStdString();
    EXPECT_EQ(ControlTextOf(IDC_STATUS), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveTest,
    ::testing::Values(
        ReceiveCase{"TwoLettersAndCr", "ok\r", QStringLiteral("ok\r\n")},
        ReceiveCase{"CrLf", "\r\n", QStringLiteral("\r\n\n")},
        ReceiveCase{"LoneLfAsItCame", "a\nb", QStringLiteral("a\nb")},
        ReceiveCase{"Hangul", "\xC7\xD1\xB1\xDB\r", QStringLiteral("한글\r\n")},
        ReceiveCase{"UndecodableByte", "A\xFF\r", QStringLiteral("A\uFFFD\r\n")},
        ReceiveCase{"NulInside", "a\0b"s, QStringLiteral("a") + QChar(0) + QStringLiteral("b")}),
    [](const auto& info) { return std::string(info.param.name); });

// Every text the status log box is given, in order, without repeats.
class StatusHistory {
public:
    explicit StatusHistory(QWidget* status)
    {
        // m_context is the receiver, so the connection ends when the history is destroyed and the
        // lambda never sees a dead this.
        QObject::connect(qobject_cast<QPlainTextEdit*>(status), &QPlainTextEdit::textChanged,
                         &m_context, [this, status] {
                             const QString text = ControlText(status);
                             // Only changes from the last recorded text are kept, so a repeated
                             // set of the same text counts once.
                             if (m_texts.isEmpty() || m_texts.back() != text)
                                 m_texts << text;
                         });
    }
    QStringList m_texts;

private:
    QObject m_context;
};

// Every tenth byte is a CR and the others are letters, e.g. Pattern(10) is "abcdefghi\r" and bytes
// 10 to 18 run from 'k' to 's'.
std::string Pattern(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += i % 10 == 9 ? '\r' : static_cast<char>('a' + i % 26);
    return bytes;
}

// Mirrors the log's display: each CR becomes CRLF and every other byte becomes one Latin-1
// character.
QString ShownAs(const std::string& bytes)
{
    QString text;
    for (char byte : bytes)
        text += byte == '\r' ? QStringLiteral("\r\n") : QString(QLatin1Char(byte));
    return text;
}

TEST_F(SerialLinkTest, Receive250Bytes_ThreeReadsEachReplacingTheLog)
{
    Connect();
    const std::string bytes = Pattern(250);
    StatusHistory history(Control(IDC_STATUS));
    ASSERT_TRUE(Box().WriteMaster(bytes));
    ASSERT_TRUE(WaitForStatus(ShownAs(bytes))) << StatusText().toStdString();

    // The log must show the first 100 bytes, then the first 200, then all 250, with no other text
    // in between.
    const QStringList expected{ShownAs(bytes.substr(0, 100)), ShownAs(bytes.substr(0, 200)),
                               ShownAs(bytes)};
    EXPECT_EQ(history.m_texts, expected);
}

TEST_F(SerialLinkTest, ReceiveExactly100Bytes_ShowsThemAll)
{
    Connect();
    const std::string bytes = Pattern(100);
    StatusHistory history(Control(IDC_STATUS));
    ASSERT_TRUE(Box().WriteMaster(bytes));
    ASSERT_TRUE(WaitForStatus(ShownAs(bytes))) << StatusText().toStdString();
    // With exactly 100 bytes the history holds a single text, so no second, empty update follows.
    EXPECT_EQ(history.m_texts, QStringList{ShownAs(bytes)});
}

TEST_F(SerialLinkTest, DataNotificationThatReadsNothing_EmptiesTheLog)
{
    Connect();
    ASSERT_TRUE(Box().WriteMaster("ok\r"));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("ok\r\n")));

    // Nothing is waiting on the port, so the read gets no bytes and the log is set to empty.
    Notify(CSerialWnd::EEventRecv);
    EXPECT_EQ(StatusText(), QString());
    EXPECT_EQ(ControlTextOf(IDC_STATUS), QString());
}

TEST_F(SerialLinkTest, BreakAndErrorNotifications_ChangeNothing)
{
    Connect();
    ASSERT_TRUE(Box().WriteMaster("x"));
    Notify(CSerialWnd::EEventError);
    // Break and error events do not read the port, so the byte written before them is still
    // waiting.
    Notify(CSerialWnd::EEventBreak | (0x0008u << 16));
    EXPECT_EQ(StatusText(), kConnected);
    // The waiting byte is still there for the next data notification.
    EXPECT_TRUE(WaitForStatus(QStringLiteral("x")));
}

// ---- the box goes away ----

TEST_F(SerialLinkTest, FarEndClosed_PortClosesReadoutStopsLogSaysSo_ReconnectWorks)
{
    Connect();
    Box().CloseMaster();
    ASSERT_TRUE(WaitForStatus(kConnected + kDisconnected)) << StatusText().toStdString();
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_FALSE(ReadoutTimerRunning());
    // Runs any event still queued so that a second disconnect notice would show up before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(StatusText(), kConnected + kDisconnected);  // said once
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();

    // A new pseudo-terminal replaces the closed one, and a plain click must open it with no error
    // box.
    AttachBox(std::make_unique<PseudoTerminal>());
    Click(IDC_CONNECT);
    EXPECT_TRUE(Panel().IsLinkOpen()) << BoxTexts();
    EXPECT_EQ(StatusText(), kConnected);
    EXPECT_TRUE(ReadoutTimerRunning());
    ASSERT_TRUE(Box().WriteMaster("ok\r"));
    EXPECT_TRUE(WaitForStatus(QStringLiteral("ok\r\n"))) << StatusText().toStdString();
}

// ---- the cable pulled and plugged back in ----

struct ReplugCase {
    const char* name;
    bool motionInForce;  // RA+ went out before the cable came out
    std::string wire;    // all the new link carries
    const char* box;     // what the box that stays says, if one comes

    friend void PrintTo(const ReplugCase& c, std::ostream* os) { *os << c.name; }
};

class ReplugTest : public SerialLinkTest, public ::testing::WithParamInterface<ReplugCase> {
protected:
    // COM1 is a link the test moves, as the system moves a device's stable name to the
    // new node when an adapter comes back.
    void SetUp() override
    {
        SerialLinkTest::SetUp();
        // COM1 is reached through the link "box", so PlugBackIn can point it at a new node.
        std::filesystem::create_symlink(Box().SlavePath(), "box");
        setenv("VESKORA_COM1", "box", 1);
    }
    void PlugBackIn()
    {
        AttachBox(std::make_unique<PseudoTerminal>());
        std::filesystem::create_symlink(Box().SlavePath(), "box.new");
        // Renaming over the existing link replaces it in one step, so "box" never goes missing
        // while the panel watches for it.
        std::filesystem::rename("box.new", "box");
        setenv("VESKORA_COM1", "box", 1);
    }
    void PullOut()
    {
        Box().CloseMaster();
        // The link closes on its own once the master side is gone, and a watch for the device must
        // then be running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Panel().IsLinkOpen(); }, kWaitMs));
        EXPECT_TRUE(StatusText().endsWith(kDisconnected)) << StatusText().toStdString();
        EXPECT_TRUE(Panel().WatchingForReplug());
    }
};

TEST_P(ReplugTest, ReconnectsItselfAndStopsOnlyAMotionInForce)
{
    Connect();
    if (GetParam().motionInForce) {
        // Starts a motion so that the reconnect has something to stop.
        ASSERT_TRUE(Panel().SendMotionCommand(MotionCommand::RaPlus));
    }
    PullOut();
    const QString lost = StatusText();
    PlugBackIn();

    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().IsLinkOpen(); }, kWaitMs)) << StatusText().toStdString();
    EXPECT_FALSE(Panel().WatchingForReplug());
    EXPECT_TRUE(ReadoutTimerRunning());
    QString expected = lost + QStringLiteral("\r\nCOM1 장치가 돌아와 다시 연결되었습니다.");
    if (GetParam().motionInForce)
        expected += QStringLiteral("\r\n끊기기 전의 움직임이 남아 있을 수 있어 STOP을 보냈습니다.");
    EXPECT_EQ(StatusText(), expected);
    // The new link carries a single "S" when a motion was running and nothing otherwise.
    EXPECT_EQ(WireBytes(), GetParam().wire);
    // The box's reply to STOP soon replaces the status log: a box says it too.
    if (GetParam().box) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_boxes.Boxes().empty(); }, kWaitMs));
        EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{GetParam().box});
    } else {
        // Lets any late notification run before checking that no box appeared.
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplugTest,
                         ::testing::Values(ReplugCase{"MotionInForce_OneStop", true, "S",
                                                                      "COM1 장치가 돌아와 다시 연결되었습니다. 끊기기 전의 "
                                                                      "움직임이 남아 있을 수 있어 STOP을 보냈습니다."},
                                           ReplugCase{"NoMotion_NothingSent", false, "", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplugTest, DisconnectStopsTheWatch)
{
    Connect();
    PullOut();
    Click(IDC_DISCONNECT);
    // The disconnect ends the watch, and because the link was already closed the log asks to
    // connect first.
    EXPECT_FALSE(Panel().WatchingForReplug());
    EXPECT_TRUE(StatusText().endsWith(QStringLiteral("\r\n먼저 연결하십시오.")));
}

// A second, failed Connect while the device is away changes nothing of the watch.
TEST_F(ReplugTest, WatchOutlivesAFailedConnect)
{
    Connect();
    PullOut();
    // The device is gone, so this connect fails with one box, but the watch started by the earlier
    // close keeps running.
    Click(IDC_CONNECT);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << BoxTexts();
    EXPECT_TRUE(Panel().WatchingForReplug());
    // The boxes are cleared so that only what follows the replug could add new ones.
    m_boxes.Clear();
    PlugBackIn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Panel().IsLinkOpen(); }, kWaitMs)) << StatusText().toStdString();
}

}  // namespace
