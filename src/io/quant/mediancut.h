#pragma once
// The variance-driven median cut on a 32 x 32 x 32 histogram (5 bits a
// channel): the box of greatest variance is split along the channel whose
// halves have the least variance, until n boxes exist.
#include "core/pxtypes.h"

#include <cstdint>
#include <vector>

namespace sx {

class TPxBitmap;

class TMedianCut {
public:
    // Writes one entry per box (components multiples of 8) and black for the
    // n - boxes entries left.
    TMedianCut(TPxBitmap& bitmap, int n, TRGBTriple* palette);
    int ColorToIndex(int r, int g, int b) const { return FInverse[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)]; }
    int BoxCount() const { return FBoxCount; }

private:
    std::vector<uint8_t> FInverse; // cell -> palette index, 0 where no box lies
    int FBoxCount = 0;
};

} // namespace sx
