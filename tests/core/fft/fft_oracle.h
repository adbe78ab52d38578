#pragma once
// Reference frequency-domain image: the transform written out literally
// (recursive blocks, each column gathered on its own, the image centred in
// a temporary square bitmap), used only to check TPxFtImage byte for byte and
// as the benchmarks' baseline.
#include "core/pxbitmap.h"

#include <vector>

namespace sx::oracle {

struct FtPlanes {
    int n = 0, offsetX = 0, offsetY = 0, width = 0, height = 0;
    // Each plane N rows of 2N floats (real, then imaginary parts).
    std::vector<std::vector<float>> planes;
};

// imageType 1: red, green, blue planes; 2: one gray plane.
FtPlanes BuildFT(TPxBitmap& bitmap, int imageType);
// Columns x1..x2 and rows y1..y2 (ordered, clipped) set to 0.
void ClearZone(FtPlanes& ft, int x1, int y1, int x2, int y2);
void SpectrumImage(const FtPlanes& ft, TPxBitmap& bitmap);
void InverseImage(const FtPlanes& ft, TPxBitmap& bitmap);
// The 1-D transform of n complex values (real parts, then imaginary).
void Transform1D(std::vector<float>& values, float sign);

} // namespace sx::oracle
