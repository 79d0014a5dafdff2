// The panel with --indi against a real indiserver running Debian's telescope simulator:
// "RS232 연결" joins the mount, the direction buttons and STOP move and stop it, every way
// out of the panel leaves it stopped, and a server killed mid-motion is told once, joined
// again and the motion aborted once. A second client (the probe) watches the simulator.
#include "app/MountSettingsDlg.h"
#include "indi/IndiTarget.h"
#include "mount/IndiEmergencyAbort.h"
#include "mount/IndiTexts.h"
#include "tests/support/PanelFixture.h"
#include "tests/indi/IndiProbe.h"
#include "tests/indi/IndiTestServer.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Values = std::map<std::string, CIndiProbe::Value>;

// Device name shared by the probe and by Target(), so both address the same simulator.
constexpr const char* kDevice = "Telescope Simulator";
// The simulator reads its axes every 250 ms.
constexpr auto kTick = 250ms;
// Upper bound in milliseconds for the panel to connect, or to rejoin after the server restarts.
constexpr int kReadyMs = 15000;

struct Coordinates {
    double ra = 0.0;   // hours
    double dec = 0.0;  // degrees
};

// Signed RA change from a to b, taken the short way round the 24-hour circle. For a = 23.9 and b =
// 0.1, d starts at -23.8, is below -12, and becomes +0.2 hours.
double RaHoursBetween(double a, double b)
{
    double d = b - a;
    if (d > 12.0)
        d -= 24.0;
    if (d < -12.0)
        d += 24.0;
    return d;
}

// Counts non-overlapping occurrences, letting tests require a status line to appear exactly once.
int Occurrences(const QString& text, const std::string& line)
{
    return static_cast<int>(text.count(QString::fromStdString(line)));
}

class IndiPanelTest : public PanelFixture {
protected:
    // Order matters: the server must run before the probe can use its port, and the mount must be
    // chosen before the panel starts. Port 0 is passed, and the actual port is read back later
    // through Port().
    void SetUp() override
    {
        PanelFixture::SetUp();
        std::string error;
        ASSERT_TRUE(m_server.Start(0, &error)) << error;
        ConnectProbe();
        ChooseMount();
        StartPanel();
    }
    // Virtual so a subclass can place the mount in the side file instead of the command-line
    // options; it runs before StartPanel.
    virtual void ChooseMount() { m_options.indiTarget = QString::fromStdString(FormatIndiTarget(Target())); }
    // Clears the flag set through SetIndiMotionMayBeInForce after the panel is torn down, so it
    // does not carry into the next test.
    void TearDown() override
    {
        PanelFixture::TearDown();
        SetIndiMotionMayBeInForce(false);
    }

    // Also called after a server restart, because the old probe is dropped along with the killed
    // server.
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
        // Two separate reads, so RA and Dec may come from different updates of the property.
        return {m_probe->Number("EQUATORIAL_EOD_COORD", "RA"), m_probe->Number("EQUATORIAL_EOD_COORD", "DEC")};
    }
    // The pointing's change from `from` once it has moved (the panel's loop runs meanwhile).
    Coordinates WaitForMove(const Coordinates& from)
    {
        // The thresholds, 3e-5 hours and 5e-4 degrees, are the ones the button test uses to read a
        // sign. A timeout only records a failure, and the current change is still returned.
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
        // Once both switches are off, the pointing must hold within 1e-7 over three simulator
        // ticks (750 ms), so a mount still drifting fails.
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

    // Makes gtest print the case's name rather than its raw bytes in failure messages.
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
    // Changes inside the threshold count as 0, so the axis a button does not drive must stay put.
    EXPECT_EQ(moved.ra > 3e-5 ? 1 : moved.ra < -3e-5 ? -1 : 0, c.ra);
    EXPECT_EQ(moved.dec > 5e-4 ? 1 : moved.dec < -5e-4 ? -1 : 0, c.dec);
    EXPECT_EQ(Panel().Sky().raDirection, c.ra);
    EXPECT_EQ(Panel().Sky().decDirection, c.dec);

    // A second click on the same button is the stop.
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

// Each value is one way the operator or the system can leave while a motion is in force; every one
// must end with the mount stopped.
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
    // RA- is already moving when each way out is taken.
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
    // The probe is dropped before the kill, and a new one is connected after the restart.
    m_probe.reset();
    m_server.Kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().WatchingForReplug(); }, kReadyMs)) << StatusText().toStdString();
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_EQ(Panel().Sky().decDirection, 0);
    EXPECT_EQ(Panel().CurrentStatus().link, LinkState::WatchingReplug);
    EXPECT_EQ(Panel().CurrentStatus().port.toStdString(), "INDI " + Target().device);
    // Polls against a server still down add no line.
    QTest::qWait(2500);

    std::string error;
    // Restarted on the same port so the target the panel kept finds the server again.
    ASSERT_TRUE(m_server.Start(port, &error)) << error;
    ConnectProbe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().IsLinkOpen(); }, kReadyMs))
        << StatusText().toStdString() << m_server.Log();
    // Waits for at least one abort, then 500 ms more so a late second abort would be counted; the
    // count must be exactly one.
    EXPECT_TRUE(m_probe->WaitFor([](const Values& v) { return v.at("TELESCOPE_ABORT_MOTION").updates >= 1; }));
    QTest::qWait(500);
    EXPECT_EQ(m_probe->Updates("TELESCOPE_ABORT_MOTION"), 1);

    const std::string lostText = IndiLostText(FormatIndiServer(Target()), "");
    const QString status = StatusText();
    // The text is cut at its last '(', so whatever detail the panel writes from there on does not
    // affect the count.
    EXPECT_EQ(Occurrences(status, lostText.substr(0, lostText.rfind('('))), 1) << status.toStdString();
    EXPECT_EQ(Occurrences(status, IndiAbortAfterLossText(kDevice)), 1) << status.toStdString();
    // Two connecting lines, one for the first join and one for the rejoin.
    EXPECT_EQ(Occurrences(status, IndiConnectingText(FormatIndiTarget(Target()))), 2) << status.toStdString();
    EXPECT_FALSE(Panel().WatchingForReplug());
}

// Chosen in "장치 설정" and kept in veskora.ini, with no --indi.
class IndiFromSettingsTest : public IndiPanelTest {
protected:
    void ChooseMount() override
    {
        // Kept in the side file with the Centring rate; m_options.indiTarget is left unset.
        SaveMotionTarget({MotionTargetKind::Indi, FormatIndiTarget(Target()), MountRate::Centring});
    }

    // Right-clicks the panel, picks "장치 설정" and runs drive on the window it opens; one
    // that drive leaves open is cancelled, so a failed check never hangs the test.
    bool OpenMountSettings(const std::function<void(QDialog*)>& drive)
    {
        bool driven = false;
        QTimer operatorAtDesk;
        // The zero-interval timer fires on each pass of the nested event loops that the menu and
        // dialog run. On one pass it clicks the menu entry; on a later pass it drives the dialog.
        QObject::connect(&operatorAtDesk, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) {
                    if (action->text() == QString::fromUtf8(kMountSettingsTitle))
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                }
                // Returns while the popup is up, so the dialog is handled on a later pass.
                return;
            }
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Ignores other dialogs, and the driven flag stops a second drive.
            if (driven || !dialog || dialog->windowTitle() != QString::fromUtf8(kMountSettingsTitle))
                return;
            driven = true;
            drive(dialog);
            // Rejected if still open, so the dialog's loop returns and sendEvent comes back.
            if (dialog->isVisible())
                dialog->reject();
        });
        operatorAtDesk.start(0);
        const QPoint at = Background();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, Window()->mapToGlobal(at));
        // sendEvent delivers synchronously, so by the time it returns, driven tells whether the
        // window opened.
        QApplication::sendEvent(Window(), &rightClick);
        return driven;
    }
};

TEST_F(IndiFromSettingsTest, RaPlusMovesTheMountKeptInVeskoraIni)
{
    ConnectPanel();
    const Coordinates start = Now();
    Click(IDC_RA_PLUS);
    EXPECT_GT(WaitForMove(start).ra, 3e-5);
    Click(IDC_RA_PLUS);
    ExpectStopped();
    EXPECT_EQ(WireBytes(), "");
}

TEST_F(IndiFromSettingsTest, WindowShowsTheKeptChoiceAndRefusesABadTarget)
{
    ASSERT_TRUE(OpenMountSettings([&](QDialog* dialog) {
        EXPECT_TRUE(dialog->findChild<QRadioButton*>(QStringLiteral("indi"))->isChecked());
        EXPECT_TRUE(dialog->findChild<QRadioButton*>(QStringLiteral("centringRate"))->isChecked());
        auto* target = dialog->findChild<QLineEdit*>(QStringLiteral("indiTarget"));
        EXPECT_EQ(target->text().toStdString(), FormatIndiTarget(Target()));
        // Port 0 is the bad value here; accepting must leave the window open with the error label
        // shown.
        target->setText(QStringLiteral("host:0/Mount"));
        dialog->accept();
        EXPECT_TRUE(dialog->isVisible()) << "a bad target was taken";
        EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("indiTargetError"))->isHidden());
    }));
    // The side file still holds the target chosen before the window opened.
    EXPECT_EQ(LoadSideSettings().motionTarget.value.indiTarget, FormatIndiTarget(Target()));
}

// Back to the box: nothing of the mount moves, and veskora.ini keeps the choice.
TEST_F(IndiFromSettingsTest, BoxChosenInTheWindow_ConnectOpensTheBoxAgain)
{
    ASSERT_TRUE(OpenMountSettings([](QDialog* dialog) {
        dialog->findChild<QRadioButton*>(QStringLiteral("box"))->setChecked(true);
        dialog->accept();
    }));
    EXPECT_EQ(LoadSideSettings().motionTarget.value.kind, MotionTargetKind::Box);
    PressKeyOn(IDC_CONNECT);
    EXPECT_TRUE(Panel().IsLinkOpen());
    Click(IDC_RA_PLUS);
    // The box receives RA+'s own command bytes, while the probe sees both motion switches off.
    EXPECT_EQ(WireBytes(), Panel().Commands()[MotionCommand::RaPlus]);
    EXPECT_TRUE(m_probe->WaitFor(BothMotionsOff));
}

TEST_F(IndiFromSettingsTest, WhileConnected_TheWindowIsRefused)
{
    ConnectPanel();
    // False means the dialog never opened; instead, the panel shows a single box with this text.
    EXPECT_FALSE(OpenMountSettings([](QDialog*) {}));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "연결을 끊은 뒤에 장치를 바꿀 수 있습니다.");
}

class IndiBadTargetTest : public PanelFixture {};

TEST_F(IndiBadTargetTest, ItsErrorIsALineAndNothingConnects)
{
    // A port that is not a number fails to parse.
    m_options.indiTarget = QStringLiteral("127.0.0.1:notaport/Telescope Simulator");
    StartPanel();
    PressKeyOn(IDC_CONNECT);
    // The same string is parsed here, so the expected line comes from the parser rather than from
    // text written into the test.
    const IndiTargetParse parsed = ParseIndiTarget(m_options.indiTarget.toStdString());
    ASSERT_FALSE(parsed.target);
    EXPECT_TRUE(StatusText().endsWith(QString::fromStdString("\r\n" + parsed.error))) << StatusText().toStdString();
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_EQ(WireBytes(), "");
}

}  // namespace
