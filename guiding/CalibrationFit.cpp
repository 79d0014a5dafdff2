#include "guiding/CalibrationFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// Where the disc stands, the drift, the RA rate and the DEC rate.
constexpr std::size_t kMaxUnknowns = 4;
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

}  // namespace

RateFit FitRates(std::span<const RestPosition> rests)
{
    bool raDriven = false;
    bool decDriven = false;
    for (const RestPosition& rest : rests) {
        raDriven = raDriven || rest.raDriven != 0.0;
        decDriven = decDriven || rest.decDriven != 0.0;
    }
    // Unknowns: where the disc stood at the first position, the drift, then the rate of
    // each axis that was driven.
    const std::size_t raAt = 2;
    const std::size_t decAt = raDriven ? 3 : 2;
    const std::size_t unknowns = decAt + (decDriven ? 1 : 0);
    RateFit fit;
    if (rests.size() < unknowns || unknowns < 3)
        return fit;
    const double start = rests.front().time;
    auto terms = [&](const RestPosition& rest) {
        std::array<double, kMaxUnknowns> row{1.0, rest.time - start, 0.0, 0.0};
        if (raDriven)
            row[raAt] = rest.raDriven;
        if (decDriven)
            row[decAt] = rest.decDriven;
        return row;
    };
    Matrix normal{};
    std::array<double, kMaxUnknowns> towardsX{};
    std::array<double, kMaxUnknowns> towardsY{};
    double spreadX = 0.0;
    double spreadY = 0.0;
    int freedom = 0;
    for (const RestPosition& rest : rests) {
        const auto row = terms(rest);
        const double weight = rest.frames;
        for (std::size_t i = 0; i < unknowns; ++i) {
            for (std::size_t j = 0; j < unknowns; ++j)
                normal[i][j] += weight * row[i] * row[j];
            towardsX[i] += weight * row[i] * rest.x;
            towardsY[i] += weight * row[i] * rest.y;
        }
        spreadX += rest.spreadX;
        spreadY += rest.spreadY;
        freedom += rest.frames > 2 ? rest.frames - 2 : 0;
    }
    if (!Invert(normal, unknowns))
        return fit;
    auto solved = [&](std::size_t unknown, const std::array<double, kMaxUnknowns>& towards) {
        double value = 0.0;
        for (std::size_t j = 0; j < unknowns; ++j)
            value += normal[unknown][j] * towards[j];
        return value;
    };
    // One frame's scatter at rest on each picture axis, pooled over every position.
    const double frameVarianceX = freedom > 0 ? spreadX / freedom : 0.0;
    const double frameVarianceY = freedom > 0 ? spreadY / freedom : 0.0;
    auto rate = [&](std::size_t unknown) {
        FittedRate found{solved(unknown, towardsX), solved(unknown, towardsY), 0.0};
        const double length = std::hypot(found.columns, found.rows);
        if (length > 0.0) {
            const double alongX = found.columns / length;
            const double alongY = found.rows / length;
            found.spread = std::sqrt(normal[unknown][unknown] *
                                     (alongX * alongX * frameVarianceX + alongY * alongY * frameVarianceY));
        }
        return found;
    };
    if (raDriven)
        fit.ra = rate(raAt);
    if (decDriven)
        fit.dec = rate(decAt);
    fit.valid = true;
    return fit;
}
