#include "guiding/CalibrationDrive.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// Fewer moving frames than this give no straight line worth its scatter.
constexpr std::size_t kLeastMovingFrames = 3;

// The frame after which the picture moved: of every bend at a frame's time, the one whose
// line (flat until the bend, straight after it) leaves the least squared distance to the
// travel. Both parts' levels and the slope are fitted, so neither the start nor the rate
// needs to be known.
std::size_t StillUntil(std::span<const double> times, std::span<const double> travel)
{
    const std::size_t n = times.size();
    double meanTravel = 0.0;
    for (double value : travel)
        meanTravel += value;
    meanTravel /= static_cast<double>(n);
    double best = std::numeric_limits<double>::infinity();
    std::size_t bend = 0;
    for (std::size_t k = 0; k + kLeastMovingFrames < n; ++k) {
        // The time since the bend, 0 before it, regressed against the travel.
        double meanSince = 0.0;
        for (std::size_t i = k; i < n; ++i)
            meanSince += times[i] - times[k];
        meanSince /= static_cast<double>(n);
        double sinceSquares = 0.0;
        double sinceTravel = 0.0;
        double travelSquares = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double since = (i > k ? times[i] - times[k] : 0.0) - meanSince;
            const double off = travel[i] - meanTravel;
            sinceSquares += since * since;
            sinceTravel += since * off;
            travelSquares += off * off;
        }
        if (!(sinceSquares > 0.0))
            continue;
        const double left = travelSquares - sinceTravel * sinceTravel / sinceSquares;
        if (left < best) {
            best = left;
            bend = k;
        }
    }
    return bend;
}

}  // namespace

DriveSlope MovingFrames(std::span<const DriveFrame> frames, bool decAxis, int sign)
{
    DriveSlope slope;
    slope.decAxis = decAxis;
    slope.sign = sign;
    if (frames.size() <= kLeastMovingFrames)
        return slope;
    // The travel along the drive's own direction, from its first frame to its last.
    const double towardsX = frames.back().x - frames.front().x;
    const double towardsY = frames.back().y - frames.front().y;
    const double length = std::hypot(towardsX, towardsY);
    if (!(length > 0.0))
        return slope;
    std::vector<double> times;
    std::vector<double> travel;
    times.reserve(frames.size());
    travel.reserve(frames.size());
    for (const DriveFrame& frame : frames) {
        times.push_back(frame.time);
        travel.push_back(((frame.x - frames.front().x) * towardsX + (frame.y - frames.front().y) * towardsY) / length);
    }
    const std::size_t first = StillUntil(times, travel) + 1;
    const std::span<const DriveFrame> moving = frames.subspan(first);
    double meanTime = 0.0;
    double meanX = 0.0;
    double meanY = 0.0;
    for (const DriveFrame& frame : moving) {
        meanTime += frame.time;
        meanX += frame.x;
        meanY += frame.y;
    }
    const double count = static_cast<double>(moving.size());
    meanTime /= count;
    meanX /= count;
    meanY /= count;
    double squaresX = 0.0;
    double squaresY = 0.0;
    for (const DriveFrame& frame : moving) {
        const double t = frame.time - meanTime;
        const double x = frame.x - meanX;
        const double y = frame.y - meanY;
        slope.timeSpread += t * t;
        slope.alongX += t * x;
        slope.alongY += t * y;
        squaresX += x * x;
        squaresY += y * y;
    }
    if (!(slope.timeSpread > 0.0))
        return slope;
    slope.frames = static_cast<int>(moving.size());
    slope.spreadX = std::max(squaresX - slope.alongX * slope.alongX / slope.timeSpread, 0.0);
    slope.spreadY = std::max(squaresY - slope.alongY * slope.alongY / slope.timeSpread, 0.0);
    return slope;
}
