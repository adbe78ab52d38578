// A child of fork() made while other threads work: values made once are made
// again when another thread was making one, and the process-wide locks,
// pools and kept blocks are free and whole in the child.
#include "platform/forksafe.h"

#include "platform/formatsettings.h"
#include "platform/rowpool.h"
#include "platform/workblocks.h"

#include "deadline.h"
#include "forkchild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace sx {
namespace {

using namespace std::chrono_literals;

// The fault itself, deterministic: a thread is inside the making of a value
// when the process forks. The child must make its own instead of waiting
// for a thread it does not have; the parent's thread then ends its own.
TEST(ForkSafe, AChildMakesAValueAnotherThreadWasMaking) {
    TMadeOnce<std::string> value; // a fresh one each time the test runs
    std::atomic<bool> inside{false}, release{false};
    std::thread maker([&] {
        value.Get([&] {
            inside = true;
            deadline::WaitUntil([&] { return release.load(); }, "the fork to be made");
            return std::string("parent");
        });
    });
    const bool up = deadline::WaitUntil([&] { return inside.load(); }, "the maker inside its value");
    const int status =
        up ? forkchild::Run([&] { return value.Get([] { return std::string("child"); }) == "child" ? 0 : 1; }, 10s)
           : -2;
    release = true;
    maker.join();
    EXPECT_EQ(status, 0) << forkchild::Said(status);
    EXPECT_EQ(value.Get([] { return std::string("again"); }), "parent");
}

// A table of work on another thread at the moment of the fork, and of what
// the child then does: each of the child's calls must end, with the right
// result. Without the handlers the child waited for good on a lock or on
// the pool's helpers, which it does not have. The work takes no memory from
// the heap once under way: the sanitizer's allocator has no handlers of its
// own, and a child forked while another thread was inside it would wait.
TEST(ForkSafe, AChildForkedWhileAnotherThreadWorksFindsTheProcessUsable) {
    constexpr size_t kBlock = size_t{3} << 20;
    constexpr int kRows = 500;
    auto rowsSum = [](std::atomic<int>* seen) {
        for (int y = 0; y < kRows; ++y) seen[y] = 0;
        ParallelRows(0, kRows - 1, [seen](int y, int) {
            for (volatile int k = 0; k < 200;) k = k + 1;
            seen[y].fetch_add(1);
        });
        int sum = 0;
        for (int y = 0; y < kRows; ++y) sum += seen[y].load() == 1;
        return sum;
    };
    struct TWork {
        const char* Name;
        std::function<void()> Step; // one step of it, run again and again
    };
    std::vector<std::atomic<int>> workRows(kRows);
    const std::vector<TWork> background = {
        {"pool rows", [&] { rowsSum(workRows.data()); }},
        {"blocks change hands", [&] { GiveWorkBlock(TakeWorkBlock(kBlock), kBlock); }},
        {"a thread takes and gives scratch",
         [] {
             void* p = TakeThreadScratch(100);
             std::memset(p, 1, 100);
             GiveThreadScratch(p, 100);
         }},
        {"timings", [] { SetLastPixelSeconds("fork", 1e-9); }},
    };
    struct TCall {
        const char* Name;
        std::function<bool()> Done; // in the child: true when right
    };
    const std::vector<TCall> calls = {
        {"rows on 3 threads",
         [&] {
             const ScopedFilterThreads threads(3);
             std::vector<std::atomic<int>> seen(kRows);
             return rowsSum(seen.data()) == kRows;
         }},
        {"a block",
         [&] {
             void* p = TakeWorkBlock(kBlock);
             std::memset(p, 2, kBlock);
             GiveWorkBlock(p, kBlock);
             return true;
         }},
        {"scratch on a new thread",
         [] {
             bool ok = false;
             std::thread([&] {
                 char* p = static_cast<char*>(TakeThreadScratch(100));
                 std::memset(p, 3, 100);
                 ok = p[99] == 3;
                 GiveThreadScratch(p, 100);
             }).join();
             return ok;
         }},
        {"settings and timings",
         [] {
             SetLastPixelSeconds("child", 2e-9);
             return GetFormatSettings().DecimalSeparator != 0 && LastPixelSeconds("child") == 2e-9;
         }},
    };
    const ScopedFilterThreads threads(4);
    rowsSum(workRows.data()); // the helpers started, the timings' entry made
    SetLastPixelSeconds("fork", 1e-9);
    for (const TWork& work : background) {
        std::atomic<bool> stop{false};
        std::atomic<int> steps{0};
        std::thread worker([&] {
            while (!stop.load()) {
                work.Step();
                steps.fetch_add(1);
            }
        });
        bool hung = !deadline::WaitUntil([&] { return steps.load() > 0; }, std::string(work.Name) + " to go on");
        for (int round = 0; round < 12 && !hung; ++round)
            for (const TCall& call : calls) {
                const int status = forkchild::Run([&] { return call.Done() ? 0 : 1; }, 20s);
                EXPECT_EQ(status, 0) << call.Name << " in a child forked while " << work.Name << ": "
                                     << forkchild::Said(status);
                hung = status == -1; // one hang says it: no need to wait out the others
                if (hung) break;
            }
        stop = true;
        worker.join();
    }
}

} // namespace
} // namespace sx
