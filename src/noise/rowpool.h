#pragma once
// Runs the rows of one block of a filter pass on several threads. Rows are
// independent by contract (each reads the pass's input copy and writes only
// its own output row), so the result does not depend on the thread count.
#include <functional>

namespace sx {

// Threads used for row blocks; 1 runs every row on the calling thread.
// Default: the machine's hardware threads.
int FilterThreadCount();
void SetFilterThreadCount(int count);

// Calls row(y, worker) for y = first..last (inclusive), worker in
// 0..FilterThreadCount() - 1, the calling thread taking part as worker 0.
// When rows throw, the exception of the lowest such row is rethrown after
// all rows below it have finished; rows above it may be skipped. Called from
// inside a row, it runs the rows on that row's thread, as the same worker.
void ParallelRows(int first, int last, const std::function<void(int y, int worker)>& row);

// Calls band(b) for b = 0..count - 1 on the filter threads, worker w taking
// bands w, w + threads, ... before any other. Successive calls with the same
// bands thus give a band the same thread, whose cache holds its rows already.
// A band that throws ends the call with its exception; bands not begun by
// then may be skipped.
void ParallelBands(int count, const std::function<void(int b)>& band);

// Sets the thread count for the lifetime of the object (tests).
class ScopedFilterThreads {
public:
    explicit ScopedFilterThreads(int count) : FSaved(FilterThreadCount()) { SetFilterThreadCount(count); }
    ~ScopedFilterThreads() { SetFilterThreadCount(FSaved); }
    ScopedFilterThreads(const ScopedFilterThreads&) = delete;
    ScopedFilterThreads& operator=(const ScopedFilterThreads&) = delete;

private:
    int FSaved;
};

} // namespace sx
