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

float Dot32(const float* a, const float* b)
{
#ifdef VESKORA_SSE2
    __m128 sum0 = _mm_mul_ps(_mm_load_ps(a), _mm_loadu_ps(b));
    __m128 sum1 = _mm_mul_ps(_mm_load_ps(a + 4), _mm_loadu_ps(b + 4));
    for (int i = 8; i < 32; i += 8) {
        sum0 = _mm_add_ps(sum0, _mm_mul_ps(_mm_load_ps(a + i), _mm_loadu_ps(b + i)));
        sum1 = _mm_add_ps(sum1, _mm_mul_ps(_mm_load_ps(a + i + 4), _mm_loadu_ps(b + i + 4)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_add_ps(sum0, sum1));
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#else
    float sum = 0.0f;
    for (int i = 0; i < 32; ++i)
        sum += a[i] * b[i];
    return sum;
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
    float product = 0.0f;
    float sum = 0.0f;
    float squares = 0.0f;
    for (int line = 0; line < kWindow; ++line) {
        const float* values = current + LineStart(m_axis, line, shift);
        product += Dot32(m_window + line * kLane, values);
        for (int i = 0; i < kWindow; ++i) {
            sum += values[i];
            squares += values[i] * values[i];
        }
    }
    const float spread = squares - sum * sum / static_cast<float>(kWindow * kWindow);
    if (!(spread > 0.0f))
        return 0.0f;
    return product / (m_norm * std::sqrt(spread));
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
