// The row pool: every row (and band) once, workers inside the thread count,
// reports in row order, the lowest failing row's exception, the stop request
// tested between rows, rows that themselves ask for parallel rows, rows kept
// on the calling thread, and threads woken ahead of a run.
#include "platform/rowpool.h"

#include "deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace sx {
namespace {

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

} // namespace
} // namespace sx
