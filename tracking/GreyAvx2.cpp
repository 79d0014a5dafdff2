// Built with AVX2 enabled; called only on processors that have it.
#include "tracking/GreyConversion.h"

#include "tracking/GreyTranspose.h"

#include <immintrin.h>

namespace {

// Two tiles side by side, one per 128-bit lane.
struct CAvx2Lanes {
    using V = __m256i;
    static constexpr int kTiles = 2;

    static V LoadTiles(const std::uint8_t* p, int stride)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + stride));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    static void StoreTiles(std::uint8_t* p, int stride, V v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + stride), _mm256_extracti128_si256(v, 1));
    }
    static V Unpack8Lo(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V Unpack8Hi(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V Unpack16Lo(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V Unpack16Hi(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V Unpack32Lo(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V Unpack32Hi(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    static V Unpack64Lo(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    static V Unpack64Hi(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
    static V Set16(short v) { return _mm256_set1_epi16(v); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    template <int N>
    static V ShiftRight16(V a) { return _mm256_srli_epi16(a, N); }
    template <int N>
    static V ShiftLeft16(V a) { return _mm256_slli_epi16(a, N); }
};

}  // namespace

void ConvertToGreyAvx2(const std::uint8_t* frame, std::uint8_t* grey) { ConvertTiles<CAvx2Lanes>(frame, grey); }
