// Built with AVX2 enabled; called only on processors that have it.
// Tiles of 16 rows by 16 pixels, two side by side (one per 128-bit lane): each tile is
// loaded as three 16 x 16 byte blocks, transposed so that each vector holds one byte
// position of the 16 rows, and the three bytes of every pixel are then added lane by lane.
#include "tracking/GreyConversion.h"

#include "tracking/TrackingStore.h"

#include <immintrin.h>

namespace {

constexpr int kTile = 16;
constexpr int kTileBytes = kTile * 3;

// The same 16 bytes of a row in two neighbouring tiles.
__m256i LoadTwoTiles(const std::uint8_t* p)
{
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kTileBytes));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(left), right, 1);
}

// In each lane: r[j] = 16 bytes of row j in, r[q] = byte q of the 16 rows out.
void TransposeBytes16(__m256i* r)
{
    __m256i a[16];
    __m256i b[16];
    for (int i = 0; i < 8; ++i) {
        a[i] = _mm256_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        a[i + 8] = _mm256_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 4; ++i) {
        b[i] = _mm256_unpacklo_epi16(a[2 * i], a[2 * i + 1]);
        b[i + 4] = _mm256_unpackhi_epi16(a[2 * i], a[2 * i + 1]);
        b[i + 8] = _mm256_unpacklo_epi16(a[8 + 2 * i], a[8 + 2 * i + 1]);
        b[i + 12] = _mm256_unpackhi_epi16(a[8 + 2 * i], a[8 + 2 * i + 1]);
    }
    for (int i = 0; i < 16; i += 4) {
        a[i] = _mm256_unpacklo_epi32(b[i], b[i + 1]);
        a[i + 1] = _mm256_unpackhi_epi32(b[i], b[i + 1]);
        a[i + 2] = _mm256_unpacklo_epi32(b[i + 2], b[i + 3]);
        a[i + 3] = _mm256_unpackhi_epi32(b[i + 2], b[i + 3]);
    }
    for (int i = 0; i < 16; i += 4) {
        r[i] = _mm256_unpacklo_epi64(a[i], a[i + 2]);
        r[i + 1] = _mm256_unpackhi_epi64(a[i], a[i + 2]);
        r[i + 2] = _mm256_unpacklo_epi64(a[i + 1], a[i + 3]);
        r[i + 3] = _mm256_unpackhi_epi64(a[i + 1], a[i + 3]);
    }
}

}  // namespace

void ConvertToGreyAvx2(const std::uint8_t* frame, std::uint8_t* grey)
{
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i thirds = _mm256_set1_epi16(static_cast<short>(0xAAAB));
    for (int y0 = 0; y0 < kFrameHeight; y0 += kTile)
        for (int x0 = 0; x0 < kFrameWidth; x0 += 2 * kTile) {
            // Even rows in the low byte of each 16-bit lane, odd rows in the high byte.
            __m256i even = _mm256_setzero_si256();
            __m256i odd = _mm256_setzero_si256();
            for (int part = 0; part < 3; ++part) {
                __m256i r[kTile];
                for (int j = 0; j < kTile; ++j)
                    r[j] = LoadTwoTiles(frame + ((y0 + j) * kFrameWidth + x0) * 3 + kTile * part);
                TransposeBytes16(r);
#pragma GCC unroll 16
                for (int q = 0; q < kTile; ++q) {
                    const int position = kTile * part + q;
                    const __m256i e = _mm256_and_si256(r[q], lowBytes);
                    const __m256i o = _mm256_srli_epi16(r[q], 8);
                    even = position % 3 == 0 ? e : _mm256_add_epi16(even, e);
                    odd = position % 3 == 0 ? o : _mm256_add_epi16(odd, o);
                    if (position % 3 != 2)
                        continue;
                    // Sums below 766: (sum * 0xAAAB) >> 17 is exactly sum / 3.
                    const __m256i e3 = _mm256_srli_epi16(_mm256_mulhi_epu16(even, thirds), 1);
                    const __m256i o3 = _mm256_srli_epi16(_mm256_mulhi_epu16(odd, thirds), 1);
                    const __m256i values = _mm256_or_si256(e3, _mm256_slli_epi16(o3, 8));
                    std::uint8_t* column = grey + (x0 + position / 3) * kFrameHeight + y0;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(column), _mm256_castsi256_si128(values));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(column + kTile * kFrameHeight),
                                     _mm256_extracti128_si256(values, 1));
                }
            }
        }
}
