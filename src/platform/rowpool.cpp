#include "platform/rowpool.h"

#include "platform/cpu.h"
#include "platform/forksafe.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace sx {

namespace {

std::atomic<int> gThreadCount{DefaultFilterThreadCount()};
std::atomic<uint64_t> gScratchBudget{uint64_t{256} << 20};

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

using Clock = std::chrono::steady_clock;

// Waits while `busy` holds, for at most `limit`: spinning for kPureSpin,
// then yielding the processor to whatever else wants it. True when it
// stopped holding.
constexpr Clock::duration kPureSpin = std::chrono::microseconds(150);

template <class F> bool SpinWhile(F busy, Clock::duration limit) {
    const Clock::time_point start = Clock::now(), end = start + limit;
    const Clock::time_point calm = start + kPureSpin;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (!busy()) return true;
            CpuRelax();
        }
        const Clock::time_point now = Clock::now();
        if (now >= end) return false;
        if (now >= calm) std::this_thread::yield();
    }
}

// Filter passes come in quick succession (load, rows, store; pass after
// pass) and a pass on a screen-sized image takes about a millisecond, so
// idle helpers keep watching this long before they sleep: waking a
// sleeping thread costs a good part of such a pass.
constexpr Clock::duration kIdleSpin = std::chrono::milliseconds(1);
// The caller, done with the rows, waits for the helpers' last ones.
constexpr Clock::duration kJoinSpin = std::chrono::microseconds(500);

thread_local int tWorker = -1; // the pool worker this thread runs as, or -1
thread_local int tThreadsHere = 0; // TRowThreadsHere's count, or 0
// The stop the rows run on this thread test (TRowStopScope), or null.
thread_local const TRowStop* tRowStop = nullptr;

// A fixed set of helper threads waiting for blocks. One block at a time: a
// second caller waits for the first to finish.
//
// The caller takes part in its block and never waits for a helper that has
// not started: helpers join while the block is open, the caller closes it
// when no row is left and then waits only for helpers inside it.
class TRowPool {
public:
    ~TRowPool() {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FQuit = true;
            FTicket.fetch_add(1 << 8);
        }
        FWake.notify_all();
        for (auto& t : FThreads) t.join();
    }

    // Wakes the sleeping helpers and keeps all watching until `until`.
    void KeepAwake(Clock::time_point until, int workers) {
        const int64_t ticks = until.time_since_epoch().count();
        for (int64_t t = FAwakeUntil.load(); t < ticks && !FAwakeUntil.compare_exchange_weak(t, ticks);) {
        }
        // Helpers not started yet start now, unless a block is running:
        // the caller never waits for another caller's rows.
        std::unique_lock<std::mutex> serial(FCallMutex, std::try_to_lock);
        if (serial) StartHelpers(workers);
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FNudge.fetch_add(1);
        }
        FWake.notify_all();
    }

    void Run(int first, int last, int workers, const std::function<void(int, int)>& row) {
        std::lock_guard<std::mutex> serial(FCallMutex);
        StartHelpers(workers);
        FRow = &row;
        FStop = tRowStop;
        FNext.store(first, std::memory_order_relaxed);
        FLast = last;
        FFailRow.store(last + 1, std::memory_order_relaxed);
        FError = nullptr;
        // Opens the block for the helpers it wants. Waking a sleeping thread
        // costs the waker many microseconds, so a helper that is still
        // awake wakes the sleepers; only when all sleep does the caller.
        const uint64_t gen = (FTicket.load() >> 8) + 1;
        const uint64_t ticket = gen << 8 | static_cast<uint64_t>(workers - 1);
        FTicket.store(ticket);
        if (FSleepers.load() == static_cast<int>(FThreads.size())) WakeSleepers(ticket);
        FAwakeUntil.store(0); // the watch asked for was for this block

        {
            // Closed also when the thread is ended by a forced unwind (an
            // interpreter ending its threads at exit): the helpers must be
            // out of the rows before their frame goes.
            struct TClose {
                TRowPool& Pool;
                uint64_t Gen;
                ~TClose() {
                    tWorker = -1;
                    // Closed: a helper that comes now sees no helper wanted and leaves.
                    Pool.FTicket.store(Gen << 8);
                    if (!SpinWhile([this] { return Pool.FActive.load() != 0; }, kJoinSpin))
                        for (int a; (a = Pool.FActive.load()) != 0;) Pool.FActive.wait(a);
                    Pool.FRow = nullptr;
                }
            } close{*this, gen};
            tWorker = 0;
            Work(0);
        }
        if (FError) {
            std::exception_ptr e = FError;
            FError = nullptr;
            std::rethrow_exception(e);
        }
    }

private:
    Clock::time_point AwakeUntil() const { return Clock::time_point{Clock::duration(FAwakeUntil.load())}; }

    // Under FCallMutex.
    void StartHelpers(int workers) {
        while (static_cast<int>(FThreads.size()) < workers - 1) {
            const int index = static_cast<int>(FThreads.size()) + 1;
            FThreads.emplace_back([this, index] { Worker(index); });
        }
    }

    void Worker(int index) {
        PrepareThreadMemory();
        tWorker = index;
        uint64_t seen = 0;
        for (;;) {
            auto fresh = [&] { return FTicket.load(std::memory_order_acquire) != seen; };
            if (!SpinWhile([&] { return !fresh(); }, std::max(kIdleSpin, AwakeUntil() - Clock::now()))) {
                std::unique_lock<std::mutex> lock(FMutex);
                if (Clock::now() < AwakeUntil()) continue; // asked to watch meanwhile
                const uint64_t nudge = FNudge.load();
                ++FSleepers;
                FWake.wait(lock, [&] { return fresh() || FNudge.load() != nudge; });
                --FSleepers;
                if (!fresh()) continue; // woken to watch
            }
            const uint64_t t = FTicket.load();
            seen = t;
            if (FQuit.load()) return;
            if ((t & 0xFF) != 0 && FSleepers.load() > 0) WakeSleepers(t);
            if (index > static_cast<int>(t & 0xFF)) continue; // not wanted, or closed
            // Enter, then make sure the block is still open (the caller
            // closes it before it looks at the helpers inside).
            FActive.fetch_add(1);
            if (FTicket.load() == t) {
                tRowStop = FStop; // the caller's
                Work(index);
                tRowStop = nullptr;
            }
            if (FActive.fetch_sub(1) == 1) FActive.notify_all();
        }
    }

    // Once per block. The empty lock makes sure that a helper between its
    // last look at the ticket and its wait is waiting when notified.
    void WakeSleepers(uint64_t ticket) {
        if (FWoken.exchange(ticket) == ticket) return;
        { std::lock_guard<std::mutex> lock(FMutex); }
        FWake.notify_all();
    }

    void Work(int worker) {
        for (;;) {
            const int y = FNext.fetch_add(1);
            if (y > FLast || y > FFailRow.load()) return;
            try {
                CheckRowStop();
                (*FRow)(y, worker);
            } catch (...) {
                std::exception_ptr error = std::current_exception();
                std::lock_guard<std::mutex> lock(FErrorMutex);
                if (y < FFailRow.load()) {
                    FFailRow.store(y);
                    FError = error;
                }
                // None for a forced unwind (pthread_exit, an interpreter
                // ending the thread at exit), which is no exception to keep:
                // the thread is being ended, the unwind must go on up. The
                // rows not begun are left.
                if (!error) throw;
            }
        }
    }

    std::mutex FCallMutex;
    std::mutex FMutex, FErrorMutex;
    std::condition_variable FWake;
    std::vector<std::thread> FThreads;
    // Block fields, written by the caller before it opens the block.
    const std::function<void(int, int)>* FRow = nullptr;
    const TRowStop* FStop = nullptr;
    int FLast = 0;
    std::exception_ptr FError;
    // Apart, so that watching helpers do not slow the row counter down.
    alignas(64) std::atomic<int> FNext{0};
    std::atomic<int> FFailRow{0};
    alignas(64) std::atomic<int> FActive{0};      // helpers inside the block
    alignas(64) std::atomic<uint64_t> FTicket{0}; // block generation << 8 | helpers wanted (0: closed)
    alignas(64) std::atomic<bool> FQuit{false};
    std::atomic<int> FSleepers{0};    // changed under FMutex
    std::atomic<uint64_t> FWoken{0};  // the last ticket whose sleepers were woken
    std::atomic<uint64_t> FNudge{0};  // wakes sleepers to watch; changed under FMutex
    std::atomic<int64_t> FAwakeUntil{0}; // helpers watch at least this long (Clock ticks)
};

// The pool, made on first use. A child of fork() has none of its helpers
// and may have a copy of a block in flight: it makes a pool of its own. The
// pool lives to the end of the process: threads may still run rows while
// the process ends.
std::atomic<TRowPool*> gPool{nullptr};
constinit std::once_flag gPoolForkHandler;

TRowPool& Pool() {
    if (TRowPool* p = gPool.load(std::memory_order_acquire)) [[likely]]
        return *p;
    std::call_once(gPoolForkHandler, [] { ::pthread_atfork(nullptr, nullptr, [] { gPool.store(nullptr); }); });
    auto* made = new TRowPool;
    TRowPool* p = nullptr;
    if (gPool.compare_exchange_strong(p, made)) return *made;
    delete made; // another thread's came first
    return *p;
}

class TPixelSeconds {
public:
    TPixelSeconds() { HoldAcrossFork(FMutex); }

    double Get(const std::string& kind) {
        std::lock_guard<std::mutex> lock(FMutex);
        const auto it = FSeconds.find({kind, FilterThreadCount()});
        return it == FSeconds.end() ? 0 : it->second;
    }
    void Set(const std::string& kind, double seconds) {
        std::lock_guard<std::mutex> lock(FMutex);
        FSeconds[{kind, FilterThreadCount()}] = seconds;
    }

private:
    std::mutex FMutex;
    std::map<std::pair<std::string, int>, double> FSeconds;
};

TPixelSeconds& PixelSeconds() {
    constinit static TMadeOnce<TPixelSeconds> times; // lives to the end of the process
    return times.Get();
}

// The workers of a call from this thread.
int CallThreads() { return tThreadsHere > 0 ? tThreadsHere : FilterThreadCount(); }

} // namespace

int FilterThreadCount() { return gThreadCount.load(); }

int DefaultFilterThreadCount() { return std::min(UsableProcessors(), 64); }

double LastPixelSeconds(const std::string& kind) { return PixelSeconds().Get(kind); }

void SetLastPixelSeconds(const std::string& kind, double seconds) { PixelSeconds().Set(kind, seconds); }

void SetFilterThreadCount(int count) { gThreadCount.store(std::clamp(count, 1, 64)); }

uint64_t FilterScratchBudget() { return gScratchBudget.load(); }

void SetFilterScratchBudget(uint64_t bytes) { gScratchBudget.store(bytes); }

bool ScratchFits(uint64_t bytesPerWorker) {
    const uint64_t workers = static_cast<uint64_t>(FilterThreadCount());
    return bytesPerWorker <= FilterScratchBudget() / workers;
}

TRowStopScope::TRowStopScope(const TRowStop* stop) : FSaved(tRowStop) { tRowStop = stop; }

TRowStopScope::~TRowStopScope() { tRowStop = FSaved; }

void CheckRowStop() {
    if (tRowStop && tRowStop->Requested()) throw ERowStop();
}

TRowsOnThisThread::TRowsOnThisThread() : FSaved(tWorker) {
    if (tWorker < 0) tWorker = 0;
}

TRowsOnThisThread::~TRowsOnThisThread() { tWorker = FSaved; }

TRowThreadsHere::TRowThreadsHere(int count) : FSaved(tThreadsHere) { tThreadsHere = std::clamp(count, 1, 64); }

TRowThreadsHere::~TRowThreadsHere() { tThreadsHere = FSaved; }

void ParallelRows(int first, int last, const std::function<void(int y, int worker)>& row) {
    if (last < first) return;
    const int workers = std::min(CallThreads(), last - first + 1);
    if (tWorker >= 0) { // from inside a row: on this thread, as this worker
        for (int y = first; y <= last; ++y) {
            CheckRowStop();
            row(y, tWorker);
        }
        return;
    }
    if (workers <= 1) {
        for (int y = first; y <= last; ++y) {
            CheckRowStop();
            row(y, 0);
        }
        return;
    }
    Pool().Run(first, last, workers, row);
}

void KeepFilterThreadsAwake(int milliseconds) {
    const int threads = CallThreads();
    if (threads <= 1 || tWorker >= 0) return;
    Pool().KeepAwake(Clock::now() + std::chrono::milliseconds(milliseconds), threads);
}

void ParallelRowsReported(int first, int last, const std::function<void(int y, int worker)>& row,
                          const std::function<void(int y)>& report) {
    if (last < first) return;
    if (!report) {
        ParallelRows(first, last, row);
        return;
    }
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[static_cast<size_t>(last - first) + 1]());
    int next = first; // the next row to report
    auto catchUp = [&] {
        for (; next <= last && done[static_cast<size_t>(next - first)].load(std::memory_order_acquire); ++next)
            report(next);
    };
    const std::thread::id caller = std::this_thread::get_id();
    ParallelRows(first, last, [&](int y, int worker) {
        row(y, worker);
        done[static_cast<size_t>(y - first)].store(true, std::memory_order_release);
        if (std::this_thread::get_id() == caller) catchUp();
    });
    catchUp();
}

void ParallelBands(int count, const std::function<void(int b)>& band) {
    if (count <= 0) return;
    const int threads = std::min(CallThreads(), count);
    if (threads <= 1 || tWorker >= 0) {
        for (int b = 0; b < count; ++b) {
            CheckRowStop();
            band(b);
        }
        return;
    }
    // Worker w's bands are w, w + threads, ...; next[w] counts those taken.
    // Each counter has a line of its own: a worker mostly takes its own
    // bands and looks at the others' counters only once it has run out.
    struct alignas(64) TNext {
        std::atomic<int> Taken{0};
    };
    std::unique_ptr<TNext[]> next(new TNext[static_cast<size_t>(threads)]);
    auto bands = [&](int w) { return (count - w + threads - 1) / threads; };
    auto take = [&](int w) {
        std::atomic<int>& n = next[static_cast<size_t>(w)].Taken;
        if (n.load(std::memory_order_relaxed) >= bands(w)) return -1;
        const int k = n.fetch_add(1);
        return k < bands(w) ? w + k * threads : -1;
    };
    auto run = [&](int b) {
        CheckRowStop();
        band(b);
    };
    ParallelRows(0, threads - 1, [&](int, int worker) {
        for (int b; (b = take(worker)) >= 0;) run(b);
        for (int w = (worker + 1) % threads; w != worker; w = (w + 1) % threads)
            for (int b; (b = take(w)) >= 0;) run(b);
    });
}

} // namespace sx
