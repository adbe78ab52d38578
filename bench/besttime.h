#pragma once
// The fastest of three runs of a whole operation, in seconds; -1 when a run
// reports failure.
#include <algorithm>
#include <chrono>
#include <functional>

inline double Best(const std::function<bool()>& run) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!run()) return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}
