#include "noise/paths/pathplanes.h"

#include "noise/paths/fuzzydpa.h"
#include "noise/paths/pathbands.h"
#include "noise/paths/pathengine.h"
#include "noise/rowpool.h"

#include <chrono>

namespace sx {

// The band planes of the escaping, real-valued and fuzzy paths hold this many rows.
static_assert(pathbands::kBandRows == TPathEngine::kBandRows && TFuzzyDpa::kBandRows == TPathEngine::kBandRows);

void TBandsAhead::Rows(int rows, int y0, int y1, const std::function<void(int, int)>& band) {
    if (y1 <= FDoneTo) return;
    y0 = std::max(y0, FDoneTo + 1);
    constexpr int kBand = TPathEngine::kBandRows;
    // Some tens of milliseconds' worth of rows, in whole rounds of a band for
    // every thread: a call's last round then keeps every thread busy, where
    // a round begun by a few bands left the others waiting for them.
    const long long round = static_cast<long long>(FilterThreadCount()) * kBand;
    const long long worth = FRowSeconds > 0 ? static_cast<long long>(std::min<double>(rows, 0.025 / FRowSeconds)) : 0;
    const long long ahead = std::max<long long>(1, (worth + round - 1) / round) * round;
    const int end = std::max(y1, static_cast<int>(std::min<long long>(rows - 1, y0 + ahead - 1)));
    const auto start = std::chrono::steady_clock::now();
    ParallelRows(0, (end - y0) / kBand, [&](int b, int) {
        const int first = y0 + b * kBand;
        band(first, std::min(end, first + kBand - 1));
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    FRowSeconds = std::max(seconds, 1e-9) / (end - y0 + 1);
    FDoneTo = end;
}

} // namespace sx
