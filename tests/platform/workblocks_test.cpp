// Work blocks: a freed block of a kept size comes back for the next run of
// that size, kept blocks lie on huge-page bounds, and the containers over
// them behave as ordinary ones.
#include "platform/workblocks.h"

#include "platform/rowpool.h"

#include "deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sx;
using namespace std::chrono_literals;

TEST(WorkBlocks, KeptBlocksComeBackForTheirSize) {
    FreeWorkBlocks();
    const size_t mb = size_t{1} << 20;
    void* a = TakeWorkBlock(3 * mb);
    std::memset(a, 7, 3 * mb);
    GiveWorkBlock(a, 3 * mb);
    void* other = TakeWorkBlock(5 * mb); // another size takes no kept block
    EXPECT_NE(other, a);
    EXPECT_EQ(TakeWorkBlock(3 * mb), a);
    GiveWorkBlock(a, 3 * mb);
    GiveWorkBlock(other, 5 * mb);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(other) % (2 * mb), 0u);
    FreeWorkBlocks();
    GiveWorkBlock(nullptr, 3 * mb); // no block: nothing to do
}

// Of kept blocks alike, the one given back last comes first: a block a run
// took and never wrote goes back before the result the next result is made
// in, whose pages are written and warm. Exact sizes first, then larger ones.
TEST(WorkBlocks, TheBlockGivenBackLastComesFirst) {
    FreeWorkBlocks();
    const size_t mb = size_t{1} << 20;
    void* a = TakeWorkBlock(6 * mb);
    void* b = TakeWorkBlock(6 * mb);
    void* c = TakeWorkBlock(4 * mb);
    GiveWorkBlock(a, 6 * mb);
    GiveWorkBlock(b, 6 * mb);
    GiveWorkBlock(c, 4 * mb);
    EXPECT_EQ(TakeWorkBlock(6 * mb), b);
    EXPECT_EQ(TakeWorkBlock(4 * mb), c); // the size asked for before a larger one
    EXPECT_EQ(TakeWorkBlock(4 * mb), a); // then the smallest larger one
    for (void* p : {a, b}) GiveWorkBlock(p, 6 * mb);
    GiveWorkBlock(c, 4 * mb);
    FreeWorkBlocks();
}

TEST(WorkBlocks, AReserveServesSmallerCopiesAndIsKeptWhole) {
    FreeWorkBlocks();
    const size_t mb = size_t{1} << 20;
    ReserveWorkBlocks(8 * mb, 2);
    // More than a reserved block, or less than half of it: fresh blocks.
    void* big = TakeWorkBlock(9 * mb);
    void* small = TakeWorkBlock(2 * mb);
    void* a = TakeWorkBlock(5 * mb);
    void* b = TakeWorkBlock(5 * mb);
    GiveWorkBlock(a, 5 * mb);
    GiveWorkBlock(b, 5 * mb);
    // Given back, the reserved blocks are kept as what they are.
    void* c = TakeWorkBlock(8 * mb);
    void* d = TakeWorkBlock(8 * mb);
    std::memset(c, 1, 8 * mb);
    std::memset(d, 2, 8 * mb);
    EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
    for (auto [p, size] : {std::pair{big, 9 * mb}, {small, 2 * mb}, {c, 8 * mb}, {d, 8 * mb}})
        GiveWorkBlock(p, size);
    FreeWorkBlocks();
}

// From a quarter of a huge page on, a block takes whole huge pages: it lies on
// their bounds, and any request of the same pages gets it back.
TEST(WorkBlocks, BlocksFromAQuarterHugePageTakeWholeOnes) {
    FreeWorkBlocks();
    const size_t kb = size_t{1} << 10, mb = kb << 10;
    void* a = TakeWorkBlock(300 * kb);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % (2 * mb), 0u);
    std::memset(a, 5, 2 * mb);
    GiveWorkBlock(a, 300 * kb);
    EXPECT_EQ(TakeWorkBlock(2 * mb), a);
    GiveWorkBlock(a, 2 * mb);
    EXPECT_EQ(TakeWorkBlock(mb), a);
    GiveWorkBlock(a, mb);
    FreeWorkBlocks();
}

// A thread's kernel scratch comes from one huge-page block of its own, the
// block given back last taken again; what does not fit comes from the heap.
TEST(WorkBlocks, ThreadScratchLiesInABlockOfTheThreadsOwn) {
    const uintptr_t page = uintptr_t{2} << 20;
    auto block = [&](void* p) { return reinterpret_cast<uintptr_t>(p) / page; };
    char* a = static_cast<char*>(TakeThreadScratch(1000));
    char* b = static_cast<char*>(TakeThreadScratch(5000));
    EXPECT_EQ(block(a), block(b));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_GE(b, a + 1000);
    std::memset(a, 1, 1000);
    std::memset(b, 2, 5000);
    GiveThreadScratch(b, 5000);
    EXPECT_EQ(TakeThreadScratch(4000), b);
    char* big = static_cast<char*>(TakeThreadScratch(size_t{3} << 20));
    std::memset(big, 3, size_t{3} << 20);
    EXPECT_NE(block(big), block(a));
    char* other = nullptr;
    std::thread([&] {
        other = static_cast<char*>(TakeThreadScratch(1000));
        std::memset(other, 4, 1000);
        GiveThreadScratch(other, 1000);
    }).join();
    EXPECT_NE(block(other), block(a));
    EXPECT_EQ(a[999], 1);
    GiveThreadScratch(big, size_t{3} << 20);
    GiveThreadScratch(b, 4000);
    GiveThreadScratch(a, 1000);
}

// More threads than the huge-page slots hold scratch at once: those past the
// slots take blocks of their own, each still a block no other thread shares.
TEST(WorkBlocks, ThreadsPastTheSlotsHoldScratchOfTheirOwn) {
    constexpr int kThreads = 70; // the slots are 64
    constexpr size_t kBytes = 1000;
    std::vector<char*> held(kThreads, nullptr);
    std::vector<int> intact(kThreads, 0);
    std::atomic<int> holding{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            char* p = static_cast<char*>(TakeThreadScratch(kBytes));
            std::memset(p, t, kBytes);
            held[static_cast<size_t>(t)] = p;
            holding.fetch_add(1);
            // Held until all hold; the main thread's wait has the deadline.
            const auto end = deadline::Clock::now() + deadline::kWait;
            while (!release.load() && deadline::Clock::now() < end) std::this_thread::sleep_for(1ms);
            intact[static_cast<size_t>(t)] =
                std::all_of(p, p + kBytes, [t](char c) { return c == static_cast<char>(t); });
            GiveThreadScratch(p, kBytes);
        });
    deadline::WaitUntil([&] { return holding.load() == kThreads; }, "all threads to hold scratch");
    release.store(true);
    for (std::thread& th : threads) th.join();
    const uintptr_t page = uintptr_t{2} << 20;
    std::set<uintptr_t> blocks;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(intact[static_cast<size_t>(t)]) << t;
        blocks.insert(reinterpret_cast<uintptr_t>(held[static_cast<size_t>(t)]) / page);
    }
    EXPECT_EQ(blocks.size(), static_cast<size_t>(kThreads));
}

TEST(WorkBlocks, ContainersOverThemCopyAndCompare) {
    std::vector<int, TWorkAllocator<int>> a(size_t{1} << 19, 3), b;
    b = a;
    a[12345] = 4;
    EXPECT_NE(a, b);
    b[12345] = 4;
    EXPECT_EQ(a, b);
    b.assign(10, 1);
    EXPECT_EQ(b.size(), 10u);
}

// Rows filled by pages: every row of every span comes once, and the rows of a
// call are all the rows that start in one huge page, so that no fresh page is
// faulted by two threads at once; also for rows that start off a page's
// bound, rows longer than a page, and on one thread.
TEST(WorkBlocks, PageRowsComeOncePageByPage) {
    const uintptr_t page = uintptr_t{2} << 20;
    const size_t mb = size_t{1} << 20;
    char* block = static_cast<char*>(TakeWorkBlock(12 * mb));
    const TWorkRows spans[] = {{block + 1000, 1500, 6000}, {block, 5, 3}, {block + 9 * mb, 1, 3 * mb}, {block, 0, 64}};
    for (int threads : {1, 3, 8}) {
        ScopedFilterThreads scoped(threads);
        std::mutex mutex;
        std::vector<std::vector<int>> seen;
        for (const TWorkRows& s : spans) seen.emplace_back(s.Rows, 0);
        ForWorkPageRows(spans, [&](size_t span, size_t y0, size_t y1) {
            const TWorkRows& s = spans[span];
            auto pageOf = [&](size_t y) { return (reinterpret_cast<uintptr_t>(s.Data) + y * s.RowBytes) / page; };
            std::lock_guard<std::mutex> lock(mutex);
            ASSERT_LT(y0, y1);
            ASSERT_LE(y1, s.Rows);
            EXPECT_EQ(pageOf(y0), pageOf(y1 - 1)) << span << " rows " << y0 << ".." << y1;
            if (y0 > 0) {
                EXPECT_NE(pageOf(y0 - 1), pageOf(y0)) << span << " row " << y0;
            }
            if (y1 < s.Rows) {
                EXPECT_NE(pageOf(y1 - 1), pageOf(y1)) << span << " row " << y1;
            }
            for (size_t y = y0; y < y1; ++y) ++seen[span][y];
        });
        for (size_t span = 0; span < seen.size(); ++span)
            for (size_t y = 0; y < seen[span].size(); ++y) ASSERT_EQ(seen[span][y], 1) << span << " row " << y;
    }
    TouchWorkPages(block, 12 * mb);
    GiveWorkBlock(block, 12 * mb);
}

// A block that is not kept goes back to the system at once: kept blocks
// freed, the oldest kept block once the cap is reached, and a block larger
// than the cap. From the heap they stayed in the process: once the heap had
// freed a block of 30 MB, it kept the smaller ones it was given back.
TEST(WorkBlocks, BlocksNotKeptGoBackToTheSystem) {
    const size_t mb = size_t{1} << 20, cap = 128 * mb;
    auto mapped = [](void* p) {
        unsigned char in = 0;
        return ::mincore(p, 4096, &in) == 0 || errno != ENOMEM;
    };
    auto taken = [](size_t bytes) {
        void* p = TakeWorkBlock(bytes);
        std::memset(p, 1, bytes);
        return p;
    };
    FreeWorkBlocks();
    void* first = taken(30 * mb);
    GiveWorkBlock(first, 30 * mb);
    ASSERT_TRUE(mapped(first));
    FreeWorkBlocks();
    EXPECT_FALSE(mapped(first));

    const size_t block = 20 * mb;
    std::vector<void*> blocks;
    for (size_t kept = 0; kept <= cap; kept += block) blocks.push_back(taken(block));
    for (size_t i = 0; i + 1 < blocks.size(); ++i) GiveWorkBlock(blocks[i], block);
    GiveWorkBlock(blocks.back(), block); // one more than the cap holds: the oldest goes
    EXPECT_FALSE(mapped(blocks[0]));
    EXPECT_TRUE(mapped(blocks[1]));

    void* large = taken(cap + mb);
    GiveWorkBlock(large, cap + mb);
    EXPECT_FALSE(mapped(large));
    FreeWorkBlocks();
}

// Large images and arrays take the store's lock from any thread; a child
// forked while one held it must still take and give blocks.
TEST(WorkBlocks, AChildForkedWhileBlocksChangeHandsTakesBlocks) {
    constexpr size_t kBytes = size_t{1} << 20;
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop.load()) sx::GiveWorkBlock(sx::TakeWorkBlock(kBytes), kBytes);
    });
    for (int i = 0; i < 100; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            sx::GiveWorkBlock(sx::TakeWorkBlock(kBytes), kBytes);
            ::_exit(0);
        }
        int status = -1;
        const bool ended = deadline::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                             "a forked child to take a block", 10s);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "fork " << i;
    }
    stop = true;
    churn.join();
}
