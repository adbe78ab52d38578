#pragma once
// Circular waves around the image's centre.
#include "core/pxprogress.h"

#include <cstdint>

namespace sx {

class TPxBitmap;

// Resamples the whole Pixel24RGB bitmap (other formats, a zero amplitude or
// wavelength: untouched) along circular waves of 2 x wavelength pixels;
// phase in degrees; reflective samples between the centre and the pixel.
// Reports after each row, counted from the bottom.
void WaveKernel(TPxBitmap& bitmap, int amplitude, int wavelength, int phase, bool reflective, TPxProgressRec& progress);

// Bilinear value of the four corners s0 (upper left), s1, s2, s3 at the
// fractions of sx and sy, truncated.
int WaveBilinear(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3, double sx, double sy);

} // namespace sx
