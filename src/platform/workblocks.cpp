#include "platform/workblocks.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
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
    void* Take(size_t bytes) {
        if (bytes >= kKeepFrom) {
            std::lock_guard<std::mutex> lock(FMutex);
            for (size_t i = 0; i < FFree.size(); ++i) {
                if (FFree[i].second != bytes) continue;
                void* p = FFree[i].first;
                FKept -= bytes;
                FFree.erase(FFree.begin() + static_cast<ptrdiff_t>(i));
                return p;
            }
        }
        return Fresh(bytes);
    }

    void Give(void* p, size_t bytes) noexcept {
        if (bytes < kKeepFrom || bytes > kKeepBytes) {
            std::free(p);
            return;
        }
        std::lock_guard<std::mutex> lock(FMutex);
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

} // namespace sx
