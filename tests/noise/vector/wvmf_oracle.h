#pragma once
// Reference thresholded, weighted and fast modified vector median filters:
// slow, literal transcriptions of the filter definitions, used only to check
// the production engine byte for byte.
#include "noise/distances.h"
#include "noise/noisetypes.h"

namespace sx::oracle {

using WImage = TRGBTripleDynamicArray; // Cols() x Rows() pixels

enum class WRule { TVMF, CWVMF, WVMF, FMVMF, CWFMVMF };

// Rectangle x1..x2, y1..y2 (inclusive) of img; windows clamped into it.
// beta: TVMF threshold in percent, CWVMF/WVMF/CWFMVMF weight, FMVMF threshold
// on the 0..1 scale.
void WindowRect(WRule rule, WImage& img, int x1, int y1, int x2, int y2, int passes, TDistanceNorm norm, int maskSize,
                double beta);
// The 3 x 3 test filter on the whole image inside a black frame.
void FMVMFTest(WImage& img, int passes, double beta, TDistanceNorm norm);

} // namespace sx::oracle
