#pragma once
// Reference vector median filters: slow, literal transcriptions of the filter
// definitions, written for clarity and used only to check the production
// kernels byte for byte.
#include "noise/distances.h"
#include "noise/noisetypes.h"

namespace sx::oracle {

using Image = TRGBTripleDynamicArray; // Cols() x Rows() pixels

// Random colours; with fewLevels three levels a channel, so that equal sums
// exercise the tie rules as much as the sums.
Image RandomImage(int w, int h, uint32_t seed, bool fewLevels);
// Channels of 0, 1, 254 and 255 only: zero denominators (Canberra,
// chi-squared, Czekanowski), the largest distances, black and white pixels,
// and many equal sums.
Image ExtremeImage(int w, int h, uint32_t seed);

// Window radius maskSize, whole image inside a black border.
void VMF(Image& img, int passes, TDistanceNorm norm, int maskSize);
// Rectangle x1..x2, y1..y2 (inclusive); windows clamped into it.
void VMFRect(Image& img, int x1, int y1, int x2, int y2, int passes, TDistanceNorm norm, int maskSize);
// The fast 3 x 3 bodies: column order, a table of pair distances per window.
void VMF3x3(Image& img, int passes, TDistanceNorm norm);
// The 3 x 3 L1 vector median for pixels the noise test marks.
void VMF_ND(Image& img, int passes, int kappa, int thr);

} // namespace sx::oracle
