#include "noise/parallelrows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace sx {

namespace {
std::atomic<int> gThreadCount{0};

// Worker threads kept for the life of the process, so that a pass neither
// pays for starting threads nor loses the per-thread scratch of the kernels.
class WorkerPool {
public:
    // Runs job on up to `count` pool threads while the caller runs it too;
    // returns once every started copy has returned. Only one caller at a time
    // gets the pool; others (and nested calls) get no helpers.
    void Run(int count, const std::function<void()>& job, const std::function<void()>& callerPart) {
        std::unique_lock<std::mutex> use(FUse, std::try_to_lock);
        if (!use.owns_lock() || tInPool) {
            callerPart();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(FMutex);
            while (static_cast<int>(FThreads.size()) < count) FThreads.emplace_back([this] { Loop(); });
            FJob = &job;
            FWanted = count;
            FRunning = 0;
            ++FGeneration;
        }
        FWake.notify_all();
        struct Wait {
            WorkerPool& p;
            ~Wait() {
                std::unique_lock<std::mutex> lock(p.FMutex);
                p.FDone.wait(lock, [&] { return p.FWanted == 0 && p.FRunning == 0; });
                p.FJob = nullptr;
            }
        } wait{*this};
        callerPart();
    }

private:
    void Loop() {
        tInPool = true;
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            FWake.wait(lock, [&] { return FGeneration != seen && FWanted > 0; });
            seen = FGeneration;
            --FWanted;
            ++FRunning;
            const std::function<void()>* job = FJob;
            lock.unlock();
            (*job)();
            lock.lock();
            --FRunning;
            FDone.notify_all();
        }
    }

    static thread_local bool tInPool;
    std::mutex FUse;
    std::mutex FMutex;
    std::condition_variable FWake, FDone;
    std::vector<std::thread> FThreads;
    const std::function<void()>* FJob = nullptr;
    int FWanted = 0, FRunning = 0;
    uint64_t FGeneration = 0;
};
thread_local bool WorkerPool::tInPool = false;

WorkerPool& Pool() {
    static WorkerPool* pool = new WorkerPool; // its threads wait until the process ends
    return *pool;
}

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

    // The caller reports in order and takes bands between reports.
    auto callerPart = [&] {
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
            try {
                report(bands[r].a);
            } catch (...) {
                stop = true; // the pool's helpers finish their band and return
                throw;
            }
        }
        while (takeOne()) {
        }
    };
    const std::function<void()> helper = [&] {
        while (takeOne()) {
        }
    };
    Pool().Run(static_cast<int>(std::min(static_cast<size_t>(threads - 1), n - 1)), helper, callerPart);
    if (error) std::rethrow_exception(error);
}

} // namespace sx
