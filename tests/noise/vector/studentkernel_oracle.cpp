/*
 * Replaces each pixel with the member of its clamped window whose kernel values against the whole
 * window add up to the least. Input and output are separate images, so the scan order of pixels
 * does not affect the result.
 */
#include "studentkernel_oracle.h"

#include "noise/vector/studentkernel.h"

#include <algorithm>

namespace sx::oracle {

TRGBTripleDynamicArray StudentKernelTestPass(const TRGBTripleDynamicArray& src, int r, double beta) {
    TRGBTripleDynamicArray out = src;
    const int mx = src.Cols() - 1, my = src.Rows() - 1;
    for (int y = 0; y <= my; ++y)
        for (int x = 0; x <= mx; ++x) {
            double best = 0;
            int bx = 0, by = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int qx = std::clamp(x + dx, 0, mx), qy = std::clamp(y + dy, 0, my);
                    double c = 0.0;
                    for (int ey = -r; ey <= r; ++ey)
                        for (int ex = -r; ex <= r; ++ex) {
                            const int wx = std::clamp(x + ex, 0, mx), wy = std::clamp(y + ey, 0, my);
                            c = c + StudentKernel(src(qx, qy), src(wx, wy), 255, beta);
                        }
                    // best starts at 0, so the first candidate is taken unconditionally; later
                    // ones need a strictly smaller sum, and ties keep the earlier.
                    if ((dy == -r && dx == -r) || c < best) {
                        best = c;
                        bx = qx;
                        by = qy;
                    }
                }
            out(x, y) = src(bx, by);
        }
    return out;
}

} // namespace sx::oracle
