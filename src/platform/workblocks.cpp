#include "platform/workblocks.h"

#include "platform/exceptions.h"
#include "platform/rowpool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sx {

namespace {

// Blocks below this go to the heap as they are: the kept list stays short.
constexpr size_t kKeepFrom = size_t{256} << 10;
// At most this much is kept.
constexpr size_t kKeepBytes = size_t{128} << 20;
// Fresh blocks from this size on are laid on huge-page bounds and the
// system is asked to back them with huge pages: one fault per 2 MB.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = 2 * kHugePage;

void* Fresh(size_t bytes) {
    void* p = nullptr;
    if (bytes >= kHugeFrom) {
        p = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (p) madvise(p, bytes, MADV_HUGEPAGE); // advice only: no huge pages is no error
#endif
    } else {
        p = std::malloc(std::max<size_t>(bytes, 1));
    }
    if (!p) throw EOutOfMemory();
    return p;
}

class TBlockStore {
public:
    // A kept block of the size asked for, else the smallest kept one that is
    // no more than twice that size (a reserve made for an image serves the
    // copies of all its filters), else a fresh one.
    void* Take(size_t bytes) {
        if (bytes >= kKeepFrom) {
            std::lock_guard<std::mutex> lock(FMutex);
            size_t best = FFree.size();
            for (size_t i = 0; i < FFree.size(); ++i) {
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
                return p;
            }
        }
        return Fresh(bytes);
    }

    void Give(void* p, size_t bytes) noexcept {
        if (bytes < kKeepFrom) { // never a kept block
            std::free(p);
            return;
        }
        std::lock_guard<std::mutex> lock(FMutex);
        // A block handed out for a smaller size is kept as what it is.
        if (const auto it = FLarger.find(p); it != FLarger.end()) {
            bytes = it->second;
            FLarger.erase(it);
        }
        if (bytes > kKeepBytes) {
            std::free(p);
            return;
        }
        while (!FFree.empty() && FKept + bytes > kKeepBytes) {
            std::free(FFree.front().first);
            FKept -= FFree.front().second;
            FFree.erase(FFree.begin());
        }
        FFree.emplace_back(p, bytes);
        FKept += bytes;
    }

    void Clear() noexcept {
        std::lock_guard<std::mutex> lock(FMutex);
        for (auto& f : FFree) std::free(f.first);
        FFree.clear();
        FKept = 0;
    }

private:
    std::mutex FMutex;
    std::vector<std::pair<void*, size_t>> FFree; // oldest first
    size_t FKept = 0;
    std::unordered_map<void*, size_t> FLarger; // blocks out for a smaller size: their own size
};

TBlockStore& Store() {
    static TBlockStore* store = new TBlockStore; // lives to the end of the process
    return *store;
}

} // namespace

void* TakeWorkBlock(size_t bytes) { return Store().Take(bytes); }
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
