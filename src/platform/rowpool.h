#pragma once
// Runs the rows of one block of a kernel (a filter pass, an image operation)
// on several threads. Rows are independent by contract (each reads the pass's
// input copy and writes only its own output row), so the result does not
// depend on the thread count.
#include "platform/exceptions.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace sx {

// Threads used for row blocks (1..64); 1 runs every row on the calling
// thread. Default: DefaultFilterThreadCount() when the process starts.
// A child of fork() starts its helper threads afresh.
int FilterThreadCount();
void SetFilterThreadCount(int count);
// The processors the calling thread may run on (UsableProcessors), at most 64.
int DefaultFilterThreadCount();

// Calls row(y, worker) for y = first..last (inclusive), worker in
// 0..FilterThreadCount() - 1, the calling thread taking part as worker 0.
// When rows throw, the exception of the lowest such row is rethrown after
// all rows below it have finished; rows above it may be skipped. Called from
// inside a row, it runs the rows on that row's thread, as the same worker.
// Inside a TRowStopScope every row starts with CheckRowStop().
void ParallelRows(int first, int last, const std::function<void(int y, int worker)>& row);

// ParallelRows that reports progress: report(y) for y = first..last in order,
// on the calling thread, each as soon as rows first..y are done and the
// calling thread is between rows of its own; the rest before it returns.
void ParallelRowsReported(int first, int last, const std::function<void(int y, int worker)>& row,
                          const std::function<void(int y)>& report);

// Calls band(b) for b = 0..count - 1 on the filter threads, worker w taking
// bands w, w + threads, ... before any other. Successive calls with the same
// bands thus give a band the same thread, whose cache holds its rows already.
// A band that throws ends the call with its exception; bands not begun by
// then may be skipped. Inside a TRowStopScope every band starts with
// CheckRowStop().
void ParallelBands(int count, const std::function<void(int b)>& band);

// A request to stop the rows of a run. Request() may come from any thread
// and from a signal handler (a lock-free store); the rows see it at their
// next CheckRowStop().
class TRowStop {
public:
    void Request() noexcept { FRequested.store(true, std::memory_order_relaxed); }
    bool Requested() const noexcept { return FRequested.load(std::memory_order_relaxed); }
    // Clears the request; true when there was one.
    bool Take() noexcept { return FRequested.exchange(false); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> FRequested{false};
};

// What CheckRowStop throws. Whoever opened the scope ends its run; one that
// gets past it ends the operation silently, as any EAbort.
class ERowStop : public EAbort {
public:
    ERowStop() : EAbort("Rows stopped") {}
};

// While it lives, CheckRowStop() on this thread tests `stop`, and so do the
// rows and bands that ParallelRows and ParallelBands, called on this thread,
// run on the pool's threads. A null stop ends the test for a while (work
// that must not stop halfway, or code the run calls out to).
class TRowStopScope {
public:
    explicit TRowStopScope(const TRowStop* stop);
    ~TRowStopScope();
    TRowStopScope(const TRowStopScope&) = delete;
    TRowStopScope& operator=(const TRowStopScope&) = delete;

private:
    const TRowStop* FSaved;
};

// Throws ERowStop when the stop of this thread's scope was requested. Cheap
// enough for every row: a thread-local read and a relaxed load.
void CheckRowStop();

// Wakes the filter threads and keeps them watching for rows for the next
// milliseconds: a run about to start then finds them awake. A thread that
// slept through the user's pause starts late, on a cold core.
void KeepFilterThreadsAwake(int milliseconds);

// The time per pixel of the last parallel call of a kind of work (a kernel
// and its settings) on the current thread count, 0 before any. A run starts
// from it instead of timing a first block of rows: on a small image that
// block and its hand-off cost as much as all the rest.
double LastPixelSeconds(const std::string& kind);
void SetLastPixelSeconds(const std::string& kind, double seconds);

// While it lives, ParallelRows and ParallelBands called on this thread run
// every row on it, as worker 0: for small blocks that run side by side on
// threads of their own, which the pool, one block at a time, would queue up.
class TRowsOnThisThread {
public:
    TRowsOnThisThread();
    ~TRowsOnThisThread();
    TRowsOnThisThread(const TRowsOnThisThread&) = delete;
    TRowsOnThisThread& operator=(const TRowsOnThisThread&) = delete;

private:
    int FSaved;
};

// While it lives, ParallelRows, ParallelBands and KeepFilterThreadsAwake
// called on this thread take count threads (1..64) instead of
// FilterThreadCount(): for work that keeps nothing per worker (copies),
// at a count of its caller's own. Kernels that size their scratch by
// FilterThreadCount() must not run inside it.
class TRowThreadsHere {
public:
    explicit TRowThreadsHere(int count);
    ~TRowThreadsHere();
    TRowThreadsHere(const TRowThreadsHere&) = delete;
    TRowThreadsHere& operator=(const TRowThreadsHere&) = delete;

private:
    int FSaved;
};

// Bytes the scratch tables of one run may take, all workers together
// (256 MB by default). A kernel whose table would not fit computes the
// values directly instead, with the same results.
uint64_t FilterScratchBudget();
void SetFilterScratchBudget(uint64_t bytes);
// A table of bytesPerWorker fits the budget when every worker holds one.
bool ScratchFits(uint64_t bytesPerWorker);

// Sets a filter setting for the lifetime of the object (tests).
template <class T, T (*Get)(), void (*Set)(T)>
class ScopedFilterSetting {
public:
    explicit ScopedFilterSetting(T value) : FSaved(Get()) { Set(value); }
    ~ScopedFilterSetting() { Set(FSaved); }
    ScopedFilterSetting(const ScopedFilterSetting&) = delete;
    ScopedFilterSetting& operator=(const ScopedFilterSetting&) = delete;

private:
    T FSaved;
};
using ScopedFilterThreads = ScopedFilterSetting<int, FilterThreadCount, SetFilterThreadCount>;
using ScopedFilterScratchBudget = ScopedFilterSetting<uint64_t, FilterScratchBudget, SetFilterScratchBudget>;

} // namespace sx
