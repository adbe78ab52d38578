#pragma once
// Bit masks, bit reversal, byte order and row lengths.
#include "core/pxtypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace sx {

// Pixel x of a 1-bit row is the bit BitMask8[x mod 8] of byte x div 8.
inline constexpr uint8_t BitMask8[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

// Entry i is i with its eight bits in reverse order.
inline constexpr std::array<uint8_t, 256> BitReverseTable = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= 0x80 >> b;
        t[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
    }
    return t;
}();

// Consecutive set bits from the lowest set bit among bits 0..30 (0 for none):
// the width of a colour bit field (6 for 0x07E0).
int MaskBitCount(uint32_t mask);
// A one-bit mask's bit index; for a wider mask the index just above its
// highest set bit; -1 for 0 (0x001F gives 5, 0x7C00 15).
int MaskShift(uint32_t mask);

inline uint8_t ReverseBitsInByte(uint8_t b) { return BitReverseTable[b]; }
inline uint32_t ReverseBits32(uint32_t w) {
    return uint32_t(BitReverseTable[w & 0xFF]) << 24 | uint32_t(BitReverseTable[(w >> 8) & 0xFF]) << 16 |
           uint32_t(BitReverseTable[(w >> 16) & 0xFF]) << 8 | BitReverseTable[w >> 24];
}
inline uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

// RowLen of a platform bitmap of that width and format.
uint32_t TBitmapRowLen(uint32_t width, TPixelFormat format);

} // namespace sx
