/*
 * Decides which filters the field body can take, and hands their rows to the baseline, AVX2 or
 * AVX-512 build.
 */
#include "noise/vector/windowfield.h"

#include "platform/cpu.h"

#include <cmath>

namespace sx {

bool WindowFieldCovers(const TWindowFilter& f) {
    // Radius 3 gives 49 candidates, which fit the 64-bit mask that Resolve takes; radius 4 would
    // give 81.
    if (f.Radius < 1 || f.Radius > 3 || !IsValidNorm(f.Norm)) return false;
    switch (f.Rule) {
    case TWindowRule::Median:
    case TWindowRule::Thresholded: return true;
    case TWindowRule::CentreWeight:
    case TWindowRule::MemberWeight: return std::isfinite(f.Beta) && std::fabs(f.Beta) <= 1e30;
    // Every sum stays far below the start value 1E26: the first least wins.
    case TWindowRule::Fast: return std::isfinite(f.Threshold) && std::fabs(f.Threshold) <= 1e20;
    case TWindowRule::FastCentre: return std::isfinite(f.Beta) && std::fabs(f.Beta) <= 1e20;
    default: return false;
    }
}

void WindowFieldRows(const TWindowFilter& f, const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0,
                     int y1, const TFieldHooks& hooks) {
    // An uncovered filter leaves the output untouched and reports nothing, so callers must ask
    // WindowFieldCovers first.
    if (!WindowFieldCovers(f)) return;
    PickIsa(windowdetail::baseline::FieldRows, windowdetail::avx2::FieldRows,
            windowdetail::avx512::FieldRows)(f, in, out, y0, y1, hooks);
}

} // namespace sx
