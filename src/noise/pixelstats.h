#pragma once
// Statistics of a few pixels that the path, sharpening and diffusion filters
// share: the gradient of two pixels, the adaptive beta of a window's colour
// spread, and the vector median and mean of a pixel list.
#include "noise/distances.h"
#include "noise/noisetypes.h"

#include <cstddef>
#include <limits>

namespace sx {

struct TPixelGradient {
    int dB;
    int dG;
    int dR;
    double Magnitude;
};

// Channel differences p1 - p2 and Sqrt((dR^2 + dG^2 + dB^2) / 3).
void DiffusionGradient(TPixelGradient& g, TRGBTriple p1, TRGBTriple p2);
// That magnitude from dR^2 + dG^2 + dB^2 alone.
double GradientMagnitude(int squared);

// Per-pixel beta from the colour spread of the 5 x 5 (AdaptiveBeta) or
// 3 x 3 (AdaptiveBetaFDPA) window around (x, y) of img, whose last column
// and row are maxX and maxY; window positions outside are clamped. 999 for a
// flat window, else gamma * 255 / sigma.
double AdaptiveBeta(int x, int y, const TRGBTripleDynamicArray& img, int maxX, int maxY, double gamma);
double AdaptiveBetaFDPA(int x, int y, const TRGBTripleDynamicArray& img, int maxX, int maxY, double gamma);
// The last steps of both: sigma = Sqrt(spread / count / 3) of the window's
// summed squared deviations from the rounded channel means, then the beta.
double AdaptiveBetaOfSpread(double spread, int count, double gamma);

// The member with the smallest sum of distances (selected by norm) to all
// members; the first wins ties. An empty list leaves res unchanged; an index
// outside the norm list gives the first member.
void PixelVectorMedian(const TRGBTripleVector& v, TDistanceNorm norm, TRGBTriple& res);
// Channel means rounded halves to even. An empty list leaves res unchanged.
void PixelVectorMean(const TRGBTripleVector& v, TRGBTriple& res);
void PixelVectorMean(const TRGBTriple* v, size_t count, TRGBTriple& res);

// PixelVectorMedian's member of v[0..count) (count at least 1) with the norm
// known when compiled: its index.
template <int N>
size_t VectorMedianIndex(const TRGBTriple* v, size_t count) {
    size_t best = 0;
    double bestSum = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < count; ++i) {
        double sum = 0;
        for (size_t j = 0; j < count; ++j) sum += Dist<N>(v[i], v[j]);
        if (sum < bestSum) {
            bestSum = sum;
            best = i;
        }
    }
    return best;
}

} // namespace sx
