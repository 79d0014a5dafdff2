#include "tracking/ShiftSearch.h"

#include "tracking/LimbSide.h"
#include "tracking/Sse2.h"
#include "tracking/TrackingStore.h"

#include <algorithm>
#include <cstdint>


namespace {

constexpr int kWindowFirst = 14;
constexpr int kWindowSize = 31;  // columns and rows 14 to 44
constexpr int kScoreDivisor = 900;
// Scores are computed four shifts at a time, one shift per lane: each lane still adds its
// own terms one by one in window order, so every score is the sequential sum.
constexpr int kLanes = 4;
// Partner runs are read in groups of four rows; the last group reads one element past
// the window.
constexpr int kRunLength = kWindowSize + 1;

struct MapPair {
    const float* ref = nullptr;
    const float* cur = nullptr;
    int stride = 0;  // elements per shift step: a column for 'W', a row for 'H'
};

bool SelectMaps(const TrackingStore& store, char axis, MapPair& maps)
{
    bool (*serves)(char) = nullptr;
    if (axis == 'W') {
        serves = IsColumnSide;
        maps.stride = kPatchSize;
    } else if (axis == 'H') {
        serves = IsRowSide;
        maps.stride = 1;
    } else {
        return false;
    }
    if (serves(store.limPosition1)) {
        maps.ref = store.refGradient1;
        maps.cur = store.limbGradient1;
    } else if (serves(store.limPosition2)) {
        maps.ref = store.refGradient2;
        maps.cur = store.limbGradient2;
    } else {
        return false;
    }
    return true;
}

// The current-map values that one window column pairs with, from element `start` on;
// elements outside the map read as 0 (copied into `scratch`).
const float* PartnerRun(const float* cur, std::int64_t start, float* scratch)
{
    if (start >= 0 && start + kRunLength <= kPatchElements)
        return cur + start;
    for (int r = 0; r < kRunLength; ++r) {
        const std::int64_t k = start + r;
        scratch[r] = (k >= 0 && k < kPatchElements) ? cur[k] : 0.0f;
    }
    return scratch;
}

// scores[j] = the score at shift first + j, for j from 0 to 3.
void ScoreLanes(const MapPair& maps, std::int64_t first, float* scores)
{
    float scratch[kLanes][kRunLength];
    const float* runs[kLanes];
#ifdef VESKORA_SSE2
    const __m128 divisor = _mm_set1_ps(static_cast<float>(kScoreDivisor));
    __m128 sums = _mm_setzero_ps();
    auto add = [&](float ref, __m128 cur) {
        sums = _mm_add_ps(sums, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(ref), cur), divisor));
    };
#else
    float sums[kLanes] = {};
#endif
    for (int c = kWindowFirst; c < kWindowFirst + kWindowSize; ++c) {
        const float* ref = maps.ref + c * kPatchSize + kWindowFirst;
        for (int j = 0; j < kLanes; ++j) {
            const std::int64_t start = c * kPatchSize + kWindowFirst + maps.stride * (first + j);
            runs[j] = PartnerRun(maps.cur, start, scratch[j]);
        }
#ifdef VESKORA_SSE2
        if (runs[1] == runs[0] + 1 && runs[2] == runs[0] + 2 && runs[3] == runs[0] + 3) {
            // Neighbouring shifts along the rows read neighbouring elements.
            for (int r = 0; r < kWindowSize; ++r)
                add(ref[r], _mm_loadu_ps(runs[0] + r));
            continue;
        }
        for (int r = 0; r < kWindowSize; r += 4) {
            __m128 v0 = _mm_loadu_ps(runs[0] + r);
            __m128 v1 = _mm_loadu_ps(runs[1] + r);
            __m128 v2 = _mm_loadu_ps(runs[2] + r);
            __m128 v3 = _mm_loadu_ps(runs[3] + r);
            _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
            add(ref[r], v0);
            add(ref[r + 1], v1);
            add(ref[r + 2], v2);
            if (r + 3 < kWindowSize)
                add(ref[r + 3], v3);
        }
#else
        for (int r = 0; r < kWindowSize; ++r)
            for (int j = 0; j < kLanes; ++j)
                sums[j] = sums[j] + ref[r] * runs[j][r] / kScoreDivisor;
#endif
    }
#ifdef VESKORA_SSE2
    _mm_storeu_ps(scores, sums);
#else
    std::copy(sums, sums + kLanes, scores);
#endif
}

// The scores of one axis on one frame, computed when the climb first asks for them, a
// block of four in the direction it is moving.
class CScoreCache {
public:
    explicit CScoreCache(const MapPair& maps) : m_maps(maps) {}

    float At(int shift, int current)
    {
        const int index = shift + kMaxShift;
        if (!m_known[index]) {
            int first = shift > current ? shift : shift < current ? shift - (kLanes - 1) : shift - 1;
            first = std::clamp(first, -kMaxShift, kMaxShift - (kLanes - 1));
            const int firstIndex = first + kMaxShift;
            ScoreLanes(m_maps, first, m_scores + firstIndex);
            std::fill_n(m_known + firstIndex, kLanes, true);
        }
        return m_scores[index];
    }

private:
    MapPair m_maps;
    float m_scores[2 * kMaxShift + 1] = {};
    bool m_known[2 * kMaxShift + 1] = {};
};

}  // namespace

float MatchScore(char axis, int shift)
{
    return MatchScore(g_trackingStore, axis, shift);
}

float MatchScore(const TrackingStore& store, char axis, int shift)
{
    MapPair maps;
    if (!SelectMaps(store, axis, maps))
        return 0.0f;
    float scores[kLanes];
    ScoreLanes(maps, shift, scores);
    return scores[0];
}

int SearchShift(char axis)
{
    return SearchShift(g_trackingStore, axis);
}

int SearchShift(const TrackingStore& store, char axis)
{
    MapPair maps;
    if (!SelectMaps(store, axis, maps))
        return 0;  // every score is 0: the climb stops at once
    CScoreCache cache(maps);
    int shift = 0;
    for (int step = 0; step < kMaxShift; ++step) {
        const float here = cache.At(shift, shift);
        const float up = cache.At(shift + 1, shift);
        const float down = cache.At(shift - 1, shift);
        if (here < up)
            ++shift;
        else if (here < down)
            --shift;
        else
            break;
    }
    return shift;
}
