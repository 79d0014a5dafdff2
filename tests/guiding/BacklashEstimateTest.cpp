#include "guiding/BacklashEstimate.h"

#include <gtest/gtest.h>

namespace {

// A move that reverses the last one sent gets the play added on its own side; the first
// move, a move the same way, and a planned move never sent reverse nothing.
TEST(BacklashEstimate, AddsThePlayOnlyToAReversal)
{
    CBacklashEstimate play;
    play.Sent(2.0);
    play.Plan(-2.0);
    play.Learn(2.0, 1.0);
    ASSERT_DOUBLE_EQ(play.Play(), 0.5);

    CBacklashEstimate fresh;
    EXPECT_DOUBLE_EQ(fresh.Plan(-3.0), -3.0);
    EXPECT_FALSE(fresh.Reversing());

    EXPECT_DOUBLE_EQ(play.Plan(1.5), 1.5);
    EXPECT_FALSE(play.Reversing());
    EXPECT_DOUBLE_EQ(play.Plan(-1.5), -2.0);
    EXPECT_TRUE(play.Reversing());
    // Not sent: the last move sent is still the positive one.
    EXPECT_DOUBLE_EQ(play.Plan(-1.0), -1.5);
    play.Sent(-1.5);
    EXPECT_DOUBLE_EQ(play.Plan(-1.0), -1.0);
    EXPECT_FALSE(play.Reversing());
    EXPECT_DOUBLE_EQ(play.Plan(0.8), 1.3);
}

struct LearnCase {
    const char* name;
    double size;      // of the reversal sent, pixels
    double cameBack;  // how far it moved the picture back
    double learnt;    // the play afterwards, from 1 px
};

class BacklashLearning : public ::testing::TestWithParam<LearnCase> {};

// What a reversal fell short by moves the play halfway towards it; a reversal that went
// as far as sent or farther, or fell short by more than gears can, teaches nothing.
TEST_P(BacklashLearning, LearnsOnlyABelievableShortfall)
{
    const LearnCase& c = GetParam();
    CBacklashEstimate play;
    play.Sent(-1.0);
    play.Plan(1.0);
    play.Learn(1.0, -1.0);  // a shortfall of 2 px: 1 px learnt
    ASSERT_DOUBLE_EQ(play.Play(), 1.0);
    play.Learn(c.size, c.cameBack);
    EXPECT_DOUBLE_EQ(play.Play(), c.learnt);
}

INSTANTIATE_TEST_SUITE_P(
    Shortfalls, BacklashLearning,
    ::testing::Values(LearnCase{"ShortByThree", 4.0, 1.0, 2.0}, LearnCase{"ShortByAHair", 4.0, 3.9, 0.55},
                      LearnCase{"AllTheWay", 4.0, 4.0, 1.0}, LearnCase{"Farther", 4.0, 4.5, 1.0},
                      LearnCase{"WrongWayBeyondThePlay", 3.0, -2.5, 1.0},
                      LearnCase{"JustUnderTheMost", 5.0, 0.5, 2.75}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
