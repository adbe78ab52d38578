#pragma once
// The fastest of three runs of a whole operation, in seconds; -1 when a run
// reports failure.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

inline double Best(const std::function<bool()>& run) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!run()) return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// The fastest of three rounds for each run, the runs taking turns within a
// round, so that a change in the machine's load falls on every figure
// alike; -1 for a run that reports failure.
inline std::vector<double> BestInterleaved(const std::vector<std::function<bool()>>& runs) {
    std::vector<double> best(runs.size(), 1e30);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < runs.size(); ++i) {
            if (best[i] < 0) continue;
            const auto t0 = std::chrono::steady_clock::now();
            if (!runs[i]()) {
                best[i] = -1;
                continue;
            }
            best[i] = std::min(best[i], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    return best;
}
