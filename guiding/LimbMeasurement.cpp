#include "guiding/LimbMeasurement.h"

#include "tracking/LimbSide.h"
#include "tracking/Sse2.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWindowFirst = 14;  // the window's first column and row, as the tracker's
// A near peak weaker than this sends the reading over the whole search.
constexpr float kWeakMatch = 0.5f;

// Where a current-map line of the window starts at a shift: along the columns a shift
// moves whole columns, along the rows it moves within each column.
int LineStart(char axis, int line, int shift)
{
    return axis == 'W' ? (kWindowFirst + line + shift) * kPatchSize + kWindowFirst
                       : (kWindowFirst + line) * kPatchSize + kWindowFirst + shift;
}

struct LineSums {
    float product = 0.0f;  // with the zero-mean reference
    float sum = 0.0f;      // of the current values
    float squares = 0.0f;
};

// One window line: 31 current values read as 32, the last weighted 0 by the reference and
// left out of the current values' sums by the mask.
void AddLine(const float* reference, const float* current, LineSums& sums)
{
#ifdef VESKORA_SSE2
    __m128 product = _mm_setzero_ps();
    __m128 sum = _mm_setzero_ps();
    __m128 squares = _mm_setzero_ps();
    for (int i = 0; i < 32; i += 4) {
        __m128 value = _mm_loadu_ps(current + i);
        if (i == 28)
            value = _mm_and_ps(value, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
        product = _mm_add_ps(product, _mm_mul_ps(_mm_load_ps(reference + i), value));
        sum = _mm_add_ps(sum, value);
        squares = _mm_add_ps(squares, _mm_mul_ps(value, value));
    }
    alignas(16) float lanes[3][4];
    _mm_store_ps(lanes[0], product);
    _mm_store_ps(lanes[1], sum);
    _mm_store_ps(lanes[2], squares);
    sums.product += (lanes[0][0] + lanes[0][1]) + (lanes[0][2] + lanes[0][3]);
    sums.sum += (lanes[1][0] + lanes[1][1]) + (lanes[1][2] + lanes[1][3]);
    sums.squares += (lanes[2][0] + lanes[2][1]) + (lanes[2][2] + lanes[2][3]);
#else
    for (int i = 0; i < 31; ++i) {
        sums.product += reference[i] * current[i];
        sums.sum += current[i];
        sums.squares += current[i] * current[i];
    }
#endif
}

}  // namespace

bool CLimbReference::Take(const TrackingStore& store, char axis)
{
    bool (*serves)(char) = axis == 'W' ? IsColumnSide : IsRowSide;
    m_axis = axis;
    m_ready = false;
    if (axis != 'W' && axis != 'H')
        return false;
    if (serves(store.limPosition1))
        m_first = true;
    else if (serves(store.limPosition2))
        m_first = false;
    else
        return false;
    const float* reference = m_first ? store.refGradient1 : store.refGradient2;
    double sum = 0.0;
    for (int line = 0; line < kWindow; ++line)
        for (int i = 0; i < kWindow; ++i)
            sum += reference[LineStart(axis, line, 0) + i];
    const double mean = sum / (kWindow * kWindow);
    double squares = 0.0;
    for (int line = 0; line < kWindow; ++line) {
        for (int i = 0; i < kWindow; ++i) {
            const double value = reference[LineStart(axis, line, 0) + i] - mean;
            m_window[line * kLane + i] = static_cast<float>(value);
            squares += value * value;
        }
        m_window[line * kLane + kWindow] = 0.0f;
    }
    m_norm = static_cast<float>(std::sqrt(squares));
    m_ready = m_norm > 0.0f;
    return m_ready;
}

const float* CLimbReference::Current(const TrackingStore& store) const
{
    return m_first ? store.limbGradient1 : store.limbGradient2;
}

// The zero-mean reference against the current window: the reference's mean is 0, so
// the current window's mean drops out of the product and only its spread is needed.
float CLimbReference::Match(const float* current, int shift) const
{
    LineSums sums;
    for (int line = 0; line < kWindow; ++line)
        AddLine(m_window + line * kLane, current + LineStart(m_axis, line, shift), sums);
    const float spread = sums.squares - sums.sum * sums.sum / static_cast<float>(kWindow * kWindow);
    if (!(spread > 0.0f))
        return 0.0f;
    return sums.product / (m_norm * std::sqrt(spread));
}

float CLimbReference::ConfidenceAt(const TrackingStore& store, int shift) const
{
    if (!m_ready)
        return 0.0f;
    return Match(Current(store), std::clamp(shift, -kPreciseSearchLimit, kPreciseSearchLimit));
}

LimbReading CLimbReference::Read(const TrackingStore& store, int expected) const
{
    LimbReading reading;
    if (!m_ready)
        return reading;
    const float* current = Current(store);
    float scores[2 * kPreciseSearchLimit + 1];
    auto score = [&](int shift) -> float& { return scores[shift + kPreciseSearchLimit]; };
    expected = std::clamp(expected, -kPreciseSearchLimit, kPreciseSearchLimit);
    int first = std::max(expected - kPreciseSearchReach, -kPreciseSearchLimit);
    int last = std::min(expected + kPreciseSearchReach, kPreciseSearchLimit);
    int peak = first;
    for (int shift = first; shift <= last; ++shift) {
        score(shift) = Match(current, shift);
        if (score(shift) > score(peak))
            peak = shift;
    }
    // A peak at the edge of the near range may be the slope of one farther off, and a weak
    // one may be noise on a limb that has jumped beyond it.
    const bool atEdge =
        (peak == first && first > -kPreciseSearchLimit) || (peak == last && last < kPreciseSearchLimit);
    if (atEdge || score(peak) < kWeakMatch) {
        for (int shift = -kPreciseSearchLimit; shift <= kPreciseSearchLimit; ++shift) {
            if (shift < first || shift > last)
                score(shift) = Match(current, shift);
            if (score(shift) > score(peak))
                peak = shift;
        }
        first = -kPreciseSearchLimit;
        last = kPreciseSearchLimit;
    }
    reading.confidence = score(peak);
    if (peak <= -kPreciseSearchLimit || peak >= kPreciseSearchLimit) {
        reading.shift = peak;
        return reading;
    }
    // The near range always holds the peak's neighbours unless the peak is at its edge,
    // and then the whole search was scored.
    const double below = score(peak - 1);
    const double here = score(peak);
    const double above = score(peak + 1);
    const double curvature = below - 2.0 * here + above;
    const double offset = curvature < 0.0 ? 0.5 * (below - above) / curvature : 0.0;
    reading.shift = peak + std::clamp(offset, -0.5, 0.5);
    reading.found = true;
    return reading;
}
