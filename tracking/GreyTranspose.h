#pragma once
// The grey conversion of one tile at a time for a 128-bit lane width: 16 rows of 16 pixels
// are loaded as three 16 x 16 byte blocks, transposed so that each vector holds one byte
// position of the 16 rows, and the three bytes of every pixel are then added lane by lane.
// The sums stay below 766, where (sum * 0xAAAB) >> 17 is exactly sum / 3. A vector of
// `Lanes::kTiles` 128-bit lanes converts that many tiles side by side.
//
// Only the kernel files include this; its unnamed namespace gives every instruction set
// its own copy.
#include "tracking/TrackingStore.h"

#include <cstdint>

namespace {

constexpr int kTile = 16;

// In: r[j] = 16 bytes of row j. Out: r[q] = byte q of the 16 rows.
template <typename Lanes>
inline void TransposeBytes16(typename Lanes::V* r)
{
    using V = typename Lanes::V;
    V a[16];
    V b[16];
    for (int i = 0; i < 8; ++i) {
        a[i] = Lanes::Unpack8Lo(r[2 * i], r[2 * i + 1]);
        a[i + 8] = Lanes::Unpack8Hi(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 4; ++i) {
        b[i] = Lanes::Unpack16Lo(a[2 * i], a[2 * i + 1]);
        b[i + 4] = Lanes::Unpack16Hi(a[2 * i], a[2 * i + 1]);
        b[i + 8] = Lanes::Unpack16Lo(a[8 + 2 * i], a[8 + 2 * i + 1]);
        b[i + 12] = Lanes::Unpack16Hi(a[8 + 2 * i], a[8 + 2 * i + 1]);
    }
    for (int i = 0; i < 16; i += 4) {
        a[i] = Lanes::Unpack32Lo(b[i], b[i + 1]);
        a[i + 1] = Lanes::Unpack32Hi(b[i], b[i + 1]);
        a[i + 2] = Lanes::Unpack32Lo(b[i + 2], b[i + 3]);
        a[i + 3] = Lanes::Unpack32Hi(b[i + 2], b[i + 3]);
    }
    for (int i = 0; i < 16; i += 4) {
        r[i] = Lanes::Unpack64Lo(a[i], a[i + 2]);
        r[i + 1] = Lanes::Unpack64Hi(a[i], a[i + 2]);
        r[i + 2] = Lanes::Unpack64Lo(a[i + 1], a[i + 3]);
        r[i + 3] = Lanes::Unpack64Hi(a[i + 1], a[i + 3]);
    }
}

template <typename Lanes>
void ConvertTiles(const std::uint8_t* frame, std::uint8_t* grey)
{
    using V = typename Lanes::V;
    constexpr int kTiles = Lanes::kTiles;
    const V lowBytes = Lanes::Set16(0x00FF);
    const V thirds = Lanes::Set16(static_cast<short>(0xAAAB));
    for (int y0 = 0; y0 < kFrameHeight; y0 += kTile)
        for (int x0 = 0; x0 < kFrameWidth; x0 += kTile * kTiles) {
            // Even rows in the low byte of each 16-bit lane, odd rows in the high byte.
            V even{};
            V odd{};
            for (int part = 0; part < 3; ++part) {
                V r[kTile];
                for (int j = 0; j < kTile; ++j) {
                    const std::uint8_t* row = frame + ((y0 + j) * kFrameWidth + x0) * 3 + kTile * part;
                    r[j] = Lanes::LoadTiles(row, kTile * 3);
                }
                TransposeBytes16<Lanes>(r);
#pragma GCC unroll 16
                for (int q = 0; q < kTile; ++q) {
                    const int position = kTile * part + q;
                    const V e = Lanes::And(r[q], lowBytes);
                    const V o = Lanes::template ShiftRight16<8>(r[q]);
                    even = position % 3 == 0 ? e : Lanes::Add16(even, e);
                    odd = position % 3 == 0 ? o : Lanes::Add16(odd, o);
                    if (position % 3 != 2)
                        continue;
                    const V e3 = Lanes::template ShiftRight16<1>(Lanes::MulHi16(even, thirds));
                    const V o3 = Lanes::template ShiftRight16<1>(Lanes::MulHi16(odd, thirds));
                    const int x = x0 + position / 3;
                    Lanes::StoreTiles(grey + x * kFrameHeight + y0, kTile * kFrameHeight,
                                      Lanes::Or(e3, Lanes::template ShiftLeft16<8>(o3)));
                }
            }
        }
}

}  // namespace
