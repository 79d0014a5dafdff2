#include "guiding/DiscDiameter.h"

#include "guiding/DiscPicture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// From the first disc pixel on a line, the sky is read this far outside and the limb's
// own level this far inside: past the pixel the limb cuts, short of the brighter middle.
constexpr int kOutside = 3;
constexpr int kInside = 1;
// A point further than this from the first circle is a spot, a cloud's edge or noise.
constexpr double kMaxResidual = 2.0;
constexpr int kMinLimbPoints = 24;
// The limb in view must leave no gap wider than this around the centre.
constexpr double kMaxGapDegrees = 180.0;

struct LimbPoint {
    double x;
    double y;
    bool alongRow;  // found across a row (else across a column)
};

struct Circle {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
};

// Where a line entering the disc from its index 0 crosses the limb, as an index with a
// fraction; none when the line starts inside the disc (the border cuts it there) or
// misses it. at(i) reads the line's grey level at index i of length.
template <typename Line>
std::optional<double> LimbAlong(const Line& at, int length, double threshold)
{
    int first = 0;
    while (first < length && at(first) < threshold)
        ++first;
    if (first < kOutside || first + kInside >= length)
        return std::nullopt;
    const double limb = at(first + kInside);
    if (limb < threshold)
        return std::nullopt;  // a speck, not the disc
    const double half = 0.5 * (at(first - kOutside) + limb);
    int i = first + kInside - 1;
    while (i > first - kOutside && at(i) >= half)
        --i;
    const double below = at(i);
    const double above = at(i + 1);
    if (below >= half || above < half)
        return std::nullopt;
    return i + (half - below) / (above - below);
}

// Both limbs across each row and each column.
std::vector<LimbPoint> FindLimb(const BgrPicture& picture, int width, int height, double threshold)
{
    std::vector<LimbPoint> points;
    points.reserve(2u * static_cast<std::size_t>(width + height));
    for (int y = 0; y < height; ++y) {
        const auto fromLeft = [&](int i) { return static_cast<double>(picture.At(i, y)); };
        const auto fromRight = [&](int i) { return static_cast<double>(picture.At(width - 1 - i, y)); };
        if (const auto t = LimbAlong(fromLeft, width, threshold))
            points.push_back({*t, static_cast<double>(y), true});
        if (const auto t = LimbAlong(fromRight, width, threshold))
            points.push_back({width - 1 - *t, static_cast<double>(y), true});
    }
    for (int x = 0; x < width; ++x) {
        const auto fromBottom = [&](int i) { return static_cast<double>(picture.At(x, i)); };
        const auto fromTop = [&](int i) { return static_cast<double>(picture.At(x, height - 1 - i)); };
        if (const auto t = LimbAlong(fromBottom, height, threshold))
            points.push_back({static_cast<double>(x), *t, false});
        if (const auto t = LimbAlong(fromTop, height, threshold))
            points.push_back({static_cast<double>(x), height - 1 - *t, false});
    }
    return points;
}

// The least-squares circle through the points, in the algebraic form: linear, no start
// needed, and unbiased enough for a limb found to a tenth of a pixel.
std::optional<Circle> FitCircle(const std::vector<LimbPoint>& points)
{
    if (points.size() < static_cast<std::size_t>(kMinLimbPoints))
        return std::nullopt;
    double meanX = 0.0;
    double meanY = 0.0;
    for (const LimbPoint& p : points) {
        meanX += p.x;
        meanY += p.y;
    }
    const auto n = static_cast<double>(points.size());
    meanX /= n;
    meanY /= n;
    double suu = 0.0, suv = 0.0, svv = 0.0, suuu = 0.0, svvv = 0.0, suvv = 0.0, svuu = 0.0;
    for (const LimbPoint& p : points) {
        const double u = p.x - meanX;
        const double v = p.y - meanY;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        suuu += u * u * u;
        svvv += v * v * v;
        suvv += u * v * v;
        svuu += v * u * u;
    }
    const double determinant = suu * svv - suv * suv;
    if (!(std::abs(determinant) > 1e-9 * (suu * svv + 1.0)))
        return std::nullopt;  // the points lie on a line
    const double right1 = 0.5 * (suuu + suvv);
    const double right2 = 0.5 * (svvv + svuu);
    const double uc = (right1 * svv - right2 * suv) / determinant;
    const double vc = (suu * right2 - suv * right1) / determinant;
    const double radius2 = uc * uc + vc * vc + (suu + svv) / n;
    if (!(radius2 > 0.0))
        return std::nullopt;
    return Circle{uc + meanX, vc + meanY, std::sqrt(radius2)};
}

// Each limb point where its line crosses the limb more squarely than the other way would,
// and close to the first circle.
std::vector<LimbPoint> WellCrossed(const std::vector<LimbPoint>& points, const Circle& circle)
{
    std::vector<LimbPoint> kept;
    kept.reserve(points.size());
    for (const LimbPoint& p : points) {
        const double dx = std::abs(p.x - circle.x);
        const double dy = std::abs(p.y - circle.y);
        const bool square = p.alongRow ? dx >= dy : dy > dx;
        if (square && std::abs(std::hypot(dx, dy) - circle.radius) <= kMaxResidual)
            kept.push_back(p);
    }
    return kept;
}

// The widest stretch of the circle, in degrees, with no limb point on it.
double WidestGap(const std::vector<LimbPoint>& points, const Circle& circle)
{
    std::vector<double> angles;
    angles.reserve(points.size());
    for (const LimbPoint& p : points)
        angles.push_back(std::atan2(p.y - circle.y, p.x - circle.x) * 180.0 / std::numbers::pi);
    std::sort(angles.begin(), angles.end());
    double widest = angles.front() + 360.0 - angles.back();
    for (std::size_t i = 1; i < angles.size(); ++i)
        widest = std::max(widest, angles[i] - angles[i - 1]);
    return widest;
}

}  // namespace

DiscDiameter MeasureDiscDiameterBgr(const std::uint8_t* data, std::size_t size, int width, int height)
{
    DiscDiameter result;
    if (!data || !PictureSizeFits(width, height) || !BgrFrameFits(size, width, height))
        return result;
    const BgrPicture picture{data, BgrRowBytes(width)};
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    result.problem = DiscProblem::NoDisc;
    const std::optional<double> threshold = DiscThreshold(HistogramOf(picture, width, height), pixels);
    if (!threshold)
        return result;
    const std::vector<LimbPoint> all = FindLimb(picture, width, height, *threshold);
    const std::optional<Circle> first = FitCircle(all);
    if (!first)
        return result;
    const std::vector<LimbPoint> kept = WellCrossed(all, *first);
    const std::optional<Circle> circle = FitCircle(kept);
    if (!circle)
        return result;
    result.limbPoints = static_cast<int>(kept.size());
    result.x = circle->x;
    result.y = circle->y;
    if (WidestGap(kept, *circle) > kMaxGapDegrees) {
        result.problem = DiscProblem::TouchesEdge;
        return result;
    }
    result.diameter = 2.0 * circle->radius;
    result.problem = DiscProblem::None;
    result.valid = true;
    return result;
}
