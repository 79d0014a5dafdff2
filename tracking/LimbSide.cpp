#include "tracking/LimbSide.h"

#include "platform/dialog/MessageBox.h"
#include "tracking/LimbPairBox.h"
#include "tracking/Sse2.h"
#include "tracking/TrackingStore.h"

#include <cstdlib>
#include <cstring>


namespace {

// A side wins only when its edge sum exceeds the opposite one by more than this.
constexpr int kSideMargin = 100;
constexpr int kLast = kPatchSize - 1;

// Twice the mean grey level of two neighbouring edge lines: the pair sums divided by
// 60, added in order into a float.
template <typename PairSum>
float EdgeSum(PairSum pairSum)
{
    float sum = 0.0f;
    for (int k = 0; k < kPatchSize; ++k)
        sum = static_cast<float>(sum + pairSum(k) / 60.0);
    return sum;
}

void ShowWrongClick() { AfxMessageBox("림 클릭이 잘못되었습니다."); }

void TestLimbSide(const std::uint8_t* patch, char& side, std::uint8_t* reference)
{
    auto at = [patch](int column, int row) { return patch[column * kPatchSize + row]; };
    const float firstColumns = EdgeSum([&](int k) { return at(0, k) + at(1, k); });
    const float lastColumns = EdgeSum([&](int k) { return at(kLast, k) + at(kLast - 1, k); });
    const float firstRows = EdgeSum([&](int k) { return at(k, 0) + at(k, 1); });
    const float lastRows = EdgeSum([&](int k) { return at(k, kLast) + at(k, kLast - 1); });

    std::memcpy(reference, patch, kPatchElements);

    if (kSideMargin + lastColumns < firstColumns)
        side = 'L';
    else if (kSideMargin + firstColumns < lastColumns)
        side = 'R';

    // A row result replaces a column result; a limb that shows both is a bad click.
    char rowSide = 0;
    if (kSideMargin + lastRows < firstRows)
        rowSide = 'U';
    else if (kSideMargin + firstRows < lastRows)
        rowSide = 'D';
    if (rowSide != 0) {
        if (IsColumnSide(side))
            ShowWrongClick();
        side = rowSide;
    }
}

bool IsUsablePair(char side1, char side2)
{
    return (IsColumnSide(side1) && IsRowSide(side2)) || (IsRowSide(side1) && IsColumnSide(side2));
}

// out[i] = |later[i] - earlier[i]| / 2 for 16 neighbouring elements: exact as a float
// (a difference of two bytes, halved, is a multiple of 0.5 below 128) and never -0.
void HalfDifferences16(const std::uint8_t* later, const std::uint8_t* earlier, float* out)
{
#ifdef VESKORA_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(later));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(earlier));
    const __m128 half = _mm_set1_ps(0.5f);
    for (int part = 0; part < 2; ++part) {
        const __m128i wideA = part == 0 ? _mm_unpacklo_epi8(a, zero) : _mm_unpackhi_epi8(a, zero);
        const __m128i wideB = part == 0 ? _mm_unpacklo_epi8(b, zero) : _mm_unpackhi_epi8(b, zero);
        const __m128i difference = _mm_sub_epi16(wideA, wideB);
        const __m128i magnitude = _mm_max_epi16(difference, _mm_sub_epi16(zero, difference));
        _mm_storeu_ps(out + 8 * part, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(magnitude, zero)), half));
        _mm_storeu_ps(out + 8 * part + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(magnitude, zero)), half));
    }
#else
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<float>(std::abs(later[i] - earlier[i])) * 0.5f;
#endif
}

// The runs of 16 that cover a column's 60 rows, and its rows 1 to 58; the last run of
// each overlaps the one before and writes the same values again.
constexpr int kAllRows[] = {0, 16, 32, kPatchSize - 16};
constexpr int kInnerRows[] = {1, 17, 33, kLast - 16};

}  // namespace

int DetectLimbSide()
{
    return DetectLimbSide(g_trackingStore);
}

int DetectLimbSide(TrackingStore& store)
{
    if (store.trackingPhase == 1) {
        TestLimbSide(store.limbPatch1, store.limPosition1, store.refPatch1);
        store.trackingPhase = 2;
    }
    if (store.trackingPhase == 3) {
        TestLimbSide(store.limbPatch2, store.limPosition2, store.refPatch2);
        store.trackingPhase = 4;
        ShowPairResult(store.limPosition1, store.limPosition2, "두 림의 결과.");
        ComputeGradientMap(store.refPatch1, store.limPosition1, store.refGradient1);
        ComputeGradientMap(store.refPatch2, store.limPosition2, store.refGradient2);
        if (!IsUsablePair(store.limPosition1, store.limPosition2)) {
            ShowPairResult(store.limPosition1, store.limPosition2, "두 림의 결과값이 같습니다.");
            store.trackingPhase = 0;
        }
    }
    return 1;
}

void ComputeGradientMap(const std::uint8_t* patch, char side, float* map)
{
    // Each element depends only on its two neighbours, so the passes may run column by
    // column whatever the orientation, in runs along the rows.
    if (IsColumnSide(side)) {
        for (int c = 1; c < kLast; ++c)
            for (int r : kAllRows)
                HalfDifferences16(patch + (c + 1) * kPatchSize + r, patch + (c - 1) * kPatchSize + r,
                                  map + c * kPatchSize + r);
    } else if (IsRowSide(side)) {
        for (int c = 0; c < kPatchSize; ++c)
            for (int r : kInnerRows) {
                const std::uint8_t* column = patch + c * kPatchSize;
                HalfDifferences16(column + r + 1, column + r - 1, map + c * kPatchSize + r);
            }
    }
}
