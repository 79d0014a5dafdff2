// The link to the control box: connect, disconnect, the text the box sends, and the
// device going away, against a pseudo-terminal standing in for the box.
#include "tests/app/PanelFixture.h"

#include "platform/dialog/Window.h"

#include <QPlainTextEdit>
#include <QSerialPort>

#include <filesystem>

namespace {

using namespace std::string_literals;

const QString kGreeting = QStringLiteral("통신상태창입니다.");
const QString kConnected = QStringLiteral("9600COM1로 연결되었습니다.");
const QString kDisconnected = QStringLiteral("\r\n연결이 끊겼습니다.");

class SerialLinkTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        StartPanel();
    }

    bool WaitForStatus(const QString& expected)
    {
        return QTest::qWaitFor([&] { return StatusText() == expected; }, kWaitMs);
    }

    // A notification as the port posts it; handled before this returns.
    void Notify(WPARAM events)
    {
        ASSERT_TRUE(PostMessage(Panel().GetSafeHwnd(), CSerialWnd::DefaultComMsg(), events, 0));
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
    LinkSettings::baudRate = 1200;
    Connect();
    EXPECT_EQ(StatusText(), QStringLiteral("1200COM1로 연결되었습니다."));
}

// VESKORA_COM1 names a path relative to the working directory: the file there, not one
// under /dev.
TEST_F(SerialLinkTest, RelativePortPath_OpensTheFileInTheWorkingDirectory)
{
    std::filesystem::create_symlink(Box().SlavePath(), "myport");
    setenv("VESKORA_COM1", "myport", 1);
    Connect();
    EXPECT_EQ(StatusText(), kConnected);
    Click(IDC_DEC_MINUS);
    EXPECT_EQ(WireBytes(), "L");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
}

// ---- a port that cannot be opened ----

struct UnopenableCase {
    const char* name;
    std::function<std::unique_ptr<QSerialPort>(PanelFixture&)> block;

    friend void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }
};

class UnopenablePortTest : public SerialLinkTest,
                           public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenablePortTest, ConnectShowsErrorBoxAndChangesNothing)
{
    const std::unique_ptr<QSerialPort> holder = GetParam().block(*this);
    Click(IDC_CONNECT);

    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << BoxTexts();
    const MessageBoxRequest& box = m_boxes.Boxes()[0];
    EXPECT_EQ(box.text, "COM1 포트를 열 수 없습니다.");
    EXPECT_TRUE(box.type & MB_ICONERROR);
    EXPECT_EQ(box.caption, ProgramTitle());
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_EQ(StatusText(), kGreeting);
    EXPECT_EQ(ControlTextOf(IDC_RA_TEXT), QString());
    EXPECT_FALSE(ReadoutTimerRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnopenablePortTest,
    ::testing::Values(
        UnopenableCase{"MissingDevice",
                       [](PanelFixture&) {
                           setenv("VESKORA_COM1", "/nonexistent/veskora-box", 1);
                           return std::unique_ptr<QSerialPort>();
                       }},
        // Another program holds the port.
        UnopenableCase{"PortInUse",
                       [](PanelFixture&) {
                           auto other = std::make_unique<QSerialPort>(
                               QString::fromLocal8Bit(std::getenv("VESKORA_COM1")));
                           EXPECT_TRUE(other->open(QIODevice::ReadWrite));
                           return other;
                       }}),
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
    EXPECT_EQ(StatusText(), kConnected);
    ASSERT_TRUE(Box().WriteMaster("ok\r"));
    EXPECT_TRUE(WaitForStatus(QStringLiteral("ok\r\n"))) << StatusText().toStdString();
}

// ---- disconnect ----

TEST_F(SerialLinkTest, DisconnectBeforeConnect_AsksToConnectFirst)
{
    Click(IDC_DISCONNECT);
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
        QObject::connect(qobject_cast<QPlainTextEdit*>(status), &QPlainTextEdit::textChanged,
                         &m_context, [this, status] {
                             const QString text = ControlText(status);
                             if (m_texts.isEmpty() || m_texts.back() != text)
                                 m_texts << text;
                         });
    }
    QStringList m_texts;

private:
    QObject m_context;
};

std::string Pattern(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += i % 10 == 9 ? '\r' : static_cast<char>('a' + i % 26);
    return bytes;
}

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
    EXPECT_EQ(history.m_texts, QStringList{ShownAs(bytes)});
}

TEST_F(SerialLinkTest, DataNotificationThatReadsNothing_EmptiesTheLog)
{
    Connect();
    ASSERT_TRUE(Box().WriteMaster("ok\r"));
    ASSERT_TRUE(WaitForStatus(QStringLiteral("ok\r\n")));

    Notify(CSerialWnd::EEventRecv);
    EXPECT_EQ(StatusText(), QString());
    EXPECT_EQ(ControlTextOf(IDC_STATUS), QString());
}

TEST_F(SerialLinkTest, BreakAndErrorNotifications_ChangeNothing)
{
    Connect();
    ASSERT_TRUE(Box().WriteMaster("x"));
    Notify(CSerialWnd::EEventError);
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
    QCoreApplication::processEvents();
    EXPECT_EQ(StatusText(), kConnected + kDisconnected);  // said once
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();

    AttachBox(std::make_unique<PseudoTerminal>());
    Click(IDC_CONNECT);
    EXPECT_TRUE(Panel().IsLinkOpen()) << BoxTexts();
    EXPECT_EQ(StatusText(), kConnected);
    EXPECT_TRUE(ReadoutTimerRunning());
    ASSERT_TRUE(Box().WriteMaster("ok\r"));
    EXPECT_TRUE(WaitForStatus(QStringLiteral("ok\r\n"))) << StatusText().toStdString();
}

}  // namespace
