// Built with AVX-512 BW and VBMI enabled; called only on processors that have them.
// A block of 64 rows by 64 pixels at a time: each row's 192 bytes are split into its blue,
// green and red bytes by byte permutes and averaged into 64 grey values; the 64 x 64
// block is then transposed (16 x 16 within each 128-bit lane, then the lanes) so that
// every vector is one column's 64 rows, stored with a single write.
#include "tracking/GreyConversion.h"

#include "tracking/TrackingStore.h"

// GCC 12's AVX-512 header seeds some intrinsics with a deliberately undefined value and
// then warns about it (fixed in GCC 13).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>

namespace {

constexpr int kBlock = 64;

// Where channel k of pixel i sits in a row of 192 bytes: permuted from the first two
// vectors when its byte is below 128, else from the last two.
struct CChannelIndex {
    alignas(64) std::array<std::uint8_t, kBlock> fromFront{};
    alignas(64) std::array<std::uint8_t, kBlock> fromBack{};
    __mmask64 useBack = 0;
};

constexpr CChannelIndex MakeChannelIndex(int channel)
{
    CChannelIndex index;
    for (int i = 0; i < kBlock; ++i) {
        const int at = 3 * i + channel;
        index.fromFront[i] = static_cast<std::uint8_t>(at < 2 * kBlock ? at : 0);
        index.fromBack[i] = static_cast<std::uint8_t>(at >= kBlock ? at - kBlock : 0);
        if (at >= 2 * kBlock)
            index.useBack |= __mmask64{1} << i;
    }
    return index;
}

constexpr CChannelIndex kChannels[3] = {MakeChannelIndex(0), MakeChannelIndex(1), MakeChannelIndex(2)};

__m512i GreyRow(const std::uint8_t* row)
{
    const __m512i a0 = _mm512_loadu_si512(row);
    const __m512i a1 = _mm512_loadu_si512(row + kBlock);
    const __m512i a2 = _mm512_loadu_si512(row + 2 * kBlock);
    const __m512i lowBytes = _mm512_set1_epi16(0x00FF);
    __m512i even = _mm512_setzero_si512();
    __m512i odd = _mm512_setzero_si512();
    for (const CChannelIndex& index : kChannels) {
        const __m512i front = _mm512_permutex2var_epi8(a0, _mm512_load_si512(index.fromFront.data()), a1);
        const __m512i back = _mm512_permutex2var_epi8(a1, _mm512_load_si512(index.fromBack.data()), a2);
        const __m512i channel = _mm512_mask_blend_epi8(index.useBack, front, back);
        even = _mm512_add_epi16(even, _mm512_and_si512(channel, lowBytes));
        odd = _mm512_add_epi16(odd, _mm512_srli_epi16(channel, 8));
    }
    // Sums below 766: (sum * 0xAAAB) >> 17 is exactly sum / 3.
    const __m512i thirds = _mm512_set1_epi16(static_cast<short>(0xAAAB));
    even = _mm512_srli_epi16(_mm512_mulhi_epu16(even, thirds), 1);
    odd = _mm512_srli_epi16(_mm512_mulhi_epu16(odd, thirds), 1);
    return _mm512_or_si512(even, _mm512_slli_epi16(odd, 8));
}

// In each 128-bit lane: r[j] = 16 bytes of row j in, r[q] = byte q of the 16 rows out.
void TransposeLanes16(__m512i* r)
{
    __m512i a[16];
    __m512i b[16];
    for (int i = 0; i < 8; ++i) {
        a[i] = _mm512_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        a[i + 8] = _mm512_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 4; ++i) {
        b[i] = _mm512_unpacklo_epi16(a[2 * i], a[2 * i + 1]);
        b[i + 4] = _mm512_unpackhi_epi16(a[2 * i], a[2 * i + 1]);
        b[i + 8] = _mm512_unpacklo_epi16(a[8 + 2 * i], a[8 + 2 * i + 1]);
        b[i + 12] = _mm512_unpackhi_epi16(a[8 + 2 * i], a[8 + 2 * i + 1]);
    }
    for (int i = 0; i < 16; i += 4) {
        a[i] = _mm512_unpacklo_epi32(b[i], b[i + 1]);
        a[i + 1] = _mm512_unpackhi_epi32(b[i], b[i + 1]);
        a[i + 2] = _mm512_unpacklo_epi32(b[i + 2], b[i + 3]);
        a[i + 3] = _mm512_unpackhi_epi32(b[i + 2], b[i + 3]);
    }
    for (int i = 0; i < 16; i += 4) {
        r[i] = _mm512_unpacklo_epi64(a[i], a[i + 2]);
        r[i + 1] = _mm512_unpackhi_epi64(a[i], a[i + 2]);
        r[i + 2] = _mm512_unpacklo_epi64(a[i + 1], a[i + 3]);
        r[i + 3] = _mm512_unpackhi_epi64(a[i + 1], a[i + 3]);
    }
}

}  // namespace

void ConvertToGreyAvx512(const std::uint8_t* frame, std::uint8_t* grey)
{
    __m512i block[kBlock];
    for (int y0 = 0; y0 < kFrameHeight; y0 += kBlock) {
        const int rows = std::min(kBlock, kFrameHeight - y0);
        const __mmask64 rowMask = rows == kBlock ? ~__mmask64{0} : (__mmask64{1} << rows) - 1;
        for (int x0 = 0; x0 < kFrameWidth; x0 += kBlock) {
            for (int j = 0; j < kBlock; ++j)
                block[j] = j < rows ? GreyRow(frame + ((y0 + j) * kFrameWidth + x0) * 3) : _mm512_setzero_si512();
            for (int group = 0; group < kBlock; group += 16)
                TransposeLanes16(block + group);
            // block[16 * g + q], lane l: column x0 + 16 l + q, rows y0 + 16 g to + 15. Gather
            // the four row groups of one column into one vector.
            for (int q = 0; q < 16; ++q) {
                const __m512i low01 = _mm512_shuffle_i64x2(block[q], block[16 + q], 0x44);
                const __m512i high01 = _mm512_shuffle_i64x2(block[q], block[16 + q], 0xEE);
                const __m512i low23 = _mm512_shuffle_i64x2(block[32 + q], block[48 + q], 0x44);
                const __m512i high23 = _mm512_shuffle_i64x2(block[32 + q], block[48 + q], 0xEE);
                const __m512i columns[4] = {
                    _mm512_shuffle_i64x2(low01, low23, 0x88), _mm512_shuffle_i64x2(low01, low23, 0xDD),
                    _mm512_shuffle_i64x2(high01, high23, 0x88), _mm512_shuffle_i64x2(high01, high23, 0xDD)};
                for (int lane = 0; lane < 4; ++lane)
                    _mm512_mask_storeu_epi8(grey + (x0 + 16 * lane + q) * kFrameHeight + y0, rowMask, columns[lane]);
            }
        }
    }
}
