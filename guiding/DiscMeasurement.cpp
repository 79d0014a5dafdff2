#include "guiding/DiscMeasurement.h"

#include "guiding/DiscPicture.h"

#include <array>
#include <optional>

namespace {

constexpr int kMinArea = 100;

struct GreyPicture {
    const std::uint8_t* grey;
    int width;
    std::uint8_t At(int x, int y) const { return grey[static_cast<std::size_t>(y) * width + x]; }
};

template <typename Picture>
DiscMeasurement Measure(const Picture& picture, int width, int height)
{
    const LevelHistogram histogram = HistogramOf(picture, width, height);
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    DiscMeasurement result;
    result.problem = DiscProblem::NoDisc;
    const std::optional<double> found = DiscThreshold(histogram, pixels);
    if (!found)
        return result;
    const double threshold = *found;

    double weight = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    int area = 0;
    bool touchesEdge = false;
    for (int y = 0; y < height; ++y) {
        const bool edgeRow = y == 0 || y == height - 1;
        for (int x = 0; x < width; ++x) {
            const double above = picture.At(x, y) - threshold;
            if (above <= 0.0)
                continue;
            weight += above;
            sumX += above * x;
            sumY += above * y;
            ++area;
            touchesEdge = touchesEdge || edgeRow || x == 0 || x == width - 1;
        }
    }
    result.area = area;
    if (area < kMinArea)
        return result;
    result.x = sumX / weight;
    result.y = sumY / weight;
    result.problem = touchesEdge ? DiscProblem::TouchesEdge : DiscProblem::None;
    result.valid = !touchesEdge;
    return result;
}

// A chord shorter than this is a speck, not the disc.
constexpr int kMinChord = 4;
constexpr int kMinChords = 3;
constexpr std::uint64_t kLevelStride = 7;  // odd, so the samples do not line up in columns
constexpr int kChordStride = 2;

struct ChordMiddles {
    double sum = 0.0;
    int count = 0;
};

// One line across the picture, length values stride apart: where it crosses the threshold
// going into the disc and coming out, each found to a fraction of a pixel between the
// two values around it. A line that starts or ends inside the disc gives nothing: its
// chord runs out of the picture.
void AddChord(const std::uint8_t* line, std::ptrdiff_t stride, int length, double threshold,
              ChordMiddles& middles)
{
    auto at = [&](int i) { return static_cast<double>(line[i * stride]); };
    int first = 0;
    while (first < length && at(first) < threshold)
        ++first;
    int last = length - 1;
    while (last > first && at(last) < threshold)
        --last;
    if (first == 0 || first >= length || last == length - 1 || last - first < kMinChord)
        return;
    const double start = first - (at(first) - threshold) / (at(first) - at(first - 1));
    const double end = last + (at(last) - threshold) / (at(last) - at(last + 1));
    middles.sum += 0.5 * (start + end);
    ++middles.count;
}

}  // namespace

DiscMeasurement FitDiscByChords(const std::uint8_t* columns, int width, int height)
{
    if (!columns || !PictureSizeFits(width, height))
        return {};
    // Every few pixels and every other line are enough for the levels and the chords, and
    // take a fraction of the time.
    LevelHistogram histogram{};
    const auto all = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    std::uint64_t pixels = 0;
    for (std::uint64_t i = 0; i < all; i += kLevelStride, ++pixels)
        ++histogram[columns[i]];
    DiscMeasurement result;
    result.problem = DiscProblem::NoDisc;
    const std::optional<double> found = DiscThreshold(histogram, pixels);
    if (!found)
        return result;
    const double threshold = *found;
    ChordMiddles rows;     // the middles of the columns' chords: the centre's row
    ChordMiddles columnsX; // the middles of the rows' chords: the centre's column
    for (int x = 0; x < width; x += kChordStride)
        AddChord(columns + static_cast<std::size_t>(x) * height, 1, height, threshold, rows);
    for (int y = 0; y < height; y += kChordStride)
        AddChord(columns + y, height, width, threshold, columnsX);
    result.area = rows.count + columnsX.count;
    if (rows.count < kMinChords || columnsX.count < kMinChords) {
        result.problem = result.area > 0 ? DiscProblem::TouchesEdge : DiscProblem::NoDisc;
        return result;
    }
    result.x = columnsX.sum / columnsX.count;
    result.y = rows.sum / rows.count;
    result.problem = DiscProblem::None;
    result.valid = true;
    return result;
}

DiscMeasurement MeasureDisc(const std::uint8_t* grey, int width, int height)
{
    if (!grey || !PictureSizeFits(width, height))
        return {};
    return Measure(GreyPicture{grey, width}, width, height);
}

DiscMeasurement MeasureDiscBgr(const std::uint8_t* data, std::size_t size, int width, int height)
{
    if (!data || !PictureSizeFits(width, height))
        return {};
    if (!BgrFrameFits(size, width, height))
        return {};
    return Measure(BgrPicture{data, BgrRowBytes(width)}, width, height);
}
