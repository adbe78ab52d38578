#pragma once
// Memory of the filters' working copies, and of the images held in memory
// (TPxBitmap's heap storage from 8 MB on), whose pages, once the image goes,
// serve the next copy warm. Working copies are large and short-lived, and
// fresh pages from the system cost more than a filter pass on them (every
// first touch of a page faults), so freed blocks of a few sizes are kept for
// the next run, and blocks from 256 KB on take whole huge pages (one fault
// per 2 MB). Smaller blocks go straight to the heap. A kept block also serves
// a smaller request, down to half its size. At most 128 MB is kept: a large
// block that is not kept goes back to the system when it is given back.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace sx {

// A block of at least bytes bytes, aligned for any element; raises
// EOutOfMemory. Its contents are undefined (a kept block holds old pixels);
// *kept, if given, says whether it is a kept one rather than fresh memory.
void* TakeWorkBlock(size_t bytes, bool* kept = nullptr);
// Returns a block of TakeWorkBlock(bytes), to be kept or freed.
void GiveWorkBlock(void* block, size_t bytes) noexcept;
// Frees the kept blocks.
void FreeWorkBlocks() noexcept;
// Keeps count blocks of bytes bytes with their pages touched, on all filter
// threads at once: the working copies of a run then take warm pages, also on
// the first run after an image opens. Nothing when they would not all be kept.
void ReserveWorkBlocks(size_t bytes, int count);

// Fresh memory written by several threads at once: each thread that faults a
// fresh huge page clears one, and all but the first are thrown away, so eight
// threads writing rows of one page clear it eight times over. Memory that the
// filter threads fill row by row goes by pages instead: fn(span, y0, y1) for
// the rows y0..y1 - 1 of a span that start in one huge page (on its address
// bounds), on the filter threads. A page is then faulted by the one thread
// that fills it, and is in that thread's cache for the rest of its filling
// (but for the end of its last row, which the next page's rows take up).
// Inside a TRowStopScope a stop request may end it between pages.
struct TWorkRows {
    const void* Data;
    size_t Rows, RowBytes;
};
void ForWorkPageRows(std::span<const TWorkRows> spans,
                     const std::function<void(size_t span, size_t y0, size_t y1)>& fn);
inline void ForWorkPageRows(std::initializer_list<TWorkRows> spans,
                            const std::function<void(size_t span, size_t y0, size_t y1)>& fn) {
    ForWorkPageRows(std::span<const TWorkRows>(spans.begin(), spans.size()), fn);
}
// Faults the pages of a block just taken (its contents are undefined: they
// may be cleared) on the filter threads, page by page: for blocks that many
// threads then write in small pieces. A kept block costs only the hand-off.
void TouchWorkPages(void* block, size_t bytes);

// Scratch a thread keeps for its kernels between calls (rings of distance
// rows, sums): the thread's first 2 MB of it lie in one work block on huge
// pages, so that a thread's first run faults once rather than once per 4 KB
// page (the faults of all threads go one after another). Beyond that, the
// heap. A block is given back on the thread that took it.
void* TakeThreadScratch(size_t bytes);
void GiveThreadScratch(void* block, size_t bytes) noexcept;
// For a thread that starts to run kernels: its heap arena (mapped on its
// first allocation, by system calls that wait for the other threads' page
// faults) and a scratch block with its page, made now rather than in its
// first rows.
void PrepareThreadMemory() noexcept;

// The allocator of a thread's own scratch containers (thread_local ones).
template <class T>
struct TThreadScratchAllocator {
    using value_type = T;
    TThreadScratchAllocator() = default;
    template <class U>
    TThreadScratchAllocator(const TThreadScratchAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(TakeThreadScratch(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { GiveThreadScratch(p, n * sizeof(T)); }
    friend bool operator==(const TThreadScratchAllocator&, const TThreadScratchAllocator&) { return true; }
};
// A thread's own scratch container (thread_local): its first use takes pages
// the thread faulted when it started, not fresh ones in a run.
template <class T>
using TThreadScratchVector = std::vector<T, TThreadScratchAllocator<T>>;

// The allocator of containers that hold working copies.
template <class T>
struct TWorkAllocator {
    using value_type = T;
    TWorkAllocator() = default;
    template <class U>
    TWorkAllocator(const TWorkAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(TakeWorkBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { GiveWorkBlock(p, n * sizeof(T)); }
    // Elements made without a value are left as they are (default-initialised):
    // a copy that is written whole next need not be cleared first.
    template <class U>
    void construct(U* p) noexcept(noexcept(U())) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    friend bool operator==(const TWorkAllocator&, const TWorkAllocator&) { return true; }
};

} // namespace sx
