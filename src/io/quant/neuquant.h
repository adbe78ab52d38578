#pragma once
// NeuQuant: a one-dimensional self-organising network of n neurons learns the
// image's colours from samples taken along a prime step; the neurons become
// the palette and a green-ordered index speeds up the search.
#include "core/pxtypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sx {

class TPxBitmap;

// The step through the pixel positions: a prime that does not divide the
// image's byte count, so the samples spread over the whole image.
int NeuQuantStep(int64_t bytes);

class TNeuQuant {
public:
    // n neurons (at most 256), factor 1..30 (1 visits every pixel position).
    TNeuQuant(TPxBitmap& bitmap, int n, int factor);
    // The palette in network order (n entries).
    void GetPalette(TRGBTriple* palette) const;
    // The nearest neuron's palette index, -1 when none is within 1000.
    int Search(int b, int g, int r) const;

private:
    void Learn(TPxBitmap& bitmap, int factor);
    void Finish();
    int FCount;
    // Per neuron: blue, green, red (scaled by 16 while learning) ...
    std::vector<int32_t> FB, FG, FR, FFreq, FBias;
    // ... and after learning, sorted by green, their palette indexes.
    std::vector<uint8_t> FSortedB, FSortedG, FSortedR;
    std::vector<int> FIndexOf;
    std::vector<TRGBTriple> FPalette;
    std::array<int, 256> FGreenIndex{};
};

} // namespace sx
