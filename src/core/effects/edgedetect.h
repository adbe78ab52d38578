#pragma once
// Shen-Castan edge detection: the gray image, wrapped around a margin, is
// smoothed by the infinite symmetric exponential filter; the sign of smoothed
// minus original marks a band-limited Laplacian whose zero crossings, weighted
// by an adaptive gradient, are kept by thresholds with hysteresis and optional
// thinning.
#include "core/pxprogress.h"

namespace sx {

class TPxBitmap;

// The margin around the gray image, and the outline of it the detector leaves alone.
constexpr int kEdgeMargin = 27;
constexpr int kEdgeOutline = 25;

// Replaces dest (which may be source) by a Pixel1Bit image of source's size:
// edges 0 (black) on 1 (white); the first column and the last row are white.
// A source of another format than Pixel24RGB leaves dest untouched. Reports
// 16, 33, 50, 66, 83, 100 after the detector's six steps (the record's first
// percentage field takes 100 / 6). A window reaching past the padded image is
// cut at its border.
void EdgeDetectKernel(TPxBitmap& source, TPxBitmap& dest, int windowSize, double ratio, double smoothing,
                      int thinFactor, bool hysteresis, TPxProgressRec& progress);

} // namespace sx
