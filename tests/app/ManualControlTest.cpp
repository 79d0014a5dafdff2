// The direction buttons: real mouse events through the pre-dispatch hook on the real
// button geometry, in Slew and Mouse mode, and the exact bytes they put on the wire.
#include "app/EventHistoryWnd.h"
#include "guiding/ui/GuideGraphWnd.h"
#include "tests/support/PanelFixture.h"
#include "tracking/Tracker.h"

#include <vector>

namespace {

// Every release that sends STOP appends this line to the status log. Tests compare the whole log
// text, so the leading CRLF belongs to the expected line.
const QString kReleased = QStringLiteral("\r\n버튼을 떼었습니다.");

// Each test starts with the panel up and the link closed, so a test that needs the wire calls
// Connect itself.
class ManualControlTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        StartPanel();
    }

    // Checks both axes at once: +1 or -1 for the direction driven on that axis, 0 for an axis at
    // rest.
    void ExpectDirections(int ra, int dec)
    {
        EXPECT_EQ(Panel().Sky().raDirection, ra);
        EXPECT_EQ(Panel().Sky().decDirection, dec);
    }
};

// ---- each button, with the default commands ----

struct ButtonCase {
    const char* name;
    int id;
    std::string command;  // on the wire for a press
    // The line a press appends to the status log, starting with CRLF as kReleased does.
    QString pressedLine;
    int ra, dec;          // directions after the press

    // Lets the test framework print the case's name in test names and failure messages instead of
    // its raw fields.
    friend void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }
};

class DirectionButtonTest : public ManualControlTest,
                           public ::testing::WithParamInterface<ButtonCase> {};

// In Slew mode a click toggles the button. The first press and release sends the command and sets
// the latch to 1. The second sends STOP and sets it back to 0.
TEST_P(DirectionButtonTest, Slew_ClickStartsMotionNextClickStops)
{
    const ButtonCase& c = GetParam();
    Connect();
    // Taken after Connect, so the lines logged while connecting stay out of the comparisons below.
    const QString before = StatusText();

    Click(c.id);
    // WireBytes yields only what went out since its previous call, which is why the second click's
    // check sees just the STOP byte.
    EXPECT_EQ(WireBytes(), c.command);
    EXPECT_EQ(StatusText(), before + c.pressedLine);
    // The status control on screen must show the same text as the panel's status log.
    EXPECT_EQ(ControlTextOf(IDC_STATUS), StatusText());
    ExpectDirections(c.ra, c.dec);
    EXPECT_EQ(Panel().SlewLatch(), 1);

    Click(c.id);
    EXPECT_EQ(WireBytes(), "S");
    EXPECT_EQ(StatusText(), before + c.pressedLine + kReleased);
    ExpectDirections(0, 0);
    EXPECT_EQ(Panel().SlewLatch(), 0);
}

// In Mouse mode the motion lasts only while the button is held: the press sends the command and
// the release sends STOP. The Slew latch plays no part here.
TEST_P(DirectionButtonTest, Mouse_PressStartsMotionReleaseStops)
{
    const ButtonCase& c = GetParam();
    Connect();
    // Mouse mode is chosen before the snapshot, so its log line is not part of the expected text.
    Click(IDC_MOUSE);
    const QString before = StatusText();

    Press(c.id);
    EXPECT_EQ(WireBytes(), c.command);
    EXPECT_EQ(StatusText(), before + c.pressedLine);
    ExpectDirections(c.ra, c.dec);

    Release(c.id);
    EXPECT_EQ(WireBytes(), "S");
    EXPECT_EQ(StatusText(), before + c.pressedLine + kReleased);
    ExpectDirections(0, 0);
}

// With no link, in either mode, two clicks on the button send nothing, log nothing and leave both
// directions at 0.
TEST_P(DirectionButtonTest, PortClosed_NothingSentNothingLoggedDirectionsStay)
{
    const ButtonCase& c = GetParam();
    for (int mode : {IDC_SLEW, IDC_MOUSE}) {
        Click(mode);
        const QString before = StatusText();
        Click(c.id);
        Click(c.id);
        EXPECT_EQ(StatusText(), before);
        ExpectDirections(0, 0);
    }
    // Checked once after both modes, so it covers all four clicks.
    EXPECT_EQ(WireBytes(), "");
}

// Each default command is a single byte, and each press adds its own line to the log.
INSTANTIATE_TEST_SUITE_P(
    Defaults, DirectionButtonTest,
    ::testing::Values(
        ButtonCase{"DecPlus", IDC_DEC_PLUS, "\x55", QStringLiteral("\r\nDEC+버튼이 눌렸습니다."), 0, 1},
        ButtonCase{"DecMinus", IDC_DEC_MINUS, "\x4C", QStringLiteral("\r\nDEC-버튼이 눌렸습니다."), 0, -1},
        ButtonCase{"RaPlus", IDC_RA_PLUS, "\x52", QStringLiteral("\r\nRA+버튼이 눌렸습니다."), 1, 0},
        ButtonCase{"RaMinus", IDC_RA_MINUS, "\x44", QStringLiteral("\r\nRA-버튼이 눌렸습니다."), -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- sequences: the Slew latch, mode changes, drags and double clicks ----

enum class Do { Click, DoubleClick, Press, ReleaseOver, Key };
// PointOf turns this into the Background() point, so steps can name a free spot as if it were a
// control.
constexpr int kBackground = 0;  // a free spot of the panel, in place of a control id

struct Step {
    Do action;
    int id;
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;  // from Slew with the latch at 0, not connected
    // Every byte sent over the whole sequence. WireBytes is read only once, at the end.
    std::string wire;
    int ra, dec;
    // The Slew latch expected after the last step.
    int latch;

    friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
};

class SequenceTest : public ManualControlTest,
                     public ::testing::WithParamInterface<SequenceCase> {
protected:
    QPoint PointOf(int id) { return id == kBackground ? Background() : CenterOf(id); }

    // Mouse actions go to screen points rather than widgets, so the pre-dispatch hook sees the
    // same geometry as a real pointer.
    void Run(const Step& step)
    {
        switch (step.action) {
        case Do::Click:
            ClickAt(PointOf(step.id));
            break;
        case Do::DoubleClick:
            DoubleClickAt(PointOf(step.id));
            break;
        case Do::Press:
            // The widget under the pointer is recorded before the press, so a later ReleaseOver
            // can hand the release to that widget even when the pointer has moved.
            m_pressed = WidgetAt(PointOf(step.id));
            PressAt(PointOf(step.id));
            break;
        case Do::ReleaseOver:  // the drag ends here; the pressed control gets the release
            ReleaseAt(PointOf(step.id), m_pressed);
            break;
        case Do::Key:
            // A keyboard press on the control. In the cases below, choosing a mode this way leaves
            // the latch as it was, while a mouse click on a mode can leave it set.
            PressKeyOn(step.id);
            break;
        }
    }

    // Stays null until a Press step has run.
    QWidget* m_pressed = nullptr;
};

// Only the end state is checked: the concatenated bytes, both directions, the latch, and that no
// message box opened.
TEST_P(SequenceTest, PutsExactBytesOnTheWire)
{
    const SequenceCase& c = GetParam();
    for (const Step& step : c.steps)
        Run(step);
    EXPECT_EQ(WireBytes(), c.wire);
    ExpectDirections(c.ra, c.dec);
    EXPECT_EQ(Panel().SlewLatch(), c.latch);
    // The texts of any boxes that did open are printed to explain the failure.
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
}

// Connecting by keyboard means no mouse release arms the latch, unlike the first case below.
const Step kKeyConnect{Do::Key, IDC_CONNECT};

// Traced with ConnectByMouseArmsLatch: the release of the connect click sets the latch to 1. The
// first DEC+ click then only sends S and clears the latch. The second sends U and sets it again,
// ending with "SU", dec 1 and latch 1. In ClickOnBackgroundClearsLatchWithoutStop, the background
// click clears the latch but sends nothing, so DEC+ keeps running.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceTest,
    ::testing::Values(
        // The release of the connect click arms the latch: the first click on a button
        // only stops.
        SequenceCase{"ConnectByMouseArmsLatch",
                     {{Do::Click, IDC_CONNECT}, {Do::Click, IDC_DEC_PLUS}, {Do::Click, IDC_DEC_PLUS}},
                     "SU", 0, 1, 1},
        SequenceCase{"ClickOnStatusLogArmsLatch",
                     {kKeyConnect, {Do::Click, IDC_STATUS}, {Do::Click, IDC_RA_PLUS}},
                     "S", 0, 0, 0},
        SequenceCase{"ClickOnBackgroundClearsLatchWithoutStop",
                     {kKeyConnect, {Do::Click, IDC_DEC_PLUS}, {Do::Click, kBackground}},
                     "U", 0, 1, 0},
        SequenceCase{"PressMovesOnlyItsOwnAxis",
                     {kKeyConnect, {Do::Click, IDC_RA_MINUS}, {Do::Click, kBackground},
                      {Do::Click, IDC_DEC_PLUS}},
                     "DU", -1, 1, 1},
        SequenceCase{"MouseChosenByMouseLeavesLatchSet",
                     {kKeyConnect, {Do::Click, IDC_MOUSE}, {Do::Click, IDC_SLEW},
                      {Do::Click, IDC_DEC_MINUS}},
                     "S", 0, 0, 0},
        SequenceCase{"ModeChosenByKeyboardLeavesLatchAlone",
                     {kKeyConnect, {Do::Key, IDC_MOUSE}, {Do::Key, IDC_SLEW},
                      {Do::Click, IDC_DEC_MINUS}},
                     "L", 0, -1, 1},
        SequenceCase{"SlewDoubleClickIsNoSecondPress",
                     {kKeyConnect, {Do::DoubleClick, IDC_DEC_PLUS}},
                     "US", 0, 0, 0},
        // Its first release clears the latch: were the double click a press, it would
        // start a motion.
        SequenceCase{"SlewDoubleClickFromSetLatchOnlyStops",
                     {kKeyConnect, {Do::Click, IDC_STATUS}, {Do::DoubleClick, IDC_DEC_PLUS}},
                     "S", 0, 0, 1},
        SequenceCase{"MouseDoubleClickIsNoSecondPress",
                     {kKeyConnect, {Do::Key, IDC_MOUSE}, {Do::DoubleClick, IDC_DEC_PLUS}},
                     "USS", 0, 0, 0},
        SequenceCase{"MouseDragOffTheButtonsSendsNoStop",
                     {kKeyConnect, {Do::Key, IDC_MOUSE}, {Do::Press, IDC_RA_MINUS},
                      {Do::ReleaseOver, kBackground}},
                     "D", -1, 0, 0},
        SequenceCase{"MouseReleaseOverAnotherButtonStops",
                     {kKeyConnect, {Do::Key, IDC_MOUSE}, {Do::Press, IDC_RA_MINUS},
                      {Do::ReleaseOver, IDC_DEC_PLUS}},
                     "DS", 0, 0, 0},
        SequenceCase{"MouseReleaseOverAButtonStopsWhereverThePressWas",
                     {kKeyConnect, {Do::Key, IDC_MOUSE}, {Do::Press, kBackground},
                      {Do::ReleaseOver, IDC_RA_PLUS}},
                     "S", 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Choosing the mode already chosen logs its line again. StatusText starts with the panel's first
// line alone because no connect happened.
TEST_F(ManualControlTest, ModeChoice_LogsItsLineEachTime)
{
    Click(IDC_MOUSE);
    Click(IDC_MOUSE);
    Click(IDC_SLEW);
    EXPECT_EQ(StatusText(), QStringLiteral("통신상태창입니다.") +
                                QStringLiteral("\r\n Mouse컨트롤이 선택되었습니다.") +
                                QStringLiteral("\r\n Mouse컨트롤이 선택되었습니다.") +
                                QStringLiteral("\r\n Slew컨트롤이 선택되었습니다."));
    // The last choice was Slew, and it reads back as mode 0.
    EXPECT_EQ(Panel().ControlMode(), 0);
}

// A command string is sent exactly as set, byte by byte. The expected bytes are the two characters
// of "ab".
TEST_F(ManualControlTest, TwoLetterCommand_GoesOutAsExactlyThoseBytes)
{
    // The commands are changed before Connect, so the link already uses the new set.
    MotionCommandSet commands = Panel().Commands();
    commands[MotionCommand::DecPlus] = "ab";
    Panel().SetCommands(commands);
    Connect();
    Click(IDC_DEC_PLUS);
    EXPECT_EQ(WireBytes(), "\x61\x62");
}

// ---- a write that does not go out ----

TEST_F(ManualControlTest, WriteThatFails_LogsNothingAndKeepsDirections)
{
    // Mouse mode is chosen by keyboard, so no latch from a mouse click mixes in.
    Connect();
    PressKeyOn(IDC_MOUSE);
    const QString before = StatusText();

    // The adapter is pulled just as the operator presses.
    Box().CloseMaster();
    // The write fails, so no press line is logged and the direction does not become 1.
    Press(IDC_DEC_PLUS);
    EXPECT_EQ(StatusText(), before);
    ExpectDirections(0, 0);
    // The release's STOP cannot go out either, so it logs nothing as well.
    Release(IDC_DEC_PLUS);
    EXPECT_EQ(StatusText(), before);

    // The panel closes the link after the failed write. The test waits for this, since it need not
    // happen within the press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Panel().IsLinkOpen(); }, kWaitMs));
}

// ---- the readout never claims a motion the panel itself stopped ----

enum class MotionEnd { Disconnect, LinkLost, TrackingEnds };

struct MotionEndCase {
    const char* name;
    MotionEnd end;

    friend void PrintTo(const MotionEndCase& c, std::ostream* os) { *os << c.name; }
};

class MotionEndTest : public ManualControlTest,
                      public ::testing::WithParamInterface<MotionEndCase> {};

// DEC+ latched in Slew mode, then the motion ends without a release: the readout must not
// go on counting after the next connect.
TEST_P(MotionEndTest, DirectionsClearedAndReadoutStandsAfterReconnect)
{
    const MotionEndCase& c = GetParam();
    Connect();
    Click(IDC_DEC_PLUS);
    ExpectDirections(0, 1);
    // Discards the DEC+ byte, so each branch below sees only what ending the motion sends.
    WireBytes();

    switch (c.end) {
    case MotionEnd::Disconnect:
        PressKeyOn(IDC_DISCONNECT);
        EXPECT_EQ(WireBytes(), "S");
        break;
    case MotionEnd::LinkLost:
        // With the line gone, no STOP can be checked. A fresh pseudo terminal is attached so that
        // the reconnect below has a port to open.
        Box().CloseMaster();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Panel().IsLinkOpen(); }, kWaitMs));
        AttachBox(std::make_unique<PseudoTerminal>());
        break;
    case MotionEnd::TrackingEnds:
        // Tracking's last correction drove RA+; switching processing off stops it.
        g_trackingStore.trackingPhase = 4;
        g_trackingStore.trackingEnabled = 1;
        g_trackerState.lastCommand = MotionCommand::RaPlus;
        // With tracking enabled, this key press ends tracking, and the STOP goes out for
        // tracking's last correction.
        PressKeyOn(IDC_TRACK_TOGGLE);
        EXPECT_EQ(WireBytes(), "S");
        break;
    }
    ExpectDirections(0, 0);

    // Disconnect and LinkLost leave the link closed, so the panel reconnects before the readout is
    // advanced.
    if (!Panel().IsLinkOpen())
        Connect();
    // An unchanged decSeconds after one advance shows that the readout no longer counts a DEC
    // motion, although no release ever came.
    const std::int32_t decSeconds = Panel().Sky().decSeconds;
    Panel().AdvanceSkyPosition();
    EXPECT_EQ(Panel().Sky().decSeconds, decSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MotionEndTest,
    ::testing::Values(MotionEndCase{"Disconnect", MotionEnd::Disconnect},
                      MotionEndCase{"LinkLost", MotionEnd::LinkLost},
                      MotionEndCase{"TrackingEnds", MotionEnd::TrackingEnds}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- an empty STOP string: nothing goes out, so nothing is logged as sent ----

TEST_F(ManualControlTest, EmptyStop_ReleaseLogsNothingAndKeepsDirections)
{
    // With STOP set to the empty string, a release has nothing to send. It then logs nothing, and
    // RA+ stays recorded as running.
    MotionCommandSet commands = Panel().Commands();
    commands[MotionCommand::Stop] = "";
    Panel().SetCommands(commands);
    Connect();
    PressKeyOn(IDC_MOUSE);
    Press(IDC_RA_PLUS);
    EXPECT_EQ(WireBytes(), "R");
    const QString before = StatusText();
    Release(IDC_RA_PLUS);
    EXPECT_EQ(WireBytes(), "");
    EXPECT_EQ(StatusText(), before);
    ExpectDirections(1, 0);
}

// ---- the STOP key ----

enum class KeyWindow { Panel, WebcamView, GuideGraph, EventHistory };

// Indexed by the enum's value, so the names must keep the order of KeyWindow.
std::string KeyWindowName(KeyWindow window)
{
    static const char* const names[] = {"Panel", "WebcamView", "GuideGraph", "EventHistory"};
    return names[static_cast<int>(window)];
}

class StopKeyTest : public ManualControlTest, public ::testing::WithParamInterface<KeyWindow> {
protected:
    // For Panel the switch falls through to the panel's own window. The graph and history windows
    // are shown first so that they exist and can take focus.
    QWidget* KeyTarget()
    {
        switch (GetParam()) {
        case KeyWindow::Panel:
            break;
        case KeyWindow::WebcamView:
            return g_pWebCam->GetWidget();
        case KeyWindow::GuideGraph:
            Panel().ShowGuideGraph();
            return Panel().GuideGraph();
        case KeyWindow::EventHistory:
            Panel().ShowEventHistory();
            return Panel().EventHistoryWindow();
        }
        return Window();
    }

    // Waits until the window is really active before sending F2, the STOP key. When nothing inside
    // the window has focus, the key goes to the window itself.
    void PressStopKey()
    {
        QWidget* window = KeyTarget();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* focused = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(focused, Qt::Key_F2);
    }
};

// From each of the four windows, F2 sends S, clears both directions and the latch, and logs its
// own line.
TEST_P(StopKeyTest, LatchedSlew_StopsTheAxisAndTheReadout)
{
    Connect();
    Click(IDC_RA_MINUS);
    ASSERT_EQ(WireBytes(), "D");
    PressStopKey();
    EXPECT_EQ(WireBytes(), "S");
    ExpectDirections(0, 0);
    EXPECT_EQ(Panel().SlewLatch(), 0);
    EXPECT_TRUE(StatusText().endsWith(QStringLiteral("\r\nSTOP 키: 정지 명령을 보냈습니다.")));
}

// Tracking ends as "추적시작" ends it, and its STOP is the only one that goes out.
TEST_P(StopKeyTest, WhileTracking_EndsTrackingWithOneStop)
{
    // Only one S goes out, even though tracking's last correction was DEC-, and tracking is
    // switched off.
    Connect();
    g_trackingStore.trackingPhase = 4;
    g_trackingStore.trackingEnabled = 1;
    g_trackerState.lastCommand = MotionCommand::DecMinus;
    PressStopKey();
    EXPECT_EQ(WireBytes(), "S");
    EXPECT_EQ(g_trackingStore.trackingEnabled, 0);
}

// Without a link the key adds no log line.
TEST_P(StopKeyTest, WithoutALink_SendsAndLogsNothing)
{
    const QString before = StatusText();
    PressStopKey();
    EXPECT_EQ(StatusText(), before);
}

INSTANTIATE_TEST_SUITE_P(Windows, StopKeyTest,
                         ::testing::Values(KeyWindow::Panel, KeyWindow::WebcamView, KeyWindow::GuideGraph,
                                           KeyWindow::EventHistory),
                         [](const auto& info) { return KeyWindowName(info.param); });

// ---- giving up the link never leaves an axis running ----

enum class Leave { Disconnect, Exit };

struct StopCase {
    const char* name;
    Leave leave;
    bool stoppedFirst;  // the operator stopped the motion before leaving
    std::string wire;   // what leaving adds

    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class StopBeforeClosingTest : public ManualControlTest,
                              public ::testing::WithParamInterface<StopCase> {};

// After the second click has already stopped DEC+, leaving adds nothing to the wire. During a
// motion it adds a single S.
TEST_P(StopBeforeClosingTest, StopGoesOutOnlyWhenAMotionRuns)
{
    const StopCase& c = GetParam();
    Connect();
    Click(IDC_DEC_PLUS);
    if (c.stoppedFirst)
        Click(IDC_DEC_PLUS);
    // Discards the bytes of the clicks, so only what leaving sends is compared.
    WireBytes();

    // IDCANCEL closes the panel. The Exit cases check that the window is hidden instead of
    // checking a log line.
    Click(c.leave == Leave::Disconnect ? IDC_DISCONNECT : IDCANCEL);
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_EQ(WireBytes(), c.wire);
    if (c.leave == Leave::Disconnect)
        EXPECT_TRUE(StatusText().endsWith(QStringLiteral("\r\n연결이 끊겼습니다.")));
    else
        EXPECT_FALSE(Window()->isVisible());
}

// Each way of leaving is tested both with DEC+ still running and with it already stopped.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopBeforeClosingTest,
    ::testing::Values(StopCase{"DisconnectDuringMotion", Leave::Disconnect, false, "S"},
                      StopCase{"DisconnectAfterStop", Leave::Disconnect, true, ""},
                      StopCase{"ExitDuringMotion", Leave::Exit, false, "S"},
                      StopCase{"ExitAfterStop", Leave::Exit, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
