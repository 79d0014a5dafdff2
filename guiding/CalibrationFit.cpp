#include "guiding/CalibrationFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// Where the disc stands, the drift, the RA rate and the DEC rate; and for each axis, what
// its first drive lost to the play and what each turn loses.
constexpr std::size_t kMaxUnknowns = 8;
enum Unknown : std::size_t { kStart, kDrift, kRaRate, kDecRate, kRaFirstLoss, kRaPlay, kDecFirstLoss, kDecPlay };
// A pivot this small against the matrix's diagonal leaves an unknown undetermined.
constexpr double kSingular = 1e-9;

using Matrix = std::array<std::array<double, kMaxUnknowns>, kMaxUnknowns>;

// Inverts the first n rows and columns in place by Gauss-Jordan elimination with partial
// pivoting; false when the matrix is singular.
bool Invert(Matrix& a, std::size_t n)
{
    double scale = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        scale = std::max(scale, std::abs(a[i][i]));
    Matrix inverse{};
    for (std::size_t i = 0; i < n; ++i)
        inverse[i][i] = 1.0;
    for (std::size_t column = 0; column < n; ++column) {
        std::size_t pivot = column;
        for (std::size_t row = column + 1; row < n; ++row)
            if (std::abs(a[row][column]) > std::abs(a[pivot][column]))
                pivot = row;
        if (!(std::abs(a[pivot][column]) > kSingular * scale))
            return false;
        std::swap(a[pivot], a[column]);
        std::swap(inverse[pivot], inverse[column]);
        const double divisor = a[column][column];
        for (std::size_t k = 0; k < n; ++k) {
            a[column][k] /= divisor;
            inverse[column][k] /= divisor;
        }
        for (std::size_t row = 0; row < n; ++row) {
            if (row == column)
                continue;
            const double factor = a[row][column];
            for (std::size_t k = 0; k < n; ++k) {
                a[row][k] -= factor * a[column][k];
                inverse[row][k] -= factor * inverse[column][k];
            }
        }
    }
    a = inverse;
    return true;
}

using Terms = std::array<double, kMaxUnknowns>;

Terms RestTerms(const RestPosition& rest, double start)
{
    return {1.0, rest.time - start, rest.raDriven, rest.decDriven,
            rest.raStarted, rest.raTurns, rest.decStarted, rest.decTurns};
}

// A drive's moving frames tell the picture's speed: the drift plus the axis's rate, signed
// as the command runs. Where the drive's line began is left free.
Terms DriveTerms(const DriveSlope& drive)
{
    Terms row{};
    row[kDrift] = 1.0;
    row[drive.decAxis ? kDecRate : kRaRate] = drive.sign;
    return row;
}

RateFit Fit(std::span<const RestPosition> rests, std::span<const DriveSlope> drives, bool withPlay)
{
    // The unknowns the data can speak of: every term some position or drive gives.
    std::array<bool, kMaxUnknowns> used{true, true};
    const double start = rests.empty() ? 0.0 : rests.front().time;
    for (const RestPosition& rest : rests) {
        const Terms row = RestTerms(rest, start);
        for (std::size_t i = kRaRate; i < kMaxUnknowns; ++i)
            used[i] = used[i] || row[i] != 0.0;
    }
    for (const DriveSlope& drive : drives)
        if (drive.frames > 0)
            used[drive.decAxis ? kDecRate : kRaRate] = true;
    for (std::size_t i = kRaFirstLoss; i < kMaxUnknowns; ++i)
        used[i] = used[i] && withPlay;
    std::array<std::size_t, kMaxUnknowns> at{};
    std::size_t unknowns = 0;
    for (std::size_t i = 0; i < kMaxUnknowns; ++i)
        at[i] = used[i] ? unknowns++ : kMaxUnknowns;
    // Each position at rest and each drive's speed is one equation.
    const auto moving =
        std::count_if(drives.begin(), drives.end(), [](const DriveSlope& drive) { return drive.frames > 0; });
    RateFit fit;
    if (rests.size() + static_cast<std::size_t>(moving) < unknowns || unknowns < 3)
        return fit;
    auto packed = [&](const Terms& row) {
        Terms packedRow{};
        for (std::size_t i = 0; i < kMaxUnknowns; ++i)
            if (used[i])
                packedRow[at[i]] = row[i];
        return packedRow;
    };
    Matrix normal{};
    Terms towardsX{};
    Terms towardsY{};
    double spreadX = 0.0;
    double spreadY = 0.0;
    int freedom = 0;
    auto add = [&](const Terms& row, double weight, double x, double y) {
        for (std::size_t i = 0; i < unknowns; ++i) {
            for (std::size_t j = 0; j < unknowns; ++j)
                normal[i][j] += weight * row[i] * row[j];
            towardsX[i] += row[i] * x;
            towardsY[i] += row[i] * y;
        }
    };
    for (const RestPosition& rest : rests) {
        add(packed(RestTerms(rest, start)), rest.frames, rest.frames * rest.x, rest.frames * rest.y);
        spreadX += rest.spreadX;
        spreadY += rest.spreadY;
        freedom += rest.frames > 2 ? rest.frames - 2 : 0;
    }
    // A straight line's fit over the moving frames, its level left out: the slope counts
    // by the times' spread.
    for (const DriveSlope& drive : drives) {
        if (drive.frames == 0)
            continue;
        add(packed(DriveTerms(drive)), drive.timeSpread, drive.alongX, drive.alongY);
        spreadX += drive.spreadX;
        spreadY += drive.spreadY;
        freedom += drive.frames > 2 ? drive.frames - 2 : 0;
    }
    if (!Invert(normal, unknowns))
        return fit;
    auto solved = [&](std::size_t unknown, const Terms& towards) {
        double value = 0.0;
        for (std::size_t j = 0; j < unknowns; ++j)
            value += normal[at[unknown]][j] * towards[j];
        return value;
    };
    // One frame's scatter on each picture axis, pooled over every position and drive.
    const double frameVarianceX = freedom > 0 ? spreadX / freedom : 0.0;
    const double frameVarianceY = freedom > 0 ? spreadY / freedom : 0.0;
    auto rate = [&](std::size_t rateAt, std::size_t playAt) {
        FittedRate found{solved(rateAt, towardsX), solved(rateAt, towardsY), 0.0, 0.0};
        const double length = std::hypot(found.columns, found.rows);
        if (length > 0.0) {
            const double alongX = found.columns / length;
            const double alongY = found.rows / length;
            found.spread = std::sqrt(normal[at[rateAt]][at[rateAt]] *
                                     (alongX * alongX * frameVarianceX + alongY * alongY * frameVarianceY));
            // Each turn moves the picture back against the way the command runs.
            if (used[playAt])
                found.play = -(solved(playAt, towardsX) * alongX + solved(playAt, towardsY) * alongY);
        }
        return found;
    };
    if (used[kRaRate])
        fit.ra = rate(kRaRate, kRaPlay);
    if (used[kDecRate])
        fit.dec = rate(kDecRate, kDecPlay);
    fit.valid = true;
    return fit;
}

}  // namespace

// The play is fitted where the data can tell it apart; where they cannot (no drive moved
// for long enough to give its speed), the positions at rest give the rates alone.
RateFit FitRates(std::span<const RestPosition> rests, std::span<const DriveSlope> drives)
{
    const RateFit withPlay = Fit(rests, drives, true);
    return withPlay.valid ? withPlay : Fit(rests, drives, false);
}

