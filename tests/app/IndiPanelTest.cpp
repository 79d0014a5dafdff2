// The panel with --indi against a real indiserver running Debian's telescope simulator:
// "RS232 연결" joins the mount, the direction buttons and STOP move and stop it, every way
// out of the panel leaves it stopped, and a server killed mid-motion is told once, joined
// again and the motion aborted once. A second client (the probe) watches the simulator.
#include "mount/IndiEmergencyAbort.h"
#include "mount/IndiTarget.h"
#include "mount/IndiTexts.h"
#include "tests/app/PanelFixture.h"
#include "tests/mount/IndiProbe.h"
#include "tests/mount/IndiTestServer.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Values = std::map<std::string, CIndiProbe::Value>;

constexpr const char* kDevice = "Telescope Simulator";
// The simulator reads its axes every 250 ms.
constexpr auto kTick = 250ms;
constexpr int kReadyMs = 15000;

struct Coordinates {
    double ra = 0.0;   // hours
    double dec = 0.0;  // degrees
};

double RaHoursBetween(double a, double b)
{
    double d = b - a;
    if (d > 12.0)
        d -= 24.0;
    if (d < -12.0)
        d += 24.0;
    return d;
}

int Occurrences(const QString& text, const std::string& line)
{
    return static_cast<int>(text.count(QString::fromStdString(line)));
}

class IndiPanelTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        std::string error;
        ASSERT_TRUE(m_server.Start(0, &error)) << error;
        ConnectProbe();
        m_options.indiTarget = QString::fromStdString(FormatIndiTarget(Target()));
        StartPanel();
    }
    void TearDown() override
    {
        PanelFixture::TearDown();
        SetIndiMotionMayBeInForce(false);
    }

    void ConnectProbe()
    {
        m_probe = std::make_unique<CIndiProbe>(m_server.Port(), kDevice);
        ASSERT_TRUE(m_probe->Connect());
        ASSERT_TRUE(m_probe->PrepareTelescope()) << m_server.Log();
    }
    IndiTarget Target() const { return {"127.0.0.1", m_server.Port(), kDevice}; }

    // "RS232 연결" from the keyboard (a mouse click would latch Slew mode's next click),
    // and the panel's loop runs until the mount is ready.
    void ConnectPanel()
    {
        PressKeyOn(IDC_CONNECT);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().IsLinkOpen(); }, kReadyMs))
            << StatusText().toStdString() << m_server.Log();
    }

    Coordinates Now()
    {
        return {m_probe->Number("EQUATORIAL_EOD_COORD", "RA"), m_probe->Number("EQUATORIAL_EOD_COORD", "DEC")};
    }
    // The pointing's change from `from` once it has moved (the panel's loop runs meanwhile).
    Coordinates WaitForMove(const Coordinates& from)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const Coordinates now = Now();
                return std::abs(RaHoursBetween(from.ra, now.ra)) > 3e-5 || std::abs(now.dec - from.dec) > 5e-4;
            },
            5000));
        const Coordinates now = Now();
        return {RaHoursBetween(from.ra, now.ra), now.dec - from.dec};
    }
    void ExpectStopped()
    {
        EXPECT_TRUE(m_probe->WaitFor(BothMotionsOff)) << "a motion switch stayed on";
        const Coordinates before = Now();
        std::this_thread::sleep_for(3 * kTick);
        const Coordinates after = Now();
        EXPECT_NEAR(RaHoursBetween(before.ra, after.ra), 0.0, 1e-7);
        EXPECT_NEAR(after.dec, before.dec, 1e-7);
    }

    CIndiTestServer m_server;
    std::unique_ptr<CIndiProbe> m_probe;
};

TEST_F(IndiPanelTest, Connect_SaysWhichMountAndLeavesTheBoxAlone)
{
    ConnectPanel();
    EXPECT_EQ(Occurrences(StatusText(), IndiConnectingText(FormatIndiTarget(Target()))), 1);
    EXPECT_EQ(Occurrences(StatusText(), IndiReadyText(FormatIndiTarget(Target()))), 1);
    EXPECT_EQ(WireBytes(), "");
}

struct ButtonCase {
    const char* name;
    int id;
    int ra, dec;  // the sign of the pointing's change

    friend void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }
};

class IndiButtonTest : public IndiPanelTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(IndiButtonTest, ClickMovesTheMountThatWayNextClickStopsIt)
{
    const ButtonCase& c = GetParam();
    ConnectPanel();
    const Coordinates start = Now();
    Click(c.id);
    const Coordinates moved = WaitForMove(start);
    EXPECT_EQ(moved.ra > 3e-5 ? 1 : moved.ra < -3e-5 ? -1 : 0, c.ra);
    EXPECT_EQ(moved.dec > 5e-4 ? 1 : moved.dec < -5e-4 ? -1 : 0, c.dec);
    EXPECT_EQ(Panel().Sky().raDirection, c.ra);
    EXPECT_EQ(Panel().Sky().decDirection, c.dec);

    Click(c.id);
    ExpectStopped();
    EXPECT_EQ(Panel().Sky().raDirection, 0);
    EXPECT_EQ(Panel().Sky().decDirection, 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, IndiButtonTest,
                         ::testing::Values(ButtonCase{"RaPlus", IDC_RA_PLUS, +1, 0},
                                           ButtonCase{"RaMinus", IDC_RA_MINUS, -1, 0},
                                           ButtonCase{"DecPlus", IDC_DEC_PLUS, 0, +1},
                                           ButtonCase{"DecMinus", IDC_DEC_MINUS, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class WayOut { StopKey, DisconnectButton, ExitButton, QuitSignal, LastGasp };

struct WayOutCase {
    const char* name;
    WayOut way;
};

class IndiWayOutTest : public IndiPanelTest, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(IndiWayOutTest, MotionInForce_TheWayOutLeavesTheMountStopped)
{
    ConnectPanel();
    const Coordinates start = Now();
    Click(IDC_RA_MINUS);
    WaitForMove(start);
    switch (GetParam().way) {
    case WayOut::StopKey: Panel().OnStopKey(); break;
    case WayOut::DisconnectButton: PressKeyOn(IDC_DISCONNECT); break;
    case WayOut::ExitButton: PressKeyOn(IDCANCEL); break;
    // What SIGTERM, SIGHUP and SIGINT do on the panel's thread.
    case WayOut::QuitSignal: Panel().Quit(); break;
    // What a last-gasp signal's handler and exit() send.
    case WayOut::LastGasp: EXPECT_TRUE(SendIndiEmergencyAbort()); break;
    }
    ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(Ways, IndiWayOutTest,
                         ::testing::Values(WayOutCase{"StopKey", WayOut::StopKey},
                                           WayOutCase{"DisconnectButton", WayOut::DisconnectButton},
                                           WayOutCase{"ExitButton", WayOut::ExitButton},
                                           WayOutCase{"QuitSignal", WayOut::QuitSignal},
                                           WayOutCase{"LastGasp", WayOut::LastGasp}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndiPanelTest, ServerKilledMidMotion_OneLineThenReconnectAbortsOnce)
{
    ConnectPanel();
    const Coordinates start = Now();
    Click(IDC_DEC_PLUS);
    WaitForMove(start);
    const int port = m_server.Port();
    m_probe.reset();
    m_server.Kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().WatchingForReplug(); }, kReadyMs)) << StatusText().toStdString();
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_EQ(Panel().Sky().decDirection, 0);
    // Polls against a server still down add no line.
    QTest::qWait(2500);

    std::string error;
    ASSERT_TRUE(m_server.Start(port, &error)) << error;
    ConnectProbe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().IsLinkOpen(); }, kReadyMs))
        << StatusText().toStdString() << m_server.Log();
    EXPECT_TRUE(m_probe->WaitFor([](const Values& v) { return v.at("TELESCOPE_ABORT_MOTION").updates >= 1; }));
    QTest::qWait(500);
    EXPECT_EQ(m_probe->Updates("TELESCOPE_ABORT_MOTION"), 1);

    const std::string lostText = IndiLostText(FormatIndiServer(Target()), "");
    const QString status = StatusText();
    EXPECT_EQ(Occurrences(status, lostText.substr(0, lostText.rfind('('))), 1) << status.toStdString();
    EXPECT_EQ(Occurrences(status, IndiAbortAfterLossText(kDevice)), 1) << status.toStdString();
    EXPECT_EQ(Occurrences(status, IndiConnectingText(FormatIndiTarget(Target()))), 2) << status.toStdString();
    EXPECT_FALSE(Panel().WatchingForReplug());
}

class IndiBadTargetTest : public PanelFixture {};

TEST_F(IndiBadTargetTest, ItsErrorIsALineAndNothingConnects)
{
    m_options.indiTarget = QStringLiteral("127.0.0.1:notaport/Telescope Simulator");
    StartPanel();
    PressKeyOn(IDC_CONNECT);
    const IndiTargetParse parsed = ParseIndiTarget(m_options.indiTarget.toStdString());
    ASSERT_FALSE(parsed.target);
    EXPECT_TRUE(StatusText().endsWith(QString::fromStdString("\r\n" + parsed.error))) << StatusText().toStdString();
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_EQ(WireBytes(), "");
}

}  // namespace
