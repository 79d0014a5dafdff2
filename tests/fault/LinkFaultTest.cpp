// The far end of the serial link vanishes (an unplugged adapter, a box switched off)
// while an axis is driven by hand and while the panel is tracking the limb: the panel
// says once that the link is down, sends nothing more, and goes on working.
#include "tests/fault/FaultPanel.h"

#include "sim/SunRenderer.h"

#include <QCoreApplication>

#include <set>
#include <vector>

namespace {


TEST_F(Fault, UnplugDuringManualDrive)
{
    StartPanel();
    Connect();
    Click(IDC_MOUSE);
    Press(IDC_RA_PLUS);  // held
    ASSERT_EQ(WireBytes(), "R");

    Box().CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return CountInStatus(kLinkDown) > 0; })) << StatusText().toStdString();
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_FALSE(ReadoutTimerRunning());

    // The operator lets go and tries again: nothing can go out, and nothing claims it did.
    const QString log = StatusText();
    Release(IDC_RA_PLUS);
    Press(IDC_DEC_MINUS);
    Release(IDC_DEC_MINUS);
    QCoreApplication::processEvents();
    EXPECT_EQ(StatusText(), log);
    EXPECT_EQ(CountInStatus(kLinkDown), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();

    // The box is back: a new connect works, and only the new press reaches it.
    AttachBox(std::make_unique<PseudoTerminal>());
    Connect();
    EXPECT_EQ(WireBytes(), "");
    Press(IDC_DEC_MINUS);
    Release(IDC_DEC_MINUS);
    EXPECT_EQ(WireBytes(), "LS");
}

// Cut off mid-motion, the box may still be moving when it comes back. With no press
// since, giving up the new link (disconnect or exit) still sends STOP once.
class UnplugThenLeave : public Fault {
protected:
    void ReconnectAfterLosingTheLinkMidMotion()
    {
        StartPanel();
        Connect();
        Click(IDC_MOUSE);
        Press(IDC_RA_PLUS);
        ASSERT_EQ(WireBytes(), "R");
        Box().CloseMaster();
        ASSERT_TRUE(WaitFor([&] { return CountInStatus(kLinkDown) > 0; }));
        Release(IDC_RA_PLUS);

        AttachBox(std::make_unique<PseudoTerminal>());
        Connect();
        EXPECT_EQ(WireBytes(), "");
    }
};

TEST_F(UnplugThenLeave, DisconnectSendsStop)
{
    ReconnectAfterLosingTheLinkMidMotion();
    Click(IDC_DISCONNECT);
    EXPECT_EQ(WireBytes(), "S");
    EXPECT_FALSE(Panel().IsLinkOpen());
}

TEST_F(UnplugThenLeave, ExitSendsStop)
{
    ReconnectAfterLosingTheLinkMidMotion();
    Click(IDCANCEL);
    EXPECT_EQ(WireBytes(), "S");
    EXPECT_FALSE(Window()->isVisible());
}

TEST_F(Fault, UnplugDuringTracking)
{
    // The Sun wanders a few pixels from frame to frame, so that every tracked frame
    // measures another shift.
    CSunRenderer sun(7);
    std::vector<std::uint8_t> frame(CSunRenderer::kFrameBytes);
    int frameCount = 0;
    auto nextFrame = [&] {
        static constexpr double kWander[] = {0.0, 5.0, -5.0};
        sun.Render(kWander[frameCount % 3], kWander[(frameCount / 3) % 3], frame);
        ++frameCount;
        DeliverFrame(frame.data(), frame.size());
    };
    StartPanel();
    Connect();
    StartTracking(nextFrame);
    nextFrame();
    const std::string sent = WireBytes();
    ASSERT_FALSE(sent.empty());
    m_boxes.Clear();

    Box().CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return CountInStatus(kLinkDown) > 0; })) << StatusText().toStdString();
    EXPECT_FALSE(Panel().IsLinkOpen());

    std::set<QString> readouts;
    for (int i = 0; i < 9; ++i) {
        nextFrame();
        QCoreApplication::processEvents();
        readouts.insert(Panel().TrackShiftText());
        EXPECT_EQ(ControlTextOf(IDC_TRACK_SHIFT), Panel().TrackShiftText());
    }
    EXPECT_GE(readouts.size(), 2u) << "the tracking readout stopped changing";
    EXPECT_EQ(g_trackingStore.trackingPhase, 4);
    EXPECT_FALSE(Panel().IsLinkOpen());
    EXPECT_EQ(CountInStatus(kLinkDown), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();

    // Plugged in and connected again, the corrections go out again.
    AttachBox(std::make_unique<PseudoTerminal>());
    Connect();
    nextFrame();
    const std::string resumed = WireBytes();
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_NE(std::string("UDLRS").find(resumed[0]), std::string::npos) << resumed;
}

}  // namespace
