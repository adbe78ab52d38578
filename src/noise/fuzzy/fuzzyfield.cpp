#include "noise/fuzzy/fuzzyfield.h"

#include "platform/cpu.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace sx {

bool FuzzyFieldCovers(int cols, int radius, TDistanceNorm norm, double temp) {
    return radius >= 1 && radius <= 3 && cols - 2 * radius >= 16 && IsValidNorm(norm) && std::fabs(temp) <= 64;
}

void SetFuzzyBands(TFilterRun& run, std::function<void(int y0, int y1)> band) {
    // A call of the rows computes at least this many rows a thread, and
    // bands have at least kMinBandRows rows (where there are so many).
    constexpr int kRowsAheadPerThread = 64, kMinBandRows = 16;
    auto doneTo = std::make_shared<int>(-1); // rows of the area done in this pass
    run.BeginPass = [doneTo](int) { *doneTo = -1; };
    run.Rows = [&run, doneTo, band = std::move(band)](int, int y0, int y1) {
        const int h = run.Area.Height();
        y0 -= run.Area.Y1;
        y1 -= run.Area.Y1;
        if (y1 <= *doneTo) return;
        y0 = std::max(y0, *doneTo + 1);
        const int threads = FilterThreadCount();
        const int end = std::max(y1, std::min(h - 1, y0 + kRowsAheadPerThread * threads - 1));
        const int rows = end - y0 + 1;
        const int count = std::clamp(rows / kMinBandRows, 1, threads * std::clamp(rows / (128 * threads), 1, 4));
        ParallelBands(count, [&](int b) {
            band(y0 + static_cast<int>(static_cast<long long>(rows) * b / count),
                 y0 + static_cast<int>(static_cast<long long>(rows) * (b + 1) / count));
        });
        *doneTo = end;
    };
}

void FuzzyFieldRows(const TFuzzyFieldCall& call, int y0, int y1) {
    PickIsa(fuzzydetail::baseline::FieldRows, fuzzydetail::avx2::FieldRows,
            fuzzydetail::avx512::FieldRows)(call, y0, y1);
}

} // namespace sx
