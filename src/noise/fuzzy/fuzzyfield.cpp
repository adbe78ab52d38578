#include "noise/fuzzy/fuzzyfield.h"

#include "platform/cpu.h"

#include <cmath>

namespace sx {

bool FuzzyFieldCovers(int cols, int radius, TDistanceNorm norm, double temp) {
    return radius >= 1 && radius <= 3 && cols - 2 * radius >= 16 && IsValidNorm(norm) && std::fabs(temp) <= 64;
}

void FuzzyFieldRows(const TFuzzyFieldCall& call, int y0, int y1) {
    PickIsa(fuzzydetail::baseline::FieldRows, fuzzydetail::avx2::FieldRows,
            fuzzydetail::avx512::FieldRows)(call, y0, y1);
}

} // namespace sx
