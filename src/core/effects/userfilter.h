#pragma once
// The 3 x 3 user convolution filter and its ".flt" file: 43 bytes, the
// bytes 1, 3, 3, then the nine weights and the divisor as little-endian
// signed 32-bit integers.
#include "core/pxprogress.h"

#include <cstdint>
#include <string>

namespace sx {

class TPxBitmap;

// Nine weights row by row (the row above the pixel left to right, the
// pixel's row, the row below), then the divisor (0 is taken as 1).
struct TPxUserFilter {
    int32_t Weights[9] = {};
    int32_t Divisor = 0;
};

constexpr int kUserFilterFileSize = 43;

// A file of another header, or shorter than a whole filter, leaves filter as
// it was. A file that cannot be opened raises EInOutError naming it.
void LoadUserFilter(const std::string& fileName, TPxUserFilter& filter);
// Raises EInOutError naming the file when it cannot be written.
void SaveUserFilter(const std::string& fileName, const TPxUserFilter& filter);

// Convolves columns x1..x2 - 1 and rows y1..y2 - 1 of a Pixel24RGB bitmap
// (other formats untouched): per channel the weighted sum of the 3 x 3
// neighbours (positions clamped to the image, not the area), in 64 bits,
// div the divisor (truncating), clamped to 0..255. Progress per row through
// the record.
void UserFilterKernel(TPxBitmap& bitmap, TPxUserFilter filter, int x1, int y1, int x2, int y2,
                      TPxProgressRec& progress);

} // namespace sx
