/*
 * Calls a function once for each row of a range, sharing the rows between the calling thread and
 * helper threads that stay alive between calls. ParallelRows chooses the number of workers and
 * runs small jobs itself; Run publishes a block under mutex_, wakes the helpers and joins in as
 * worker 0. All of them draw rows from one atomic counter, and the last helper to finish releases
 * the caller. A row function must not start another pooled run, because callMutex_ stays locked
 * until the block ends.
 */
#include "noise/rowpool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace sx {

namespace {

int DefaultThreads() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, 64u));
}

std::atomic<int> gThreadCount{DefaultThreads()};

// A fixed set of helper threads waiting for blocks. One block at a time: a
// second caller waits for the first to finish.
class TRowPool {
public:
    ~TRowPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the mutex, so that a helper between testing its condition and going to
            // sleep cannot miss the wake-up.
            quit_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    void Run(int first, int last, int workers, const std::function<void(int, int)>& row) {
        std::lock_guard<std::mutex> serial(callMutex_);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The caller is worker 0, so four workers need helpers 1 to 3. Threads are added when
            // a run needs more and kept afterwards.
            while (static_cast<int>(threads_.size()) < workers - 1) {
                const int index = static_cast<int>(threads_.size()) + 1;
                threads_.emplace_back([this, index] { Worker(index); });
            }
            row_ = &row;
            next_.store(first);
            last_ = last;
            // One past the last row stands for no failure, so the test in Work then stops nothing.
            failRow_.store(last + 1);
            error_ = nullptr;
            helpers_ = workers - 1;
            pending_ = helpers_;
            ++generation_;
        }
        wake_.notify_all();
        Work(0);
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits for the helpers, not just for the rows: a helper still inside Work may use row_,
        // which points at the caller's function.
        done_.wait(lock, [this] { return pending_ == 0; });
        row_ = nullptr;
        if (error_) {
            std::exception_ptr e = error_;
            error_ = nullptr;
            std::rethrow_exception(e);
        }
    }

private:
    void Worker(int index) {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The generation keeps a helper from taking the same block twice, and the index
                // test leaves surplus helpers asleep: after a run with 8 workers, one with 4 wakes
                // only helpers 1 to 3 to work.
                wake_.wait(lock, [&] { return quit_ || (generation_ != seen && index <= helpers_); });
                if (quit_) return;
                seen = generation_;
            }
            Work(index);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0) done_.notify_all();
        }
    }

    void Work(int worker) {
        for (;;) {
            const int y = next_.fetch_add(1);
            // Rows are handed out in rising order, and those before a failed row still run. If row
            // 7 fails first and then row 5, the error of row 5 replaces it, so the caller gets
            // that of the lowest failing row.
            if (y > last_ || y > failRow_.load()) return;
            try {
                (*row_)(y, worker);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (y < failRow_.load()) {
                    failRow_.store(y);
                    error_ = std::current_exception();
                }
            }
        }
    }

    std::mutex callMutex_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void(int, int)>* row_ = nullptr;
    std::atomic<int> next_{0};
    int last_ = 0;
    std::atomic<int> failRow_{0};
    std::exception_ptr error_;
    int helpers_ = 0;
    int pending_ = 0;
    uint64_t generation_ = 0;
    bool quit_ = false;
};

TRowPool& Pool() {
    static TRowPool pool;
    return pool;
}

} // namespace

int FilterThreadCount() { return gThreadCount.load(); }

void SetFilterThreadCount(int count) { gThreadCount.store(std::clamp(count, 1, 64)); }

void ParallelRows(int first, int last, const std::function<void(int y, int worker)>& row) {
    if (last < first) return;
    // No more workers than rows, so the worker number passed to row stays below both the thread
    // count read here and the number of rows.
    const int workers = std::min(FilterThreadCount(), last - first + 1);
    if (workers <= 1) {
        for (int y = first; y <= last; ++y) row(y, 0);
        return;
    }
    Pool().Run(first, last, workers, row);
}

} // namespace sx
