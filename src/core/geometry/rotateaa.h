#pragma once
// Rotation by resampling: every pixel of the turned picture samples the
// source (padded by three background pixels) bilinearly or bicubically.
#include "core/pxbitmap.h"
#include "core/pxprogress.h"

namespace sx {

// The samplers over a 24-bit or 8-bit picture of w x h pixels of b bytes
// (rows of w * b bytes); points outside give the background. Bicubic folds a
// negative value to its absolute value and caps at 255.
struct TSampleSource {
    const uint8_t* Bits;
    int W, H, B;
    const uint8_t* Background; // b bytes
    const uint8_t* Pixel(int x, int y) const {
        return x < 0 || y < 0 || x >= W || y >= H ? Background : Bits + (static_cast<size_t>(y) * W + x) * B;
    }
};
void BilinearSample(const TSampleSource& source, double sx, double sy, uint8_t* out);
void BicubicSample(const TSampleSource& source, double sx, double sy, uint8_t* out);

// Turns a Pixel24RGB bitmap counter-clockwise by angle degrees; mode 1
// bilinear, 2 bicubic (any other mode fills the background). The result is
// round(|sin| (h + 5) + |cos| (w + 5)) - 6 wide (at least 1), and as high.
void RotateAntialiasKernel(TPxBitmap& bitmap, TColor background, int antialiasMode, double angle,
                           const TPxProgressEvent& onProgress, void* sender);
// The same for an 8-bit bitmap (an alpha channel) with a background byte; no progress.
void RotateAntialiasAlpha(TPxBitmap& bitmap, uint8_t background, int antialiasMode, double angle);

} // namespace sx
