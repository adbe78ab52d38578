#pragma once
// A literal reference of the colour quantiser, step by step as the method is
// described, slow and plain: the production quantiser must give the same
// palette and the same index for every colour.
#include "core/pxbitmap.h"

#include <cstdint>
#include <vector>

namespace sx::oracle {

struct TQuantResult {
    enum { Gray, Exact, MedianCut, NeuQuant } method = Gray;
    std::vector<TRGBTriple> palette;
    int factor = 0; // NeuQuant's sampling factor
    int step = 0;   // NeuQuant's step through the pixels
    // What ColorToIndex needs.
    std::vector<uint32_t> exact;           // packed 0xRRGGBB, in palette order
    std::vector<std::vector<int>> network; // sorted by green: b, g, r, index
    std::vector<int> greenIndex;
    std::vector<int> inverse;
    int ColorToIndex(int r, int g, int b) const;
};

TQuantResult Quantize(TPxBitmap& bitmap, int n, int sampling);

} // namespace sx::oracle
