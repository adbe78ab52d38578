#pragma once
// Reference effect kernels: slow, literal transcriptions of each kernel's
// definition, used only to check the production kernels byte for byte (and
// by the benchmarks as the baseline).
#include "core/effects/userfilter.h"
#include "core/pxbitmap.h"

namespace sx::oracle {

// The Shen-Castan edge detector step by step, its chain tracing recursive.
void EdgeDetect(TPxBitmap& source, TPxBitmap& dest, int windowSize, double ratio, double smoothing, int thinFactor,
                bool hysteresis);

// Through the nine product tables and a work bitmap of the image's size.
void UserFilter(TPxBitmap& b, const TPxUserFilter& filter, int x1, int y1, int x2, int y2);
void BumpMap(TPxBitmap& b, int lightX, int lightY, int lightWidth, int lightHeight, int percent, TRGBTriple colour,
             int x1, int y1, int x2, int y2);
void Lens(TPxBitmap& b, int x, int y, int width, int height, double refraction);
void Wave(TPxBitmap& b, int amplitude, int wavelength, int phase, bool reflective);
// Every window scanned pixel by pixel.
void Morph(TPxBitmap& b, int radius, int filterType, int x1, int y1, int x2, int y2);

} // namespace sx::oracle
