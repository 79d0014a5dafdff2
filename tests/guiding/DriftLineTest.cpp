// The precise mode's drift line, against a weighted least-squares fit computed from
// scratch: each reading weighs exp(-age / memory), age counted from the last reading.
#include "guiding/DriftLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Reading {
    double time;
    double value;
};

// What FitFromScratch returns. valueAtLast is the fitted line read at the last reading's time.
struct Fit {
    double slope;
    double valueAtLast;
    // The slope's standard deviation for readings of unit scatter:
    // 1 / sqrt(sum of w (t - mean t)^2) over the weights' sum.
    double slopeScatter;
};

// Times from the first reading, so that the sums stay exact enough to judge by.
Fit FitFromScratch(const std::vector<Reading>& readings, double memory)
{
    // Ages are last − time, so the last reading always weighs exactly 1 and older ones decay by
    // memory.
    const double first = readings.front().time;
    const double last = readings.back().time - first;
    double w = 0.0, t = 0.0, tt = 0.0, v = 0.0, tv = 0.0;
    for (const Reading& r : readings) {
        const double time = r.time - first;
        const double weight = std::exp(-(last - time) / memory);
        w += weight;
        t += weight * time;
        tt += weight * time * time;
        v += weight * r.value;
        tv += weight * time * r.value;
    }
    // Weighted normal equations: (W·Σwtv − Σwt·Σwv) / (W·Σwtt − (Σwt)²). The denominator is zero
    // when all times are equal, which no case here has.
    const double slope = (w * tv - t * v) / (w * tt - t * t);
    double spread = 0.0;
    for (const Reading& r : readings) {
        const double time = r.time - first;
        spread += std::exp(-(last - time) / memory) * (time - t / w) * (time - t / w);
    }
    // (v − slope·t)/w is the line's value at time offset 0 (the weighted mean value less slope
    // times the weighted mean time); adding slope·last carries it to the last reading.
    return {slope, (v - slope * t) / w + slope * last, 1.0 / std::sqrt(spread)};
}

// Forget before each Add ages the weights already held to the new reading's time, so the line's
// weights match exp(-age / memory) counted from its latest reading.
CDriftLine LineThrough(const std::vector<Reading>& readings, double memory)
{
    CDriftLine line(memory);
    for (const Reading& r : readings) {
        line.Forget(r.time);
        line.Add(r.time, r.value);
    }
    return line;
}

struct LineCase {
    const char* name;
    double memory;
    std::vector<Reading> readings;
};

class DriftLineFit : public ::testing::TestWithParam<LineCase> {};

TEST_P(DriftLineFit, MatchesTheWeightedFit)
{
    const LineCase& c = GetParam();
    const CDriftLine line = LineThrough(c.readings, c.memory);
    const Fit expected = FitFromScratch(c.readings, c.memory);
    const double last = c.readings.back().time;
    ASSERT_TRUE(line.Slope());
    EXPECT_NEAR(*line.Slope(), expected.slope, 1e-9);
    EXPECT_NEAR(line.ValueAt(last, *line.Slope()), expected.valueAtLast, 1e-9);
    // Span is measured back to the first reading, which is never dropped here.
    EXPECT_DOUBLE_EQ(line.Span(last), last - c.readings.front().time);
    const double scatter = 0.8;
    ASSERT_TRUE(line.SlopeScatter(scatter));
    // SlopeScatter grows in proportion to the given scatter, so the tolerance is relative to the
    // expected value.
    EXPECT_NEAR(*line.SlopeScatter(scatter), scatter * expected.slopeScatter, 1e-9 * scatter * expected.slopeScatter);
}

// count readings, step apart from from, lying exactly on a line that starts at value.
std::vector<Reading> Straight(double from, double step, int count, double value, double slope)
{
    std::vector<Reading> readings;
    for (int i = 0; i < count; ++i)
        readings.push_back({from + i * step, value + slope * i * step});
    return readings;
}

std::vector<Reading> Bent()
{
    // 0.6 px/s for 30 s, then -0.4 px/s: the recent half weighs most.
    std::vector<Reading> readings = Straight(0.0, 0.066, 455, 0.0, 0.6);
    // 455 × 0.066 = 30.03, so the second half starts one step after the first, at 0.6 × 30 = 18.0.
    const std::vector<Reading> after = Straight(30.03, 0.066, 455, 18.0, -0.4);
    readings.insert(readings.end(), after.begin(), after.end());
    return readings;
}

// StraightAfterHours checks that times near 36000 s keep the fit exact; ShortMemory leaves the old
// half with almost no weight.
INSTANTIATE_TEST_SUITE_P(
    Readings, DriftLineFit,
    ::testing::Values(LineCase{"TwoReadings", 20.0, {{1.0, 2.0}, {1.5, 3.0}}},
                      LineCase{"UnevenTimes", 20.0, {{0.0, 0.1}, {0.07, 0.0}, {0.3, 0.4}, {1.2, 0.9}, {5.0, 3.2}}},
                      LineCase{"StraightAfterHours", 20.0, Straight(36000.0, 0.066, 300, -4.0, 0.3)},
                      LineCase{"BentForgetsTheOldHalf", 20.0, Bent()},
                      LineCase{"ShortMemory", 0.5, Bent()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DriftLine, ForgetsByAgeAndStartsAgainFromItsNextReading)
{
    CDriftLine line(20.0);
    EXPECT_TRUE(line.Empty());
    line.Forget(5.0);
    EXPECT_EQ(line.Weight(), 0.0);
    line.Add(1.0, 0.5);
    EXPECT_FALSE(line.Slope()) << "one time fixes no slope";
    line.Add(1.0, 0.7);
    EXPECT_FALSE(line.Slope()) << "two readings at one time fix none either";
    EXPECT_FALSE(line.SlopeScatter(1.0));
    // Both readings are at 1.0, so each weighs exp(-(21 − 1) / 20) = e⁻¹.
    line.Forget(21.0);
    EXPECT_NEAR(line.Weight(), 2.0 * std::exp(-1.0), 1e-12);

    line.Restart();
    EXPECT_TRUE(line.Empty());
    line.Add(50.0, 10.0);
    line.Add(51.0, 12.0);
    EXPECT_DOUBLE_EQ(line.Weight(), 2.0) << "nothing of the line before the restart";
    EXPECT_DOUBLE_EQ(line.Span(52.0), 2.0);
    ASSERT_TRUE(line.Slope());
    EXPECT_DOUBLE_EQ(*line.Slope(), 2.0);
    // With equal weights the readings' centre is t = 50.5, value 11, and 11 + 2 × 1.5 = 14.
    EXPECT_DOUBLE_EQ(line.ValueAt(52.0, *line.Slope()), 14.0);
    // Read with another slope, the line turns about the readings' centre.
    EXPECT_DOUBLE_EQ(line.ValueAt(52.0, 0.0), 11.0);
}

}  // namespace
