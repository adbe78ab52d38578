#pragma once
// The photo-like picture of the codec benchmarks: smooth gradients with a
// little grain, which compresses like a photograph. The scripts hand the
// same picture to the other tools as a PPM (SELTRIX_BENCH_PPM); when that is
// set, it is loaded instead.
#include "core/pxbitmap.h"
#include "io/imagingio.h"

#include <cstdint>
#include <cstdlib>

inline void FillPhotoPicture(sx::TImagingIO& io, int side) {
    if (const char* ppm = std::getenv("SELTRIX_BENCH_PPM")) {
        io.LoadFromFile(ppm);
        if (!io.Aborting) return;
    }
    sx::TPxBitmap& b = *io.GetPxBitmap();
    b.Allocate(side, side, sx::Pixel24RGB);
    uint32_t seed = 1;
    for (int y = 0; y < side; ++y) {
        auto* row = b.Scanline(y);
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 29);
            row[3 * x] = static_cast<uint8_t>(x * 240 / side + n);
            row[3 * x + 1] = static_cast<uint8_t>(y * 240 / side + n);
            row[3 * x + 2] = static_cast<uint8_t>((x + y) * 120 / side + n);
        }
    }
}
