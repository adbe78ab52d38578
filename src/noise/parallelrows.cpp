#include "noise/parallelrows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace sx {

namespace {
std::atomic<int> gThreadCount{0};

struct Band {
    int a, b;
    bool report; // report(a) must run before the pass may end
};
} // namespace

void SetFilterThreadCount(int count) { gThreadCount = std::max(0, count); }

int FilterThreadCount() {
    const int c = gThreadCount;
    if (c > 0) return c;
    const unsigned h = std::thread::hardware_concurrency();
    return h ? static_cast<int>(h) : 1;
}

void ParallelRows(int y0, int y1, const std::function<void(int, int)>& rows, int reportStep,
                  const std::function<void(int)>& report) {
    if (y0 >= y1) return;
    const int threads = FilterThreadCount();
    const bool reporting = report && reportStep > 0;

    // Several bands per thread balance uneven rows; a band never crosses a
    // reporting row, so the single-threaded order is exactly row by row.
    const int maxBand = std::max(8, (y1 - y0 + threads * 4 - 1) / (threads * 4));
    std::vector<Band> bands;
    for (int a = y0; a < y1;) {
        int b = std::min(y1, a + maxBand);
        const bool rep = reporting && a % reportStep == 0;
        if (reporting) b = std::min(b, (a / reportStep + 1) * reportStep);
        bands.push_back({a, b, rep});
        a = b;
    }

    if (threads <= 1 || bands.size() == 1) {
        for (const Band& band : bands) {
            if (band.report) report(band.a);
            rows(band.a, band.b);
        }
        return;
    }

    const size_t n = bands.size();
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mu;
    std::condition_variable cv;
    std::vector<char> done(n, 0);
    std::exception_ptr error;

    auto work = [&](size_t i) {
        try {
            rows(bands[i].a, bands[i].b);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mu);
            if (!error) error = std::current_exception();
            stop = true;
        }
        {
            std::lock_guard<std::mutex> lock(mu);
            done[i] = 1;
        }
        cv.notify_all();
    };
    // Takes the next band; false when none is left or the pass is stopping.
    auto takeOne = [&]() {
        if (stop) return false;
        const size_t i = next++;
        if (i >= n) return false;
        work(i);
        return true;
    };

    std::vector<std::thread> pool;
    const size_t workers = std::min(static_cast<size_t>(threads - 1), n - 1);
    struct Joiner {
        std::vector<std::thread>& p;
        std::atomic<bool>& stop;
        ~Joiner() {
            stop = true;
            for (auto& t : p)
                if (t.joinable()) t.join();
        }
    } joiner{pool, stop};
    for (size_t t = 0; t < workers; ++t)
        pool.emplace_back([&] {
            while (takeOne()) {
            }
        });

    size_t frontier = 0; // the first band not known to be done
    for (size_t r = 0; r < n && !stop; ++r) {
        if (!bands[r].report) continue;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mu);
                while (frontier < n && done[frontier]) ++frontier;
                if (frontier >= r || stop) break;
            }
            if (!takeOne()) {
                std::unique_lock<std::mutex> lock(mu);
                cv.wait(lock, [&] { return done[frontier] || stop; });
            }
        }
        if (stop) break;
        report(bands[r].a); // an exception leaves through the joiner, which stops the workers
    }
    while (takeOne()) {
    }
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

} // namespace sx
