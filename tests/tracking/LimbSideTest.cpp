// Side detection: the side test's letters and boxes, the pair check, the gradient maps.
#include "platform/dialog/MessageBox.h"
#include "tests/tracking/TrackingFixture.h"
#include "tracking/LimbSide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Text of the box shown when the side test flags a wrong click.
const std::string kWrongClick = "림 클릭이 잘못되었습니다.";

std::string ResultText(char side1, char side2)
{
    // Expected result-box text: the two letters placed among fixed words, then the ending.
    return std::string("LimPosition1은 ") + side1 + ", 2는 " + side2 + "두 림의 결과.";
}

std::string SameText(char side1, char side2)
{
    // The second box, shown after the result box when the pair cannot be tracked.
    return std::string("LimPosition1은 ") + side1 + ", 2는 " + side2 + "두 림의 결과값이 같습니다.";
}

class LimbSideTest : public TrackingTest {
protected:
    void DetectLimb1(const Patch& patch)
    {
        std::copy(patch.begin(), patch.end(), g_trackingStore.limbPatch1);
        // Phase 1 makes DetectLimbSide work on limb 1 and phase 3 on limb 2; both calls must
        // return 1.
        g_trackingStore.trackingPhase = 1;
        EXPECT_EQ(DetectLimbSide(), 1);
    }
    void DetectLimb2(const Patch& patch)
    {
        std::copy(patch.begin(), patch.end(), g_trackingStore.limbPatch2);
        g_trackingStore.trackingPhase = 3;
        EXPECT_EQ(DetectLimbSide(), 1);
    }
};

TEST_F(LimbSideTest, SideTest_LetterFromTheBrighterEdge_RowResultReplacesColumnResult)
{
    struct Case {
        const char* name;
        Patch patch;
        char before;
        char after;
        bool wrongClick;
    };
    // Bright first two columns and first two rows: the column test gives 'L', then the row test
    // gives 'U', and since 'L' is already a column side the wrong-click box appears.
    const Patch corner = MakePatch([](int c, int r) { return c < 2 || r < 2 ? 255 : 0; });
    // A row result found while the letter is a column side replaces it and shows the wrong-click
    // box; a column result replaces a row side silently. A step of 45 over the first two columns
    // decides nothing, one of 60 gives 'L'.
    const Case cases[] = {
        {"half-bright first columns", SidePatch('L'), 'o', 'L', false},
        {"half-bright last columns", SidePatch('R'), 'o', 'R', false},
        {"half-bright first rows", SidePatch('U'), 'o', 'U', false},
        {"half-bright last rows", SidePatch('D'), 'o', 'D', false},
        {"corner", corner, 'o', 'U', true},
        {"uniform after start-up", SidePatch('o'), 'o', 'o', false},
        {"uniform keeps the earlier letter", SidePatch('o'), 'R', 'R', false},
        {"rows while the earlier letter is a column side", SidePatch('D'), 'L', 'D', true},
        {"rows while the earlier letter is a row side", SidePatch('U'), 'D', 'U', false},
        {"columns replace an earlier row side", SidePatch('L'), 'U', 'L', false},
        {"edges 90 apart decide nothing",
         MakePatch([](int c, int) { return c < 2 ? 165 : 120; }), 'o', 'o', false},
        {"edges 120 apart decide", MakePatch([](int c, int) { return c < 2 ? 180 : 120; }), 'o', 'L', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTrackingStore();
        m_boxes.Clear();
        g_trackingStore.limPosition1 = c.before;
        DetectLimb1(c.patch);
        EXPECT_EQ(g_trackingStore.limPosition1, c.after);
        // Phase reaches 2 and refPatch1 holds the patch whatever the result.
        EXPECT_EQ(g_trackingStore.trackingPhase, 2);
        EXPECT_EQ(std::memcmp(g_trackingStore.refPatch1, c.patch.data(), kPatchElements), 0);
        EXPECT_EQ(m_boxes.Texts(), c.wrongClick ? std::vector<std::string>{kWrongClick} : std::vector<std::string>{});
    }
}

TEST_F(LimbSideTest, Limb1_PhaseMovesOnOnlyAfterItsBox)
{
    int phaseDuringBox = -1;
    m_boxes.OnShow([&](const MessageBoxRequest&) { phaseDuringBox = g_trackingStore.trackingPhase; });
    g_trackingStore.limPosition1 = 'R';
    // Earlier 'R' with a row patch brings the wrong-click box, which still sees phase 1.
    DetectLimb1(SidePatch('U'));
    EXPECT_EQ(phaseDuringBox, 1);
    EXPECT_EQ(g_trackingStore.trackingPhase, 2);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].caption, ProgramTitle());
}

TEST_F(LimbSideTest, Limb2_PairOfOneColumnAndOneRowSideKeepsTracking_OthersReturnToPhase0)
{
    struct Case {
        char side1;
        char side2;
        bool usable;
    };
    // Usable only when one letter is L or R and the other U or D; 'o' or two letters on the same
    // axis send phase back to 0 after the second box.
    const Case cases[] = {
        {'L', 'U', true},  {'R', 'D', true},  {'U', 'R', true},  {'D', 'L', true},
        {'L', 'L', false}, {'L', 'R', false}, {'D', 'U', false}, {'U', 'U', false},
        {'o', 'U', false}, {'L', 'o', false}, {'o', 'o', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string{c.side1} + c.side2);
        ResetTrackingStore();
        m_boxes.Clear();
        g_trackingStore.limPosition1 = c.side1;
        DetectLimb2(SidePatch(c.side2));
        EXPECT_EQ(g_trackingStore.limPosition2, c.side2);
        std::vector<std::string> expected{ResultText(c.side1, c.side2)};
        if (!c.usable)
            expected.push_back(SameText(c.side1, c.side2));
        EXPECT_EQ(m_boxes.Texts(), expected);
        EXPECT_EQ(g_trackingStore.trackingPhase, c.usable ? 4 : 0);
        // A failed selection leaves its letters and references in the store.
        EXPECT_EQ(g_trackingStore.limPosition1, c.side1);
        EXPECT_EQ(std::memcmp(g_trackingStore.refPatch2, SidePatch(c.side2).data(), kPatchElements), 0);
    }
}

TEST_F(LimbSideTest, Limb2_Phase4BeforeTheResultBox_ReferenceMapsBuiltAfterIt)
{
    const Patch limb1 = SidePatch('L');
    std::copy(limb1.begin(), limb1.end(), g_trackingStore.refPatch1);
    g_trackingStore.limPosition1 = 'L';
    int phaseDuringBox = -1;
    float map1DuringBox = -1.0f;
    float map2DuringBox = -1.0f;
    m_boxes.OnShow([&](const MessageBoxRequest&) {
        phaseDuringBox = g_trackingStore.trackingPhase;
        // Column 29 of limb 1's map and row 29 of limb 2's lie on the patches' brightness step,
        // where the finished maps read 75.
        map1DuringBox = g_trackingStore.refGradient1[29 * kPatchSize + 10];
        map2DuringBox = g_trackingStore.refGradient2[10 * kPatchSize + 29];
    });
    DetectLimb2(SidePatch('U'));
    EXPECT_EQ(phaseDuringBox, 4);
    // Still 0 while the box is open: the maps are built only after it closes.
    EXPECT_EQ(map1DuringBox, 0.0f);
    EXPECT_EQ(map2DuringBox, 0.0f);
    EXPECT_EQ(g_trackingStore.refGradient1[29 * kPatchSize + 10], 75.0f);
    EXPECT_EQ(g_trackingStore.refGradient2[10 * kPatchSize + 29], 75.0f);
}

TEST_F(LimbSideTest, Selection_UniformLimb1AfterStartUp_EndsInPhase0WithBothBoxes)
{
    DetectLimb1(SidePatch('o'));
    EXPECT_EQ(g_trackingStore.limPosition1, 'o');
    EXPECT_EQ(g_trackingStore.trackingPhase, 2);
    EXPECT_TRUE(m_boxes.Texts().empty());
    DetectLimb2(SidePatch('U'));
    // (o, U) is unusable, so both boxes appear and phase returns to 0.
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{ResultText('o', 'U'), SameText('o', 'U')}));
    EXPECT_EQ(g_trackingStore.trackingPhase, 0);
}

TEST_F(LimbSideTest, Selection_LimbThatDecidesNothingKeepsItsEarlierLetter_AndTrackingStarts)
{
    DetectLimb1(SidePatch('R'));
    DetectLimb2(SidePatch('D'));
    ASSERT_EQ(g_trackingStore.trackingPhase, 4);
    m_boxes.Clear();
    // Uniform patches keep 'R' and 'D', so the pair stays usable and only the result box shows.
    DetectLimb1(SidePatch('o'));
    DetectLimb2(SidePatch('o'));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{ResultText('R', 'D')});
    EXPECT_EQ(g_trackingStore.trackingPhase, 4);
}

class GradientMapTest : public ::testing::Test {
protected:
    // -1 marks entries the map never wrote.
    GradientMapTest() { std::fill(std::begin(m_map), std::end(m_map), -1.0f); }
    float At(int c, int r) const { return m_map[c * kPatchSize + r]; }
    float m_map[kPatchElements];
};

TEST_F(GradientMapTest, ColumnSide_HalvedAbsoluteDifferenceAcrossColumns_BorderColumnsKept)
{
    // Each interior value is half the absolute difference of its two neighbours along the axis; a
    // step of 150 between columns 29 and 30 gives 150 / 2 = 75 at both, and 0 elsewhere.
    ComputeGradientMap(SidePatch('L').data(), 'L', m_map);
    for (int r = 0; r < kPatchSize; ++r) {
        EXPECT_EQ(At(0, r), -1.0f);
        EXPECT_EQ(At(59, r), -1.0f);
        for (int c = 1; c < 59; ++c)
            ASSERT_EQ(At(c, r), c == 29 || c == 30 ? 75.0f : 0.0f) << c << "," << r;
    }
}

TEST_F(GradientMapTest, RowSide_HalvedAbsoluteDifferenceAcrossRows_BorderRowsKept)
{
    // The letter only chooses the axis: 'D' maps the rows of a 'U' patch just as 'U' would.
    ComputeGradientMap(SidePatch('U').data(), 'D', m_map);
    for (int c = 0; c < kPatchSize; ++c) {
        EXPECT_EQ(At(c, 0), -1.0f);
        EXPECT_EQ(At(c, 59), -1.0f);
        for (int r = 1; r < 59; ++r)
            ASSERT_EQ(At(c, r), r == 29 || r == 30 ? 75.0f : 0.0f) << c << "," << r;
    }
}

TEST_F(GradientMapTest, OtherLetters_WriteNothing)
{
    // 'o', 'X' and the zero byte name no side.
    for (char side : {'o', 'X', '\0'}) {
        ComputeGradientMap(SidePatch('L').data(), side, m_map);
        EXPECT_TRUE(std::all_of(std::begin(m_map), std::end(m_map), [](float v) { return v == -1.0f; }));
    }
}

TEST_F(GradientMapTest, Values_AreHalfStepsFrom0To127Point5_NeverNegativeZero)
{
    struct Case {
        int earlier, later;
        float value;
    };
    // Column or row 0 against 2 around index 1: 0 and 255 give 127.5, 10 and 13 give 1.5, in
    // either order.
    const Case cases[] = {{0, 255, 127.5f}, {255, 0, 127.5f}, {10, 13, 1.5f}, {13, 10, 1.5f}, {7, 7, 0.0f}};
    for (const Case& c : cases) {
        const Patch columns = MakePatch([&](int col, int) { return col == 0 ? c.earlier : c.later; });
        ComputeGradientMap(columns.data(), 'R', m_map);
        EXPECT_EQ(At(1, 5), c.value) << c.earlier << "->" << c.later;
        // signbit catches -0.0, which equals 0.0 but would fail the byte comparisons of the
        // equivalence tests.
        EXPECT_FALSE(std::signbit(At(1, 5)));
        const Patch rows = MakePatch([&](int, int row) { return row == 0 ? c.earlier : c.later; });
        ComputeGradientMap(rows.data(), 'U', m_map);
        EXPECT_EQ(At(5, 1), c.value);
        EXPECT_FALSE(std::signbit(At(5, 1)));
    }
}

}  // namespace
