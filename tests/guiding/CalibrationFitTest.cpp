#include "guiding/CalibrationFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

struct Truth {
    double raColumns, raRows, decColumns, decRows;
    double driftX, driftY;
};

struct PictureLoss {
    double x = 0.0;
    double y = 0.0;
};

// Positions at rest and drive speeds as a drive plan leaves them: each drive of the given
// signed seconds, followed by 2 s of settling and measuring, the disc placed exactly by
// the truth. On gears with play each drive that turns an axis round moves the picture
// play pixels less, and the axis's first drive loses firstShare of it. Each
// drive's moving frames give its speed exactly, over a time spread of 1 s².
struct Played {
    std::vector<RestPosition> rests;
    std::vector<DriveSlope> drives;
};

Played WithPlay(const Truth& truth, const std::vector<double>& raDrives, const std::vector<double>& decDrives,
                double play, double firstShare, int frames = 10)
{
    Played played;
    double time = 0.5;
    double ra = 0.0;
    double dec = 0.0;
    PictureLoss lost;
    double raStarted = 0.0;
    double raTurns = 0.0;
    double decStarted = 0.0;
    double decTurns = 0.0;
    auto place = [&] {
        RestPosition rest;
        rest.time = time;
        rest.x = 160.0 + truth.driftX * time + truth.raColumns * ra + truth.decColumns * dec + lost.x;
        rest.y = 120.0 + truth.driftY * time + truth.raRows * ra + truth.decRows * dec + lost.y;
        rest.frames = frames;
        rest.raDriven = ra;
        rest.decDriven = dec;
        rest.raStarted = raStarted;
        rest.raTurns = raTurns;
        rest.decStarted = decStarted;
        rest.decTurns = decTurns;
        played.rests.push_back(rest);
    };
    place();
    auto drive = [&](const std::vector<double>& drives, bool decAxis) {
        const double columns = decAxis ? truth.decColumns : truth.raColumns;
        const double rows = decAxis ? truth.decRows : truth.raRows;
        const double length = std::hypot(columns, rows);
        for (std::size_t i = 0; i < drives.size(); ++i) {
            const double sign = drives[i] > 0.0 ? 1.0 : -1.0;
            // The play moves the picture back against the way the command runs.
            const double loss = (i == 0 ? firstShare : 1.0) * play * sign;
            lost.x -= loss * columns / length;
            lost.y -= loss * rows / length;
            (decAxis ? dec : ra) += drives[i];
            (decAxis ? decStarted : raStarted) = 1.0;
            if (i > 0)
                (decAxis ? decTurns : raTurns) += sign;
            time += std::abs(drives[i]) + 2.0;
            DriveSlope slope;
            slope.decAxis = decAxis;
            slope.sign = static_cast<int>(sign);
            slope.frames = 20;
            slope.timeSpread = 1.0;
            slope.alongX = truth.driftX + sign * columns;
            slope.alongY = truth.driftY + sign * rows;
            played.drives.push_back(slope);
            place();
        }
    };
    drive(raDrives, false);
    drive(decDrives, true);
    return played;
}

// The positions at rest alone, on gears without play.
std::vector<RestPosition> Rests(const Truth& truth, const std::vector<double>& raDrives,
                                const std::vector<double>& decDrives, int frames = 10)
{
    return WithPlay(truth, raDrives, decDrives, 0.0, 0.0, frames).rests;
}

struct FitCase {
    const char* name;
    Truth truth;
    std::vector<double> raDrives;
    std::vector<double> decDrives;
};

class RatesFitted : public ::testing::TestWithParam<FitCase> {};

// Without scatter the fit gives each axis's motion exactly, whatever the drift, the
// camera's turn or the plan, and says nothing may be off.
TEST_P(RatesFitted, FromExactPositions)
{
    const FitCase& c = GetParam();
    const RateFit fit = FitRates(Rests(c.truth, c.raDrives, c.decDrives));
    ASSERT_TRUE(fit.valid);
    EXPECT_NEAR(fit.ra.columns, c.truth.raColumns, 1e-9);
    EXPECT_NEAR(fit.ra.rows, c.truth.raRows, 1e-9);
    EXPECT_NEAR(fit.dec.columns, c.truth.decColumns, 1e-9);
    EXPECT_NEAR(fit.dec.rows, c.truth.decRows, 1e-9);
    EXPECT_EQ(fit.ra.spread, 0.0);
    EXPECT_EQ(fit.dec.spread, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, RatesFitted,
    ::testing::Values(FitCase{"OutAndBack", {-10, 0, 0, -10, 0.6, 0.3}, {1.5, -1.5}, {1.5, -1.5}},
                      FitCase{"Swing", {-10, 0, 0, -10, 0.6, 0.3}, {1.5, -3.0, 1.5}, {1.5, -3.0, 1.5}},
                      FitCase{"TurnedUnequalFastDrift", {-8.66, -5, 6, -10.39, -2.0, 1.5}, {1.2, -2.4, 1.2}, {1.4, -1.4}},
                      FitCase{"RaOnly", {10, 0, 0, 0, 0.6, 0.3}, {1.5, -1.5}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each rate's uncertainty comes from the frames' scatter at rest: four times the scatter
// doubles it, four times the frames at the same scatter halves it, and a swing that spans
// twice the move leaves less than a drive out and back.
TEST(RatesFitted, UncertaintyFollowsTheScatterTheFramesAndTheSpan)
{
    const Truth truth{-10, 0, 0, -10, 0.6, 0.3};
    auto spread = [&](const std::vector<double>& drives, int frames, double perFrame) {
        std::vector<RestPosition> rests = Rests(truth, drives, drives, frames);
        for (RestPosition& rest : rests)
            rest.spreadX = rest.spreadY = perFrame * (frames - 2);
        const RateFit fit = FitRates(rests);
        EXPECT_TRUE(fit.valid);
        return fit.ra.spread;
    };
    const double base = spread({1.5, -1.5}, 10, 1.0);
    EXPECT_GT(base, 0.0);
    EXPECT_NEAR(spread({1.5, -1.5}, 10, 4.0), 2.0 * base, 1e-9);
    EXPECT_NEAR(spread({1.5, -1.5}, 40, 1.0), 0.5 * base, 1e-9);
    EXPECT_LT(spread({1.5, -3.0, 1.5}, 10, 1.0), 0.7 * base);
}

struct PlayCase {
    const char* name;
    std::vector<double> drives;  // the same on both axes
    double firstShare;
};

class PlayFitted : public ::testing::TestWithParam<PlayCase> {};

// With each drive's speed the fit takes the play apart from the rate, wherever the play
// started; from the positions at rest alone the same data read the rates short.
TEST_P(PlayFitted, RatesAndPlayComeOutExact)
{
    const PlayCase& c = GetParam();
    const Truth truth{-8.66, -5, 5, -8.66, 0.6, 0.3};
    const Played played = WithPlay(truth, c.drives, c.drives, 2.0, c.firstShare);
    const RateFit fit = FitRates(played.rests, played.drives);
    ASSERT_TRUE(fit.valid);
    EXPECT_NEAR(fit.ra.columns, truth.raColumns, 1e-6);
    EXPECT_NEAR(fit.ra.rows, truth.raRows, 1e-6);
    EXPECT_NEAR(fit.dec.columns, truth.decColumns, 1e-6);
    EXPECT_NEAR(fit.dec.rows, truth.decRows, 1e-6);
    EXPECT_NEAR(fit.ra.play, 2.0, 1e-6);
    EXPECT_NEAR(fit.dec.play, 2.0, 1e-6);

    const RateFit restsOnly = FitRates(played.rests);
    ASSERT_TRUE(restsOnly.valid);
    EXPECT_EQ(restsOnly.ra.play, 0.0);
    EXPECT_LT(std::hypot(restsOnly.ra.columns, restsOnly.ra.rows), 0.97 * 10.0);
}

INSTANTIATE_TEST_SUITE_P(Plans, PlayFitted,
                         ::testing::Values(PlayCase{"OutAndBackPlayAhead", {1.5, -1.5}, 0.0},
                                           PlayCase{"OutAndBackPlayInTheMiddle", {1.5, -1.5}, 0.5},
                                           PlayCase{"OutAndBackPlayBehind", {1.5, -1.5}, 1.0},
                                           PlayCase{"SwingPlayAhead", {1.5, -3.0, 1.5}, 0.0},
                                           PlayCase{"SwingPlayBehind", {1.5, -3.0, 1.5}, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RatesFitted, RefusesWhatCannotBeToldApart)
{
    const Truth truth{-10, 0, 0, -10, 0.6, 0.3};
    // Two positions do not hold a start, a drift and a rate.
    EXPECT_FALSE(FitRates(Rests(truth, {1.5}, {})).valid);
    EXPECT_FALSE(FitRates({}).valid);
    // Nothing driven: no rate to fit.
    EXPECT_FALSE(FitRates(Rests(truth, {0.0, 0.0}, {})).valid);
    // Both axes driven together every time: their rates are one unknown.
    std::vector<RestPosition> together = Rests(truth, {1.5, -1.5, 1.5}, {});
    for (RestPosition& rest : together)
        rest.decDriven = rest.raDriven;
    EXPECT_FALSE(FitRates(together).valid);
}

}  // namespace
