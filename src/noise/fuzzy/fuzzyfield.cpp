#include "noise/fuzzy/fuzzyfield.h"

#include "platform/cpu.h"

namespace sx {

bool FuzzyFieldCovers(int cols, int rows, int radius) {
    // A row of inner windows as wide as the widest build's vector.
    return radius >= 1 && radius <= 3 && cols - 2 * radius >= 8 && rows > 2 * radius;
}

void FuzzyFieldRows(const TFuzzyFieldCall& call, int y0, int y1) {
    PickIsa(fuzzydetail::baseline::FieldRows, fuzzydetail::avx2::FieldRows,
            fuzzydetail::avx512::FieldRows)(call, y0, y1);
}

} // namespace sx
