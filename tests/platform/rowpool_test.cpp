// The row pool: every row (and band) once, workers inside the thread count,
// reports in row order, the lowest failing row's exception, the stop request
// tested between rows, rows that themselves ask for parallel rows, rows kept
// on the calling thread, and threads woken ahead of a run.
#include "platform/rowpool.h"

#include "deadline.h"
#include "forkchild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

namespace sx {
namespace {

using namespace std::chrono_literals;

TEST(RowPool, EveryRowOnceOnAWorkerOfTheCount) {
    for (int threads : {1, 2, 3, 8}) {
        ScopedFilterThreads scoped(threads);
        for (int rows : {1, 2, 7, 100, 1000}) {
            std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
            std::atomic<int> badWorker{0};
            ParallelRows(0, rows - 1, [&](int y, int worker) {
                seen[static_cast<size_t>(y)].fetch_add(1);
                if (worker < 0 || worker >= threads) badWorker.fetch_add(1);
            });
            for (int y = 0; y < rows; ++y) ASSERT_EQ(seen[static_cast<size_t>(y)].load(), 1) << threads << " " << y;
            EXPECT_EQ(badWorker.load(), 0) << threads;

            // Bands: each once, whichever worker gets there first.
            std::vector<std::atomic<int>> bands(static_cast<size_t>(rows));
            ParallelBands(rows, [&](int b) { bands[static_cast<size_t>(b)].fetch_add(1); });
            for (int b = 0; b < rows; ++b) ASSERT_EQ(bands[static_cast<size_t>(b)].load(), 1) << threads << " " << b;
        }
    }
}

// Reports come in row order, on the calling thread, each once the rows up
// to it are done.
TEST(RowPool, ReportsFollowTheRowsInOrderOnTheCallingThread) {
    for (int threads : {1, 3, 8}) {
        ScopedFilterThreads scoped(threads);
        for (int rows : {1, 5, 300}) {
            std::vector<std::atomic<int>> done(static_cast<size_t>(rows));
            std::vector<int> reported;
            bool early = false, elsewhere = false;
            const std::thread::id self = std::this_thread::get_id();
            ParallelRowsReported(
                10, 10 + rows - 1, [&](int y, int) { done[static_cast<size_t>(y - 10)].store(1); },
                [&](int y) {
                    for (int i = 0; i <= y - 10; ++i) early |= done[static_cast<size_t>(i)].load() == 0;
                    elsewhere |= std::this_thread::get_id() != self;
                    reported.push_back(y);
                });
            ASSERT_EQ(reported.size(), static_cast<size_t>(rows)) << threads;
            for (int i = 0; i < rows; ++i) ASSERT_EQ(reported[static_cast<size_t>(i)], 10 + i) << threads;
            EXPECT_FALSE(early) << threads;
            EXPECT_FALSE(elsewhere) << threads;
        }
    }
}

TEST(RowPool, AFailingBandEndsTheCallWithItsException) {
    ScopedFilterThreads scoped(4);
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> ran{0};
        EXPECT_THROW(ParallelBands(32,
                                   [&](int b) {
                                       ran.fetch_add(1);
                                       if (b == 5) throw std::runtime_error("band 5");
                                   }),
                     std::runtime_error);
        EXPECT_GE(ran.load(), 1);
        ParallelBands(8, [&](int) {}); // the pool is usable afterwards
    }
}

TEST(RowPool, LowestFailingRowIsRethrownAfterTheRowsBelowIt) {
    ScopedFilterThreads scoped(4);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> done(200);
        try {
            ParallelRows(0, 199, [&](int y, int) {
                if (y % 50 == 37) throw std::runtime_error(std::to_string(y));
                done[static_cast<size_t>(y)].store(1);
            });
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "37");
        }
        for (int y = 0; y < 37; ++y) ASSERT_EQ(done[static_cast<size_t>(y)].load(), 1) << y;
    }
}

// A stop requested while rows run: no row or band begins after it, on any
// thread; the rows begun finish, and the call ends with ERowStop. Without a
// scope, or under a null one, nothing is tested.
TEST(RowPool, AStopRequestEndsTheRowsAndBandsNotBegun) {
    for (int threads : {1, 4}) {
        ScopedFilterThreads scoped(threads);
        TRowStop stop;
        const TRowStopScope scope(&stop);
        for (bool bands : {false, true}) {
            std::atomic<int> after{0};
            auto item = [&](int i) {
                if (stop.Requested()) after.fetch_add(1);
                if (i == 300) stop.Request();
            };
            if (bands) EXPECT_THROW(ParallelBands(1000, item), ERowStop) << threads;
            else EXPECT_THROW(ParallelRows(0, 999, [&](int y, int) { item(y); }), ERowStop) << threads;
            // Each other thread may have passed its test just before the request.
            EXPECT_LE(after.load(), threads - 1) << threads << " " << bands;
            EXPECT_TRUE(stop.Take());
            EXPECT_FALSE(stop.Take());
        }
        stop.Request();
        {
            const TRowStopScope none(nullptr);
            std::atomic<int> ran{0};
            ParallelRows(0, 99, [&](int, int) { ran.fetch_add(1); });
            ParallelBands(10, [&](int) { ran.fetch_add(1); });
            EXPECT_EQ(ran.load(), 110);
            EXPECT_NO_THROW(CheckRowStop());
        }
        EXPECT_THROW(CheckRowStop(), ERowStop);
        stop.Take();
    }
    TRowStop stop;
    stop.Request();
    EXPECT_NO_THROW(CheckRowStop()); // no scope
}

// The rows run on the helpers test the caller's stop: a request made while
// every worker is inside a row reaches each of them, and no row follows.
TEST(RowPool, HelpersTestTheCallersStop) {
    ScopedFilterThreads scoped(4);
    TRowStop stop;
    const TRowStopScope scope(&stop);
    std::atomic<int> inside{0}, saw{0}, ran{0};
    std::atomic<bool> requested{false};
    std::thread requester([&] {
        if (deadline::WaitUntil([&] { return inside.load() == 4; }, "a row on each of the 4 workers")) stop.Request();
        requested = true;
    });
    EXPECT_THROW(ParallelRows(0, 99,
                              [&](int, int) {
                                  ran.fetch_add(1);
                                  inside.fetch_add(1);
                                  deadline::WaitUntil([&] { return requested.load(); }, "the stop request");
                                  try {
                                      CheckRowStop();
                                  } catch (const ERowStop&) {
                                      saw.fetch_add(1);
                                      throw;
                                  }
                              }),
                 ERowStop);
    requester.join();
    EXPECT_EQ(ran.load(), 4);
    EXPECT_EQ(saw.load(), 4);
}

// A row that asks for rows gets them on its own thread as the same worker
// (per-worker scratch stays private), instead of waiting for the busy pool.
TEST(RowPool, RowsInsideARowRunOnItsThread) {
    ScopedFilterThreads scoped(4);
    std::atomic<int> inner{0}, mismatched{0};
    ParallelRows(0, 15, [&](int, int worker) {
        const std::thread::id self = std::this_thread::get_id();
        ParallelRows(0, 9, [&](int, int w) {
            if (w != worker || std::this_thread::get_id() != self) mismatched.fetch_add(1);
            inner.fetch_add(1);
        });
    });
    EXPECT_EQ(inner.load(), 160);
    EXPECT_EQ(mismatched.load(), 0);
}

// Rows and bands asked for under TRowsOnThisThread run on the caller as
// worker 0; the pool is back once it is gone, also for a nested one.
TEST(RowPool, RowsOnThisThreadWhileTheSettingLives) {
    ScopedFilterThreads scoped(4);
    const std::thread::id self = std::this_thread::get_id();
    auto elsewhere = [&] {
        std::atomic<int> count{0};
        ParallelRows(0, 999, [&](int, int worker) {
            for (volatile int k = 0; k < 1000;) k = k + 1; // long enough for a helper to join
            if (worker != 0 || std::this_thread::get_id() != self) count.fetch_add(1);
        });
        ParallelBands(64, [&](int) {
            if (std::this_thread::get_id() != self) count.fetch_add(1);
        });
        return count.load();
    };
    {
        TRowsOnThisThread outer;
        {
            TRowsOnThisThread inner;
            EXPECT_EQ(elsewhere(), 0);
        }
        EXPECT_EQ(elsewhere(), 0);
    }
    // Some rows elsewhere now: the helpers take part once they are awake.
    bool pooled = false;
    for (int round = 0; round < 200 && !pooled; ++round) pooled = elsewhere() > 0;
    EXPECT_TRUE(pooled);
}

// Waking the threads ahead of a run never waits for another caller's rows
// (the user interface would freeze behind a loader's), works from inside a
// row, and leaves the pool as it was: rows after it, awake or asleep again,
// each run once.
TEST(RowPool, KeepingThreadsAwakeWaitsForNoRowsAndChangesNoRun) {
    ScopedFilterThreads scoped(4);
    std::atomic<bool> started{false}, release{false};
    std::thread other([&] {
        ParallelRows(0, 7, [&](int y, int) {
            if (y != 0) return;
            started = true;
            deadline::WaitUntil([&] { return release.load(); },
                                "this caller to be let go (KeepFilterThreadsAwake waited for its rows)");
        });
    });
    const bool up = deadline::WaitUntil([&] { return started.load(); }, "the other caller's first row");
    if (up) KeepFilterThreadsAwake(50);
    release = true;
    other.join();
    if (!up) return;

    for (int pause : {0, 5, 80}) { // awake, asleep again after the idle watch, past the awake span
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        KeepFilterThreadsAwake(20);
        std::vector<std::atomic<int>> seen(1000);
        ParallelRows(0, 999, [&](int y, int) {
            if (y == 500) KeepFilterThreadsAwake(20); // from a row: nothing to wait for
            seen[static_cast<size_t>(y)].fetch_add(1);
        });
        for (int y = 0; y < 1000; ++y) ASSERT_EQ(seen[static_cast<size_t>(y)].load(), 1) << pause << " " << y;
    }
}

// A count of the call's own: rows and bands take its workers whatever the
// process's count, and the process's count is back once it is gone. The
// first row or band waits for one on another thread, which only the call's
// own count brings.
TEST(RowPool, RowThreadsHereGiveTheCallItsOwnCount) {
    ScopedFilterThreads scoped(1);
    const std::thread::id self = std::this_thread::get_id();
    struct TSeen {
        int Elsewhere, Workers;
    };
    auto seen = [&](bool bands, bool wait) {
        std::atomic<int> elsewhere{0}, most{0};
        auto one = [&](int index, int worker) {
            if (std::this_thread::get_id() != self) elsewhere.fetch_add(1);
            for (int m = most.load(); worker > m && !most.compare_exchange_weak(m, worker);) {
            }
            if (index == 0 && wait)
                deadline::WaitUntil([&] { return elsewhere.load() > 0; }, "a row on another thread");
        };
        if (bands) ParallelBands(64, [&](int b) { one(b, 0); });
        else ParallelRows(0, 63, [&](int y, int worker) { one(y, worker); });
        return TSeen{elsewhere.load(), most.load() + 1};
    };
    for (bool bands : {false, true}) {
        {
            TRowThreadsHere here(3);
            const TSeen s = seen(bands, true);
            EXPECT_GT(s.Elsewhere, 0) << bands;
            EXPECT_LE(s.Workers, 3) << bands;
        }
        const TSeen s = seen(bands, false);
        EXPECT_EQ(s.Elsewhere, 0) << bands;
        EXPECT_EQ(s.Workers, 1) << bands;
    }
}

// A thread ended by a forced unwind inside a row (an interpreter ends its
// daemon threads so at exit) goes on up through the pool: a catch that kept
// the unwind aborted the process ("exception not rethrown"). No row of its
// call runs on after the thread has gone (the helpers would run through its
// unwound frame), and the pool serves the next call. In a child: the fault
// ends a process.
TEST(RowPool, AThreadEndedInsideARowLeavesThePoolWhole) {
    const int status = forkchild::Run([] {
        ScopedFilterThreads scoped(4);
        std::atomic<bool> unwinding{false}, ended{false};
        std::atomic<int> late{0};
        struct TMark {
            std::atomic<bool>& Unwinding;
            ~TMark() { Unwinding = true; }
        };
        std::atomic<int> inside{0};
        std::thread doomed([&] {
            ParallelRows(0, 1999, [&](int, int worker) {
                const auto end = deadline::Clock::now() + 10s;
                if (worker == 0) { // ended once a helper is inside a row
                    while (inside.load() == 0 && deadline::Clock::now() < end) std::this_thread::yield();
                    const TMark mark{unwinding};
                    ::pthread_exit(nullptr);
                }
                // A helper's row goes on a while after the unwinding began:
                // the thread must not be gone before it ends.
                inside.fetch_add(1);
                while (!unwinding.load() && deadline::Clock::now() < end) std::this_thread::yield();
                std::this_thread::sleep_for(50ms);
                if (ended.load()) late.fetch_add(1);
            });
        });
        doomed.join();
        ended = true;
        std::vector<std::atomic<int>> seen(1000);
        ParallelRows(0, 999, [&](int y, int) { seen[static_cast<size_t>(y)].fetch_add(1); });
        for (auto& s : seen)
            if (s.load() != 1) return 2;
        return late.load() == 0 ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << forkchild::Said(status) << " (2: a row of the next call not run once; 3: rows "
                         << "started after the thread had gone)";
}

} // namespace
} // namespace sx
