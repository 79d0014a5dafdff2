// The tracking step: scores, the hill climb, the readout, the correction sent, and the
// STOP that ends a correction when tracking is switched off or reset.
#include "tests/tracking/TrackingFixture.h"
#include "tracking/FrameHandler.h"
#include "tracking/LimbSide.h"
#include "tracking/LimbTracking.h"
#include "tracking/ShiftSearch.h"
#include "tracking/Tracker.h"
#include "tracking/TrackingObserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Limb profiles across the limb, moved `shift` lines towards larger numbers.
int Ramp(int x) { return x <= 20 ? 50 : x >= 30 ? 150 : 50 + 10 * (x - 20); }
// Ramp stays at 50 up to 20, climbs 10 per step to 150 at 30 and stays there, so its
// half-difference gradient is nonzero only from 20 to 30. Sharp drops from 200 to 50 between 29
// and 30, so its gradient sits only on 29 and 30, each |200-50|/2 = 75.
int Sharp(int x) { return x < 30 ? 200 : 50; }
// Columns patches are bright in their last columns (side 'R' in SidePatch terms) and serve the RA
// axis. Rows patches are bright in their first rows (side 'U') and serve DEC.
Patch RampColumns(int shift) { return MakePatch([=](int c, int) { return Ramp(c - shift); }); }
Patch SharpColumns(int shift) { return MakePatch([=](int c, int) { return Sharp(c - shift); }); }
Patch StepRows(int shift) { return MakePatch([=](int, int r) { return Sharp(r - shift); }); }
Patch RampRows(int shift) { return MakePatch([=](int, int r) { return Ramp(r - shift); }); }

// Drives the process-wide tracker straight into phase 4 and then hands it patches directly,
// without going through the capture callback.
class LimbTrackingTest : public TrackingTest {
protected:
    // Chooses both limbs with these patches as references; tracking starts in phase 4.
    void StartTracking(const Patch& limb1, const Patch& limb2)
    {
        // The side test in phases 1 and 3 reads the patch buffers, so the references are copied
        // there first.
        std::copy(limb1.begin(), limb1.end(), g_trackingStore.limbPatch1);
        std::copy(limb2.begin(), limb2.end(), g_trackingStore.limbPatch2);
        g_trackingStore.trackingPhase = 1;
        DetectLimbSide();
        // Setting phase 3 by hand takes the place of the second point click, which would move the
        // tracker from phase 2 to 3.
        g_trackingStore.trackingPhase = 3;
        DetectLimbSide();
        // Stops the test when side detection did not reach tracking, for example when the two
        // sides do not give one column side and one row side.
        ASSERT_EQ(g_trackingStore.trackingPhase, 4);
        // Drops the box that detection shows with the two side letters, so later checks see only
        // what tracking itself showed.
        m_boxes.Clear();
    }
    void Track(const Patch& limb1, const Patch& limb2)
    {
        std::copy(limb1.begin(), limb1.end(), g_trackingStore.limbPatch1);
        std::copy(limb2.begin(), limb2.end(), g_trackingStore.limbPatch2);
        // Every tracked frame is expected to report 1.
        EXPECT_EQ(TrackLimb(), 1);
    }
};

TEST_F(LimbTrackingTest, TrackLimb_ShowsBothShifts_SendsTheCorrection)
{
    struct Case {
        const char* name;
        Patch ref1, ref2, cur1, cur2;
        const char* readout;
        MotionCommand command;
    };
    // The Ramp gradient spans columns 20 to 30, so a move of 6 still overlaps at shift 0 and the
    // climb walks up to 6. A move of 12 puts it on 32 to 42, so shifts -1, 0 and 1 all score 0 and
    // the search stays put. Sharp's gradient columns 29 and 30 moved 2 land on 31 and 32, which
    // shift 1 already reaches. Moved 3, they land on 32 and 33, which no first probe reaches.
    // Shifts under 4 are shown but send STOP, and RA is served before DEC.
    const Case cases[] = {
        {"ramp in place", RampColumns(0), StepRows(0), RampColumns(0), StepRows(0), "RA방향0 DEC방향0",
         MotionCommand::Stop},
        {"ramp moved 6 columns up", RampColumns(0), StepRows(0), RampColumns(6), StepRows(0),
         "RA방향6 DEC방향0", MotionCommand::RaPlus},
        {"ramp moved 4 columns down", RampColumns(0), StepRows(0), RampColumns(-4), StepRows(0),
         "RA방향-4 DEC방향0", MotionCommand::RaMinus},
        {"ramp moved 12 columns: no overlap near 0", RampColumns(0), StepRows(0), RampColumns(12),
         StepRows(0), "RA방향0 DEC방향0", MotionCommand::Stop},
        {"sharp edge moved 2", SharpColumns(0), StepRows(0), SharpColumns(2), StepRows(0),
         "RA방향2 DEC방향0", MotionCommand::Stop},
        {"sharp edge moved 3", SharpColumns(0), StepRows(0), SharpColumns(3), StepRows(0),
         "RA방향0 DEC방향0", MotionCommand::Stop},
        {"row ramp moved 6 rows up", RampColumns(0), RampRows(0), RampColumns(0), RampRows(6),
         "RA방향0 DEC방향6", MotionCommand::DecPlus},
        {"RA within 3, DEC 5 down", RampColumns(0), RampRows(0), RampColumns(3), RampRows(-5),
         "RA방향3 DEC방향-5", MotionCommand::DecMinus},
        {"RA goes first", RampColumns(0), RampRows(0), RampColumns(-4), RampRows(9), "RA방향-4 DEC방향9",
         MotionCommand::RaMinus},
        {"limb 1 serves the rows, limb 2 the columns", StepRows(0), RampColumns(0), StepRows(0),
         RampColumns(5), "RA방향5 DEC방향0", MotionCommand::RaPlus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the start-up store and an empty panel record, so the readout and
        // command lists hold exactly one frame.
        ResetTrackingStore();
        m_panel = {};
        StartTracking(c.ref1, c.ref2);
        Track(c.cur1, c.cur2);
        EXPECT_EQ(m_panel.texts, std::vector<std::string>{c.readout});
        EXPECT_EQ(m_panel.commands, std::vector<MotionCommand>{c.command});
        // Tracking itself never raises a message box.
        EXPECT_TRUE(m_boxes.Texts().empty());
    }
}

// A shift of ±15 means the climb used all its steps. The readout still shows it, but the command
// sent is STOP.
TEST_F(LimbTrackingTest, TrackLimb_SearchAtItsLimit_ShowsFifteenButSendsStop)
{
    // The reference gradient covers only window columns up to 30 while the current one
    // keeps growing towards the far side, so every step scores higher than the last.
    const Patch rising = MakePatch([](int c, int) { return c <= 30 ? 4 * c : 120; });
    // Falling mirrors rising through c -> 59 - c, so the same climb runs the other way and ends at
    // -15.
    const Patch falling = MakePatch([](int c, int) { return c >= 29 ? 4 * (59 - c) : 120; });
    // The gradient of c*c/14 keeps growing with c, so pairing the reference with columns further
    // up keeps raising the score until the step limit.
    const Patch steeper = MakePatch([](int c, int) { return c * c / 14; });
    const Patch steeperBack = MakePatch([](int c, int) { return (59 - c) * (59 - c) / 14; });

    StartTracking(rising, StepRows(0));
    Track(steeper, StepRows(0));
    // The store is reset between the two halves, but the panel is not, so its texts and commands
    // collect both frames in order.
    ResetTrackingStore();
    StartTracking(falling, StepRows(0));
    Track(steeperBack, StepRows(0));
    EXPECT_EQ(m_panel.texts, (std::vector<std::string>{"RA방향15 DEC방향0", "RA방향-15 DEC방향0"}));
    EXPECT_EQ(m_panel.commands, (std::vector<MotionCommand>{MotionCommand::Stop, MotionCommand::Stop}));
}

// A repeated STOP is still sent. Each frame with a panel shows one readout and sends one command.
TEST_F(LimbTrackingTest, TrackLimb_EveryFrameShowsAndSends_StopIncluded)
{
    StartTracking(RampColumns(0), StepRows(0));
    Track(RampColumns(0), StepRows(0));
    Track(RampColumns(6), StepRows(0));
    Track(RampColumns(0), StepRows(0));
    EXPECT_EQ(m_panel.texts.size(), 3u);
    EXPECT_EQ(m_panel.commands,
              (std::vector<MotionCommand>{MotionCommand::Stop, MotionCommand::RaPlus, MotionCommand::Stop}));
}

TEST_F(LimbTrackingTest, TrackLimb_WithoutPanel_StillBuildsTheMaps)
{
    StartTracking(SharpColumns(0), StepRows(0));
    // The panel is removed only after detection, so tracking alone runs without one.
    g_pTrackingPanel = nullptr;
    Track(SharpColumns(0), StepRows(0));
    // Limb 1 at column 29, row 7 sits between column 28 (200) and column 30 (50), which gives 75.
    // Limb 2's entry is column 7, row 30, taken across rows 29 and 31, which also gives 75.
    EXPECT_EQ(g_trackingStore.limbGradient1[29 * kPatchSize + 7], 75.0f);
    EXPECT_EQ(g_trackingStore.limbGradient2[7 * kPatchSize + 30], 75.0f);
    EXPECT_TRUE(m_panel.texts.empty());
    EXPECT_TRUE(m_panel.commands.empty());
}

// RA is served first, and a move needs |shift| >= 4. Any ±15 on either axis stops both. So {3,-5}
// gives DEC- because RA is under the bound, {14,-14} still gives RA+, and {6,-15} gives STOP
// despite RA 6.
TEST(CorrectionFor, RaFirstThenDec_BoundFour_LostLimbStops)
{
    struct Case {
        int shiftW, shiftH;
        MotionCommand command;
    };
    const Case cases[] = {
        {0, 0, MotionCommand::Stop},      {3, 3, MotionCommand::Stop},       {-3, -3, MotionCommand::Stop},
        {4, 0, MotionCommand::RaPlus},    {-4, 0, MotionCommand::RaMinus},   {0, 4, MotionCommand::DecPlus},
        {0, -4, MotionCommand::DecMinus}, {3, -5, MotionCommand::DecMinus},  {-4, 9, MotionCommand::RaMinus},
        {4, -9, MotionCommand::RaPlus},   {14, -14, MotionCommand::RaPlus},  {15, 5, MotionCommand::Stop},
        {-15, 0, MotionCommand::Stop},    {5, 15, MotionCommand::Stop},      {6, -15, MotionCommand::Stop},
    };
    // On failure, the streamed pair names the case.
    for (const Case& c : cases)
        EXPECT_EQ(CorrectionFor(c.shiftW, c.shiftH), c.command) << c.shiftW << "," << c.shiftH;
}

// Maps set directly: a "line" is a column for axis 'W' and a row for axis 'H', over the
// whole window in the other direction.
class ShiftSearchTest : public TrackingTest {
protected:
    // For 'W' the line is column `line` (index line*60+k); for 'H' it is row `line` (index
    // k*60+line), set across all 60 positions.
    void SetLine(float* map, char axis, int line, float value)
    {
        for (int k = 0; k < kPatchSize; ++k)
            map[axis == 'W' ? line * kPatchSize + k : k * kPatchSize + line] = value;
    }
    // Limb 1 gets a column side ('L') for 'W' or a row side ('U') for 'H', so limb 1 serves the
    // tested axis. Its reference map carries 1 on the reference line.
    void Prepare(char axis, int refLine, const std::map<int, float>& curLines)
    {
        ResetTrackingStore();
        g_trackingStore.limPosition1 = axis == 'W' ? 'L' : 'U';
        SetLine(g_trackingStore.refGradient1, axis, refLine, 1.0f);
        for (const auto& [line, value] : curLines)
            SetLine(g_trackingStore.limbGradient1, axis, line, value);
    }
};

TEST_F(ShiftSearchTest, Climb_MovesOnlyOnStrictlyHigherScores_UpperNeighbourFirst)
{
    struct Case {
        const char* name;
        std::map<int, float> curLines;  // the reference line is 30
        int shift;
    };
    const Case cases[] = {
        {"equal at s and s+1 stops at s", {{30, 1.0f}, {31, 1.0f}}, 0},
        {"equal at s and s-1 stops at s", {{30, 1.0f}, {29, 1.0f}}, 0},
        {"higher at s+1 moves up", {{30, 1.0f}, {31, 2.0f}}, 1},
        {"higher at s-1 moves down", {{30, 1.0f}, {29, 2.0f}}, -1},
        {"both neighbours higher goes up", {{29, 1.0f}, {31, 1.0f}}, 1},
        {"climbs to the peak", {{30, 1.0f}, {31, 2.0f}, {32, 3.0f}, {33, 4.0f}, {34, 2.0f}}, 3},
        {"all zero stays", {}, 0},
    };
    // Both axes run because 'H' shifts the row inside the flat index while 'W' shifts the column.
    for (char axis : {'W', 'H'})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(1, axis) + ": " + c.name);
            Prepare(axis, 30, c.curLines);
            EXPECT_EQ(SearchShift(axis), c.shift);
            EXPECT_EQ(SearchShift(axis == 'W' ? 'H' : 'W'), 0);  // no limb serves the other axis
        }
}

TEST_F(ShiftSearchTest, MatchScore_WindowColumnWithoutPartner_ContributesNothing)
{
    // The reference holds only column 14, and 31 of its rows fall inside the window rows 14 to 44.
    Prepare('W', 14, {});
    std::fill(std::begin(g_trackingStore.limbGradient1), std::end(g_trackingStore.limbGradient1), 1.0f);
    EXPECT_EQ(MatchScore('W', -15), 0.0f);  // column 14 would pair with column -1
    EXPECT_GT(MatchScore('W', -14), 0.0f);
    // With every current value 1, both shifts pair all 31 window rows with a 1, so each scores
    // 31/900.
    EXPECT_EQ(MatchScore('W', -14), MatchScore('W', 0));
}

// An 'H' shift moves the flat index c*60+r+a. For c=20, r=14, a=-15 that is 1199, which is column
// 19, row 59.
TEST_F(ShiftSearchTest, MatchScore_RowShiftBelowRow0_ReadsThePreviousColumnsLastRow)
{
    // Prepare's reference row 0 lies outside window rows 14 to 44, so only the entry set below
    // counts.
    Prepare('H', 0, {});
    g_trackingStore.refGradient1[20 * kPatchSize + 14] = 1.5f;
    g_trackingStore.limbGradient1[19 * kPatchSize + 59] = 2.0f;
    EXPECT_EQ(MatchScore('H', -15), 1.5f * 2.0f / 900);
    // At -14 the pair is index 1200, which is column 20, row 0, and that entry is 0 in the current
    // map.
    EXPECT_EQ(MatchScore('H', -14), 0.0f);
}

TEST_F(ShiftSearchTest, MatchScore_IsTheInOrderFloatSumOfProductsOver900)
{
    Prepare('W', 0, {});
    float* ref = g_trackingStore.refGradient1;
    float* cur = g_trackingStore.limbGradient1;
    // A single large product, 127.5*127.5/900 ≈ 18.06, comes first in the order. Each later term
    // is at most 0.25/900, so adding it to a float near 18 loses low bits that the double sum
    // keeps.
    ref[14 * kPatchSize + 14] = 127.5f;
    cur[14 * kPatchSize + 14] = 127.5f;
    for (int c = 14; c <= 44; ++c)
        for (int r = 14; r <= 44; ++r)
            if (c != 14 || r != 14) {
                ref[c * kPatchSize + r] = 0.5f * static_cast<float>((c * 7 + r) % 3);
                cur[c * kPatchSize + r] = 0.5f;
            }
    // Mirrors the expected order: column outer, row inner, with each product divided by 900 before
    // it is added in float.
    float inOrder = 0.0f;
    double exact = 0.0;
    for (int c = 14; c <= 44; ++c)
        for (int r = 14; r <= 44; ++r) {
            inOrder = inOrder + ref[c * kPatchSize + r] * cur[c * kPatchSize + r] / 900;
            exact += static_cast<double>(ref[c * kPatchSize + r]) * cur[c * kPatchSize + r] / 900;
        }
    ASSERT_NE(inOrder, static_cast<float>(exact));  // the order of the sum shows in the result
    EXPECT_EQ(MatchScore('W', 0), inOrder);
}

TEST_F(ShiftSearchTest, MatchScore_UnservedAxisOrOtherCharacter_ScoresZero)
{
    Prepare('W', 30, {{30, 1.0f}});
    EXPECT_GT(MatchScore('W', 0), 0.0f);
    // Limb 1's side 'L' gives no row side, so limb 1 does not serve 'H'.
    EXPECT_EQ(MatchScore('H', 0), 0.0f);
    // Any axis letter other than 'W' or 'H' scores 0 even when a limb serves columns.
    EXPECT_EQ(MatchScore('X', 0), 0.0f);
    // 'o' is neither a column nor a row side, so limb 1 no longer serves 'W'.
    g_trackingStore.limPosition1 = 'o';
    EXPECT_EQ(MatchScore('W', 0), 0.0f);
}

// Ending tracking by switching processing off or resetting the points must not leave a
// correction running on the mount.
TEST_F(LimbTrackingTest, EndingTracking_AfterAMotion_SendsStopOnce)
{
    struct Case {
        const char* name;
        Patch cur1, cur2;
        void (*end)();
        std::vector<MotionCommand> commands;
    };
    // A STOP follows only when the last command sent was not STOP.
    const Case cases[] = {
        {"switched off after RA+", RampColumns(6), RampRows(0), OnTrackToggle,
         {MotionCommand::RaPlus, MotionCommand::Stop}},
        {"reset after DEC-", RampColumns(0), RampRows(-6), OnTrackPointReset,
         {MotionCommand::DecMinus, MotionCommand::Stop}},
        {"switched off after STOP", RampColumns(0), RampRows(0), OnTrackToggle, {MotionCommand::Stop}},
        {"reset after STOP", RampColumns(0), RampRows(0), OnTrackPointReset, {MotionCommand::Stop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTrackingStore();
        m_panel = {};
        // Processing starts switched on, so the first OnTrackToggle switches it off instead of on.
        g_trackingStore.trackingEnabled = 1;
        StartTracking(RampColumns(0), RampRows(0));
        Track(c.cur1, c.cur2);
        c.end();
        // Ending again sends nothing more.
        OnTrackToggle();
        // The first extra toggle switches processing back on and the second off again. With STOP
        // already the last command, neither these toggles nor the reset sends anything.
        OnTrackToggle();
        OnTrackPointReset();
        EXPECT_EQ(m_panel.commands, c.commands);
    }
}

TEST_F(LimbTrackingTest, EndingTracking_WithoutPanel_SendsNothing)
{
    StartTracking(RampColumns(0), RampRows(0));
    Track(RampColumns(6), RampRows(0));
    // The panel is taken away only after RA+ went out, so the end of tracking finds no panel to
    // send STOP through.
    g_pTrackingPanel = nullptr;
    g_trackingStore.trackingEnabled = 1;
    OnTrackToggle();
    EXPECT_EQ(m_panel.commands, std::vector<MotionCommand>{MotionCommand::RaPlus});
}

// A panel that gives the mount its own command in place of the tracker's: a reversed RA,
// or STOP where the runaway guard stopped the mount.
class CTurningPanel : public CFakeTrackingPanel {
public:
    // Ignores the shifts and command the tracker asks for. It sends its own command and reports it
    // back as what the mount was given.
    explicit CTurningPanel(MotionCommand given) : m_given(given) {}
    MotionCommand SendCorrection(int, int, MotionCommand) override
    {
        SendMotionCommand(m_given);
        return m_given;
    }

private:
    MotionCommand m_given;
};

class CSeenCommands : public CTrackingObserver {
public:
    // Records the command each tracked frame reports as sent.
    void OnTrackedFrame(int, int, MotionCommand sent) override { seen.push_back(sent); }
    std::vector<MotionCommand> seen;
};

// The guide record and the STOP that ends tracking follow what the mount was given, not
// what the tracker chose.
TEST_F(LimbTrackingTest, TrackLimb_TheMountsCommandIsRecordedAndStoppedAtTheEnd)
{
    struct Case {
        const char* name;
        MotionCommand given;
        std::vector<MotionCommand> commands;  // what went out, tracking ended after the frame
    };
    const Case cases[] = {
        {"reversed RA", MotionCommand::RaMinus, {MotionCommand::RaMinus, MotionCommand::Stop}},
        {"stopped by the guard", MotionCommand::Stop, {MotionCommand::Stop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTrackingStore();
        CTurningPanel panel(c.given);
        CSeenCommands observer;
        // The panel and observer live only for this iteration. They are installed here and removed
        // before the iteration ends.
        g_pTrackingPanel = &panel;
        g_trackerState.observer = &observer;
        g_trackingStore.trackingEnabled = 1;
        StartTracking(RampColumns(0), RampRows(0));
        Track(RampColumns(6), RampRows(0));  // the tracker chooses RA+
        OnTrackToggle();
        // Restores the fixture's panel and clears the observer before the locals are destroyed, so
        // no global still points at them.
        g_trackerState.observer = nullptr;
        g_pTrackingPanel = &m_panel;
        // The observer sees the panel's command, not the RA+ the tracker chose.
        EXPECT_EQ(observer.seen, std::vector<MotionCommand>{c.given});
        // A reversed RA is followed by STOP when tracking ends. The guard's STOP leaves nothing
        // more to stop.
        EXPECT_EQ(panel.commands, c.commands);
    }
}

}  // namespace
