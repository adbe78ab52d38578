#include "platform/workblocks.h"

#include "platform/exceptions.h"
#include "platform/forksafe.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace sx {

namespace {

// Blocks below this go to the heap as they are: the kept list stays short.
constexpr size_t kKeepFrom = size_t{256} << 10;
// At most this much is kept.
constexpr size_t kKeepBytes = size_t{128} << 20;
// Fresh blocks from this size on are laid on huge-page bounds and the
// system is asked to back them with huge pages: one fault per 2 MB. Each
// fresh small page faults apart, which costs microseconds (some ten in a
// virtual machine); zeroing a huge page costs tens: even a block of a
// quarter of one comes cheaper on it.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = kKeepFrom;
// Larger requests cannot be met (and would overflow the rounding).
constexpr size_t kMaxBlock = static_cast<size_t>(-1) / 2;

// What a block of bytes takes: whole huge pages from kHugeFrom on.
size_t Footprint(size_t bytes) { return bytes >= kHugeFrom ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes; }

// Under the address sanitizer a kept block is out of bounds until it is
// taken again: a pointer into an image that went is caught.
void Unpoison(void* p, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p, (void)size;
#endif
}
void Poison(void* p, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p, (void)size;
#endif
}

// size: a footprint. Large blocks are mappings of their own, so that one
// not kept goes back to the system when it is given back: from the heap it
// would stay in the process (glibc raises its mapping threshold to the
// largest block freed, and serves the next ones from a heap it keeps).
void* Fresh(size_t size) {
    if (size < kHugeFrom) {
        void* p = std::malloc(std::max<size_t>(size, 1));
        if (!p) throw EOutOfMemory();
        return p;
    }
#if defined(__linux__)
    // A huge page more than asked for, to start the block on a page bound.
    const size_t span = size + kHugePage;
    void* const m = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw EOutOfMemory();
    char* const base = static_cast<char*>(m);
    char* const p = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(base) + kHugePage - 1) / kHugePage * kHugePage);
    if (p > base) ::munmap(base, static_cast<size_t>(p - base));
    ::munmap(p + size, static_cast<size_t>(base + span - (p + size)));
#if defined(MADV_HUGEPAGE)
    ::madvise(p, size, MADV_HUGEPAGE); // advice only: no huge pages is no error
#endif
    Unpoison(p, size); // the shadow of an earlier mapping there may be left
    return p;
#else
    void* p = std::aligned_alloc(kHugePage, size);
    if (!p) throw EOutOfMemory();
    return p;
#endif
}

// p, size: a block of Fresh(size).
void Release(void* p, size_t size) noexcept {
    if (size < kHugeFrom) {
        std::free(p);
        return;
    }
#if defined(__linux__)
    Unpoison(p, size);
    ::munmap(p, size);
#else
    std::free(p);
#endif
}

class TBlockStore {
public:
    TBlockStore() { HoldAcrossFork(FMutex); }

    // A kept block of the size asked for, else the smallest kept one that is
    // no more than twice that size (a reserve made for an image serves the
    // copies of all its filters), else a fresh one; of blocks alike the one
    // given back last: its pages are the likeliest to be written and in the
    // caches (a working copy a pass never touched goes back before the result
    // that the next run's result is made in).
    void* Take(size_t bytes, bool* kept) {
        if (kept) *kept = false;
        if (bytes > kMaxBlock) throw EOutOfMemory();
        bytes = Footprint(bytes);
        if (bytes >= kKeepFrom) {
            std::unique_lock<std::mutex> lock(FMutex);
            size_t best = FFree.size();
            for (size_t i = FFree.size(); i-- > 0;) {
                const size_t size = FFree[i].second;
                if (size < bytes || size / 2 > bytes) continue;
                if (best == FFree.size() || size < FFree[best].second) best = i;
                if (size == bytes) break;
            }
            if (best < FFree.size()) {
                auto [p, size] = FFree[best];
                FKept -= size;
                FFree.erase(FFree.begin() + static_cast<ptrdiff_t>(best));
                if (size != bytes) FLarger.emplace(p, size);
                lock.unlock();
                Unpoison(p, size);
                if (kept) *kept = true;
                return p;
            }
        }
        return Fresh(bytes);
    }

    void Give(void* p, size_t bytes) noexcept {
        bytes = Footprint(bytes);
        if (bytes < kKeepFrom) { // never a kept block
            Release(p, bytes);
            return;
        }
        // Blocks that go, released once the lock is free: the given one, or
        // the oldest kept ones (huge pages each, so at most the cap's worth).
        std::pair<void*, size_t> gone[kKeepBytes / kHugePage + 1];
        size_t goneCount = 0;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            // A block handed out for a smaller size is kept as what it is.
            if (const auto it = FLarger.find(p); it != FLarger.end()) {
                bytes = it->second;
                FLarger.erase(it);
            }
            if (bytes > kKeepBytes) {
                gone[goneCount++] = {p, bytes};
            } else {
                while (!FFree.empty() && FKept + bytes > kKeepBytes) {
                    gone[goneCount++] = FFree.front();
                    FKept -= FFree.front().second;
                    FFree.erase(FFree.begin());
                }
                FFree.emplace_back(p, bytes);
                FKept += bytes;
                Poison(p, bytes);
            }
        }
        for (size_t i = 0; i < goneCount; ++i) Release(gone[i].first, gone[i].second);
    }

    void Clear() noexcept {
        std::vector<std::pair<void*, size_t>> gone;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            gone.swap(FFree);
            FKept = 0;
        }
        for (auto& [p, size] : gone) Release(p, size);
    }

private:
    std::mutex FMutex;
    std::vector<std::pair<void*, size_t>> FFree; // oldest first
    size_t FKept = 0;
    std::unordered_map<void*, size_t> FLarger; // blocks out for a smaller size: their own size
};

// Lives to the end of the process: threads may still give blocks back
// while it ends.
TBlockStore& Store() {
    constinit static TMadeOnce<TBlockStore> store;
    return store.Get();
}

// The threads' scratch blocks, one huge page each, lie in one mapping made
// once: a mapping of each thread's own would wait for the page faults of
// all the others (they share the process's map lock). A block given back
// goes to the next thread that asks, its pages still mapped. Threads past
// the slots take work blocks.
constexpr size_t kScratchBlock = kHugePage;
constexpr int kScratchSlots = 64;

class TScratchSlots {
public:
    TScratchSlots() { HoldAcrossFork(FMutex); }

    char* Take() {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FFree.empty()) {
            char* p = FFree.back();
            FFree.pop_back();
            return p;
        }
        if (!FMapped) Map();
        char* const base = FBase.load();
        if (!base || FNext >= kScratchSlots) return nullptr;
        return base + kScratchBlock * static_cast<size_t>(FNext++);
    }
    // True when p is a slot's block (given back), false for another block.
    bool Give(char* p) noexcept {
        char* const base = FBase.load();
        if (!base || p < base || p >= base + kScratchBlock * kScratchSlots) return false;
        std::lock_guard<std::mutex> lock(FMutex);
        FFree.push_back(p);
        return true;
    }

private:
    // Under FMutex, once.
    void Map() {
        FMapped = true;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        const size_t bytes = kScratchBlock * (kScratchSlots + 1);
        void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return;
        char* const base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(m) + kHugePage - 1) / kHugePage * kHugePage);
        madvise(base, kScratchBlock * kScratchSlots, MADV_HUGEPAGE); // advice only
        FBase.store(base);
#endif
    }

    std::mutex FMutex;
    bool FMapped = false;
    std::atomic<char*> FBase{nullptr}; // mapped to the end of the process
    int FNext = 0;
    std::vector<char*> FFree;
};

TScratchSlots& ScratchSlots() {
    constinit static TMadeOnce<TScratchSlots> slots; // lives to the end of the process
    return slots.Get();
}

// A thread's scratch block, handed out from its start; blocks given back
// at its end are taken again, and the whole block goes back when nothing in
// it is in use. Trivially destructible: the containers in it may outlive the
// thread's other thread_local objects.
struct TScratchArena {
    char* Base;
    size_t Used, Live;
};
thread_local TScratchArena tScratch{};

size_t ScratchSize(size_t bytes) { return (std::max<size_t>(bytes, 1) + 63) / 64 * 64; }

} // namespace

void* TakeThreadScratch(size_t bytes) {
    TScratchArena& a = tScratch;
    const size_t size = ScratchSize(bytes);
    if (size <= kScratchBlock) {
        if (!a.Base) {
            a.Base = ScratchSlots().Take();
            if (!a.Base) a.Base = static_cast<char*>(TakeWorkBlock(kScratchBlock));
            a.Used = a.Live = 0;
        }
        if (a.Used + size <= kScratchBlock) {
            void* p = a.Base + a.Used;
            a.Used += size;
            ++a.Live;
            return p;
        }
    }
    void* p = std::malloc(size);
    if (!p) throw EOutOfMemory();
    return p;
}

void GiveThreadScratch(void* block, size_t bytes) noexcept {
    if (!block) return;
    TScratchArena& a = tScratch;
    char* const p = static_cast<char*>(block);
    if (a.Base && p >= a.Base && p < a.Base + kScratchBlock) {
        if (p + ScratchSize(bytes) == a.Base + a.Used) a.Used = static_cast<size_t>(p - a.Base);
        if (--a.Live == 0) {
            if (!ScratchSlots().Give(a.Base)) GiveWorkBlock(a.Base, kScratchBlock);
            a.Base = nullptr;
        }
        return;
    }
    std::free(block);
}

void PrepareThreadMemory() noexcept {
    void* volatile heap = std::malloc(64); // kept by the volatile: an unused block would not be asked for
    std::free(heap);
    try {
        char* p = static_cast<char*>(TakeThreadScratch(64));
        *static_cast<volatile char*>(p) = 0;
        GiveThreadScratch(p, 64);
    } catch (...) {
        // Only time is lost.
    }
}

void ForWorkPageRows(std::span<const TWorkRows> spans,
                     const std::function<void(size_t span, size_t y0, size_t y1)>& fn) {
    struct TSlice {
        size_t Span, Y0, Y1;
    };
    std::vector<TSlice> slices;
    size_t index = 0;
    for (const TWorkRows& s : spans) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(s.Data);
        const size_t rowBytes = std::max<size_t>(s.RowBytes, 1);
        for (size_t y = 0; y < s.Rows;) {
            // The first row that starts past the page of row y's start; at
            // least row y + 1, so that the loop ends whatever it computes.
            const uintptr_t next = ((base + y * rowBytes) / kHugePage + 1) * kHugePage;
            const size_t y1 = std::clamp<size_t>((next - base + rowBytes - 1) / rowBytes, y + 1, s.Rows);
            slices.push_back({index, y, y1});
            y = y1;
        }
        ++index;
    }
    ParallelRows(0, static_cast<int>(slices.size()) - 1, [&](int i, int) {
        const TSlice& s = slices[static_cast<size_t>(i)];
        fn(s.Span, s.Y0, s.Y1);
    });
}

void TouchWorkPages(void* block, size_t bytes) {
    // Every small page is written: each is faulted apart when huge pages fail.
    constexpr size_t kPage = size_t{4} << 10;
    auto* const p = static_cast<volatile char*>(block);
    ForWorkPageRows({{block, (bytes + kPage - 1) / kPage, kPage}}, [p](size_t, size_t y0, size_t y1) {
        for (size_t y = y0; y < y1; ++y) p[y * kPage] = 0;
    });
}

void* TakeWorkBlock(size_t bytes, bool* kept) { return Store().Take(bytes, kept); }
void GiveWorkBlock(void* block, size_t bytes) noexcept {
    if (block) Store().Give(block, bytes);
}
void FreeWorkBlocks() noexcept { Store().Clear(); }

void ReserveWorkBlocks(size_t bytes, int count) {
    if (bytes < kKeepFrom || count < 1 || bytes > kKeepBytes / static_cast<size_t>(count)) return;
    std::vector<void*> blocks;
    try {
        for (int i = 0; i < count; ++i) blocks.push_back(TakeWorkBlock(bytes));
        // Touched in slices on all threads: page faults go on in parallel.
        const size_t slice = size_t{1} << 20;
        const size_t slices = (bytes + slice - 1) / slice;
        ParallelRows(0, static_cast<int>(slices * blocks.size()) - 1, [&](int i, int) {
            const size_t first = static_cast<size_t>(i) % slices * slice;
            std::memset(static_cast<char*>(blocks[static_cast<size_t>(i) / slices]) + first, 0,
                        std::min(slice, bytes - first));
        });
    } catch (...) {
        // A reserve only saves time later: without memory there is none.
    }
    for (void* b : blocks) GiveWorkBlock(b, bytes);
}

} // namespace sx
