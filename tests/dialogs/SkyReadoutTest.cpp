// The RA/DEC readout on the panel: ticks of timer 10004 from connect to disconnect, the
// texts in boxes 1020 and 1021, and a position from the dialog shown by the next tick.
#include "dialogs/SkyPosition.h"
#include "resources/Resource.h"
#include "tests/dialogs/PanelUnderTest.h"

#include <QAbstractEventDispatcher>
#include <QLineEdit>
#include <QTest>

namespace {

// Read before any test runs: the constant initial value, not one a fixture put back.
const std::int32_t kMultiplierAtStart = g_speedMultiplier;

TEST(SpeedMultiplier, IsSixteenWhenTheProgramStarts)
{
    EXPECT_EQ(kMultiplierAtStart, 16);
}

class SkyReadoutTest : public PanelUnderTest {
protected:
    // The intervals of the Qt timers running on the panel's window.
    std::vector<int> PanelTimers()
    {
        std::vector<int> intervals;
        for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(Panel().GetWidget()))
            intervals.push_back(timer.interval);
        return intervals;
    }

    void Tick() { static_cast<CDialog&>(Panel()).OnTimer(10004); }
};

TEST_F(SkyReadoutTest, Timer_RunsFromConnectToDisconnectAndEachTickAdvances)
{
    SkyState sky = Panel().Sky();
    sky.raDirection = 1;
    Panel().SetSky(sky);
    EXPECT_TRUE(PanelTimers().empty());
    EXPECT_EQ(PanelText(IDC_RA_TEXT), "");
    EXPECT_EQ(PanelText(IDC_DEC_TEXT), "");

    Connect();
    EXPECT_EQ(Panel().ReadoutTimerId(), 10004u);
    EXPECT_EQ(PanelTimers(), std::vector<int>{200});
    ASSERT_TRUE(QTest::qWaitFor([&] { return PanelText(IDC_RA_TEXT) == "0H 0M 48S"; }));
    EXPECT_EQ(PanelText(IDC_DEC_TEXT), "0D 0M 0S");

    Disconnect();
    EXPECT_TRUE(PanelTimers().empty());
}

struct PanelTickCase {
    const char* name;
    int raDirection, decDirection;
    std::int32_t h, m, s, d, dm, ds;
    int multiplier;
    const char* ra;
    const char* dec;
    int decDirectionAfter;
};

class PanelTick : public SkyReadoutTest, public ::testing::WithParamInterface<PanelTickCase> {};

// The panel hands its own fields to the arithmetic and back: every field distinct, so
// that a field read or stored in the wrong place shows.
TEST_P(PanelTick, ShowsTheAdvancedPositionInItsBoxes)
{
    const PanelTickCase& c = GetParam();
    CVeskoraDlg& panel = Panel();
    panel.SetSky(SkyState{c.decDirection, c.raDirection, c.ds, c.dm, c.d, c.h, c.m, c.s});
    g_speedMultiplier = c.multiplier;

    Tick();

    EXPECT_EQ(PanelText(IDC_RA_TEXT), c.ra);
    EXPECT_EQ(PanelText(IDC_DEC_TEXT), c.dec);
    EXPECT_EQ(panel.Sky().decDirection, c.decDirectionAfter);
    EXPECT_EQ(panel.Sky().raDirection, c.raDirection);
}

INSTANTIATE_TEST_SUITE_P(
    Readout, PanelTick,
    ::testing::Values(
        PanelTickCase{"RaCarriesAndWraps", 1, 0, 23, 59, 30, 12, 34, 56, 16, "0H 0M 18S", "12D 34M 56S", 0},
        PanelTickCase{"DecBorrowsSouth", 0, -1, 7, 8, 9, 0, 0, 1, 1, "7H 8M 9S", "-1D 59M 58S", -1},
        PanelTickCase{"NorthFoldTurnsDecAndRa", 0, 1, 3, 4, 5, 89, 59, 57, 1, "15H 4M 5S", "89D 59M 59S", -1},
        PanelTickCase{"BothAxesAtEightX", -1, 1, 10, 20, 30, 40, 50, 59, 8, "10H 20M 6S", "40D 51M 23S", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a link no tick runs: the position from the dialog waits for the first tick
// after connect.
TEST_F(SkyReadoutTest, PositionSetInTheDialog_ShowsFromTheFirstTickAfterConnect)
{
    OpenFromPanel(IDC_POSITION_SETTING, [&](QWidget* window) {
        TypeKeys(DialogEdit(window, IDC_RA_HOURS), "{SelAll}25");
        TypeKeys(DialogEdit(window, IDC_DEC_DEGREES), "{SelAll}5{Home}-");
        ClickDialogButton(window, IDOK);
    });
    EXPECT_EQ(Panel().Sky().raHours, 25);
    EXPECT_EQ(PanelText(IDC_RA_TEXT), "");
    EXPECT_TRUE(PanelTimers().empty());

    Connect();
    EXPECT_TRUE(QTest::qWaitFor([&] { return PanelText(IDC_RA_TEXT) == "1H 0M 0S"; }));
    EXPECT_EQ(PanelText(IDC_DEC_TEXT), "-5D 0M 0S");
}

}  // namespace
