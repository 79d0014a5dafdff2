// Built with AVX-512 BW and VBMI enabled; called only on processors that have them.
// A block of 64 rows by 64 pixels at a time: byte permutes line up the three bytes of each
// of a row's 64 pixels, which are added and divided into 64 grey values; the 64 x 64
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

// Byte permutes of a row's 192 bytes (three vectors a0, a1, a2). Pixels 0 to 31 lie in
// a0 and a1, pixels 32 to 63 in a1 and a2 (indices counted from a1). Each pixel's first
// two bytes go to one 16-bit lane, to be added by a multiply-add with ones; its third
// byte goes to the same lane of another vector, zero-extended.
struct CRowIndex {
    alignas(64) std::array<std::uint8_t, kBlock> pairsFront{};
    alignas(64) std::array<std::uint8_t, kBlock> pairsBack{};
    alignas(64) std::array<std::uint8_t, kBlock> thirdsFront{};
    alignas(64) std::array<std::uint8_t, kBlock> thirdsBack{};
    // The low byte of every 16-bit lane of two vectors: the 64 grey values in order.
    alignas(64) std::array<std::uint8_t, kBlock> lowBytes{};
};

constexpr CRowIndex MakeRowIndex()
{
    CRowIndex index;
    for (int i = 0; i < kBlock / 2; ++i) {
        const int front = 3 * i;
        const int back = 3 * (kBlock / 2 + i) - kBlock;
        index.pairsFront[2 * i] = static_cast<std::uint8_t>(front);
        index.pairsFront[2 * i + 1] = static_cast<std::uint8_t>(front + 1);
        index.pairsBack[2 * i] = static_cast<std::uint8_t>(back);
        index.pairsBack[2 * i + 1] = static_cast<std::uint8_t>(back + 1);
        index.thirdsFront[2 * i] = static_cast<std::uint8_t>(front + 2);
        index.thirdsBack[2 * i] = static_cast<std::uint8_t>(back + 2);
    }
    for (int i = 0; i < kBlock; ++i)
        index.lowBytes[i] = static_cast<std::uint8_t>(2 * i);
    return index;
}

constexpr CRowIndex kRow = MakeRowIndex();
constexpr __mmask64 kEvenBytes = 0x5555555555555555ULL;

__m512i Load(const std::array<std::uint8_t, kBlock>& index) { return _mm512_load_si512(index.data()); }

// The 64 grey values of one row of the block.
__m512i GreyRow(const std::uint8_t* row)
{
    const __m512i a0 = _mm512_loadu_si512(row);
    const __m512i a1 = _mm512_loadu_si512(row + kBlock);
    const __m512i a2 = _mm512_loadu_si512(row + 2 * kBlock);
    const __m512i ones = _mm512_set1_epi8(1);
    const __m512i pairsFront = _mm512_permutex2var_epi8(a0, Load(kRow.pairsFront), a1);
    const __m512i pairsBack = _mm512_permutex2var_epi8(a1, Load(kRow.pairsBack), a2);
    const __m512i thirdsFront = _mm512_maskz_permutex2var_epi8(kEvenBytes, a0, Load(kRow.thirdsFront), a1);
    const __m512i thirdsBack = _mm512_maskz_permutex2var_epi8(kEvenBytes, a1, Load(kRow.thirdsBack), a2);
    __m512i front = _mm512_add_epi16(_mm512_maddubs_epi16(pairsFront, ones), thirdsFront);
    __m512i back = _mm512_add_epi16(_mm512_maddubs_epi16(pairsBack, ones), thirdsBack);
    // Sums below 766: (sum * 0xAAAB) >> 17 is exactly sum / 3.
    const __m512i thirds = _mm512_set1_epi16(static_cast<short>(0xAAAB));
    front = _mm512_srli_epi16(_mm512_mulhi_epu16(front, thirds), 1);
    back = _mm512_srli_epi16(_mm512_mulhi_epu16(back, thirds), 1);
    return _mm512_permutex2var_epi8(front, Load(kRow.lowBytes), back);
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
