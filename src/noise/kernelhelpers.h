#pragma once
// Small routines that several filters and generators share: the salt-or-
// pepper byte, the not-implemented notice, the diffusion gradient, the
// heavy-tailed similarity kernel, the adaptive beta estimators, the vector
// median and mean of a pixel list, and the row matrix of the speed test.
#include "noise/distances.h"
#include "noise/noisetypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sx {

// 255 when a uniform draw of the process-wide generator is below p, else 0.
uint8_t RandomImpulseByte(double p);

// "Sorry :(, not implemented yet" in a plain message box.
void ShowNotImplemented();

struct TPixelGradient {
    int dB;
    int dG;
    int dR;
    double Magnitude;
};

// Channel differences p1 - p2 and Sqrt((dR^2 + dG^2 + dB^2) / 3).
void DiffusionGradient(TPixelGradient& g, TRGBTriple p1, TRGBTriple p2);

// ((nu + 3) / 2) * Log10(1 + DistSquaredL2(a, b) / s); 0 for equal pixels.
double StudentKernel(TRGBTriple a, TRGBTriple b, double s, double nu);

// Per-pixel beta from the colour spread of the 5 x 5 (AdaptiveBeta) or
// 3 x 3 (AdaptiveBetaFDPA) window around (x, y) of img, whose last column
// and row are maxX and maxY; window positions outside are clamped. 999 for a
// flat window, else gamma * 255 / sigma.
double AdaptiveBeta(int x, int y, const TRGBTripleDynamicArray& img, int maxX, int maxY, double gamma);
double AdaptiveBetaFDPA(int x, int y, const TRGBTripleDynamicArray& img, int maxX, int maxY, double gamma);

// The member with the smallest sum of distances (selected by norm) to all
// members; the first wins ties. An empty list leaves res unchanged; an index
// outside 0..7 gives the first member.
void PixelVectorMedian(const TRGBTripleVector& v, TDistanceNorm norm, TRGBTriple& res);
// Channel means rounded halves to even. An empty list leaves res unchanged.
void PixelVectorMean(const TRGBTripleVector& v, TRGBTriple& res);

// Rows 0..maxRow of 3 * (maxCol + 1) bytes each (contents undefined).
struct TByteMatrix {
    std::vector<std::unique_ptr<uint8_t[]>> rows;
    uint8_t* operator[](int row) const { return rows[static_cast<size_t>(row)].get(); }
};
// Sizes are checked: a negative or overflowing size raises EIntOverflow,
// missing memory EOutOfMemory.
void AllocByteMatrix(TByteMatrix& m, int maxRow, int maxCol);
void FreeByteMatrix(TByteMatrix& m, int maxRow);

} // namespace sx
