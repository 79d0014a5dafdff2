/*
 * Supplies SSE2 instructions to the shared ConvertTiles template as one 128-bit lane, so each step
 * converts a single 16 x 16 tile.
 */
#include "tracking/GreyConversion.h"

#include "tracking/GreyTranspose.h"

#include <emmintrin.h>

namespace {

// Each member maps a name that ConvertTiles uses to one SSE2 intrinsic.
struct CSse2Lanes {
    using V = __m128i;
    static constexpr int kTiles = 1;

    // The stride to the next tile is unused with one tile per vector.
    static V LoadTiles(const std::uint8_t* p, int) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void StoreTiles(std::uint8_t* p, int, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V Unpack8Lo(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V Unpack8Hi(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V Unpack16Lo(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V Unpack16Hi(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V Unpack32Lo(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V Unpack32Hi(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static V Unpack64Lo(V a, V b) { return _mm_unpacklo_epi64(a, b); }
    static V Unpack64Hi(V a, V b) { return _mm_unpackhi_epi64(a, b); }
    static V Set16(short v) { return _mm_set1_epi16(v); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    // Followed by the shift by 1, this gives (sum * 0xAAAB) >> 17: a sum of 765 gives 255.
    static V MulHi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    // The count is a template argument because the shift takes an immediate.
    template <int N>
    static V ShiftRight16(V a) { return _mm_srli_epi16(a, N); }
    template <int N>
    static V ShiftLeft16(V a) { return _mm_slli_epi16(a, N); }
};

}  // namespace

void ConvertToGreySse2(const std::uint8_t* frame, std::uint8_t* grey) { ConvertTiles<CSse2Lanes>(frame, grey); }
