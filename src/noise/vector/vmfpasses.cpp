#include "noise/vector/vmfpasses.h"

#include "noise/inplacerows.h"
#include "noise/rowpool.h"

#include "platform/exceptions.h"
#include "platform/workblocks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace sx {

namespace {

// Work done ahead of the rows asked for: some tens of milliseconds, so that
// progress reports and the stop test still come often.
constexpr double kPassAheadSeconds = 0.025;

// Rows y0..y1 - 1 in bands. A band computes the field rows at its edges
// again, so bands are few and tall: one per thread, up to four per thread
// for tall blocks (at least 128 rows each) to even out busy threads. Loads,
// passes and stores of a whole area use the same bands, so that a band's
// rows stay with one thread from load to store.
struct TBands {
    TBands(int y0, int y1) : First(y0), Rows(y1 - y0) {
        const int threads = FilterThreadCount();
        const int perThread = std::clamp(Rows / (128 * threads), 1, 4);
        Count = std::max(0, std::min(Rows, threads * perThread));
    }
    int Begin(int b) const { return First + static_cast<int>(static_cast<long long>(Rows) * b / Count); }
    int End(int b) const { return Begin(b + 1); }
    template <class F> void Run(F&& rows) const {
        ParallelBands(Count, [&](int b) { rows(Begin(b), End(b)); });
    }
    int First, Rows, Count;
};

// A band that is loaded or stored goes in chunks of rows that stay in the
// thread's cache from the load through the kernel to the store. A chunk
// computes the distances of the rows above it again, so chunks are not small.
constexpr int kChunkBytes = 256 << 10;

int ChunkRows(int width) { return std::max(16, kChunkBytes / 4 / std::max(width, 1)); }

std::string TimingKind(const TVmfKernel& k) {
    return "vector median " + std::to_string(static_cast<int>(k.Body)) + " " + std::to_string(k.Radius) + " " +
           std::to_string(static_cast<int>(k.Norm));
}

} // namespace

// The borders are filled by the threads that load the rows beside them (or
// by the first pass after single-row loads), so that the border words do not
// pull the lines of every row to one thread; the second copy's border by the
// threads that filter into it. A pass that stores its rows straight into the
// area never touches the second copy, so a run pays no fresh pages for it.
TVmfPasses::TVmfPasses(const TVmfKernel& kernel, int width, int height, bool replicateBorder)
    : FKernel(kernel), FReplicate(replicateBorder), FIn(width, height, kernel.Radius, false),
      FOut(width, height, kernel.Radius, false), FTimingKind(TimingKind(kernel)) {
    FRowSeconds = LastPixelSeconds(FTimingKind) * width;
}

void TVmfPasses::LoadRows(const std::function<const TRGBTriple*(int y)>& row) {
    if (Height() == 0) return;
    TBands(0, Height()).Run([&](int y0, int y1) {
        if (!FBorderReady) FIn.FillBorderBlack(y0, y1);
        for (int y = y0; y < y1; ++y) FIn.SetRow(y, row(y), FOrder);
    });
    FBorderReady = true;
}

void TVmfPasses::StoreRows(const std::function<TRGBTriple*(int y)>& row) const {
    TBands(0, Height()).Run([&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) FIn.GetRow(y, 0, FIn.Width() - 1, row(y), FOrder);
    });
}

void TVmfPasses::LoadRowsLater(const std::function<const TRGBTriple*(int y)>& source) {
    if (FReplicate) throw EInvalidOperation("Rows loaded later need black borders");
    FSource = source;
    // A band's first and last rows (as many as the window reaches over)
    // are groups of their own: the threads beside it wait only for them.
    // Its inside loads chunk by chunk, each just before the kernel reads it.
    const TBands bands(0, Height());
    const int r = FKernel.Radius, chunk = ChunkRows(Width());
    FGroupBegin.assign(1, 0);
    auto mark = [&](int y) {
        if (y > FGroupBegin.back()) FGroupBegin.push_back(y);
    };
    for (int b = 0; b < bands.Count; ++b) {
        const int a = bands.Begin(b), e = bands.End(b);
        mark(std::min(a + r, e));
        for (int y = a + chunk; y < e - r; y += chunk) mark(y);
        mark(std::max(a, e - r));
        mark(e);
    }
    const size_t groups = FGroupBegin.size() - 1;
    FGroupState.reset(new std::atomic<int>[groups]);
    for (size_t g = 0; g < groups; ++g) FGroupState[g].store(0);
    FBorderReady = true; // the loads fill it
}

void TVmfPasses::LoadGroup(int g, const std::function<const TRGBTriple*(int y)>& row) {
    const int y0 = FGroupBegin[static_cast<size_t>(g)], y1 = FGroupBegin[static_cast<size_t>(g) + 1];
    FIn.FillBorderBlack(y0, y1);
    for (int y = y0; y < y1; ++y) FIn.SetRow(y, row(y), FOrder);
}

void TVmfPasses::LoadRowsNow(const std::function<const TRGBTriple*(int y)>& row) {
    for (size_t g = 0; g + 1 < FGroupBegin.size(); ++g)
        if (FGroupState[g].load() == 0) LoadGroup(static_cast<int>(g), row);
    FGroupBegin.clear();
    FGroupState.reset();
    FSource = nullptr;
}

// Loads the groups of rows y0..y1 - 1 not loaded yet. A group another
// thread is loading is waited for: that thread waits for nothing while it
// loads, so the wait ends.
void TVmfPasses::EnsureLoaded(int y0, int y1, const TAreaRows& area) {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, Height());
    if (y0 >= y1) return;
    const auto groupOf = [this](int y) {
        return static_cast<int>(std::upper_bound(FGroupBegin.begin(), FGroupBegin.end(), y) - FGroupBegin.begin()) - 1;
    };
    for (int g = groupOf(y0), last = groupOf(y1 - 1); g <= last; ++g) {
        std::atomic<int>& state = FGroupState[static_cast<size_t>(g)];
        int seen = state.load(std::memory_order_acquire);
        if (seen == 0 && state.compare_exchange_strong(seen, 1, std::memory_order_acquire)) {
            if (FSource) LoadGroup(g, FSource);
            else LoadGroup(g, [&](int y) -> const TRGBTriple* { return area(y); });
            state.store(2, std::memory_order_release);
            continue;
        }
        while (state.load(std::memory_order_acquire) != 2) std::this_thread::yield();
    }
}

void TVmfPasses::UnstorePass(const std::function<TRGBTriple*(int y)>& row) const {
    // A row not loaded yet is still the pass's input in the area (or in
    // the source): a result row went there only after the rows its window
    // reads were loaded.
    for (int g = 0, y = 0; y < Height(); ++y) {
        if (!FGroupBegin.empty()) {
            while (FGroupBegin[static_cast<size_t>(g) + 1] <= y) ++g;
            if (FGroupState[static_cast<size_t>(g)].load() != 2) {
                if (FSource) std::memcpy(row(y), FSource(y), static_cast<size_t>(Width()) * sizeof(TRGBTriple));
                continue;
            }
        }
        FIn.GetRow(y, 0, FIn.Width() - 1, row(y), FOrder);
    }
}

void TVmfPasses::BeginPass() {
    if (!FBorderReady) {
        FIn.FillBorderBlack();
        FBorderReady = true;
    }
    if (FReplicate) FIn.FillBorderReplicate();
    FDoneFrom = FDoneTo = 0;
    FStored = false;
    FResultOnlyInArea = false;
}

// Rows y0..y1 - 1; with `store`, the call finishes the pass and every row of
// it goes to the area: the rows filtered before this call by bands of their
// own in the same hand-off.
void TVmfPasses::Filter(int y0, int y1, const TAreaRows* area, bool store) {
    const TBands bands(y0, y1), earlier(0, store ? y0 : 0);
    const bool load = !FGroupBegin.empty();
    const int r = FKernel.Radius, w = FIn.Width();
    ParallelBands(bands.Count + earlier.Count, [&](int b) {
        if (b >= bands.Count) {
            b -= bands.Count;
            for (int y = earlier.Begin(b); y < earlier.End(b); ++y) FOut.GetRow(y, 0, w - 1, (*area)(y), FOrder);
            return;
        }
        const int a = bands.Begin(b), e = bands.End(b);
        // The band's own edge rows first, as its neighbours wait for them.
        if (load) {
            EnsureLoaded(a, a + r, *area);
            EnsureLoaded(e - r, e, *area);
        }
        const int chunk = load || store ? ChunkRows(w) : e - a;
        // Rows loaded and stored in the same sweep go through a chunk-sized
        // buffer instead of the second working copy: a copy of the whole
        // image, written and read back, would not stay in the cache.
        uint32_t* buffer = nullptr;
        if (load && store) {
            thread_local std::vector<uint32_t, TThreadScratchAllocator<uint32_t>> rowsOut;
            rowsOut.resize(static_cast<size_t>(chunk) * static_cast<size_t>(w));
            buffer = rowsOut.data();
        }
        for (int c0 = a; c0 < e; c0 += chunk) {
            // Never within a load: the threads beside it wait for it.
            CheckRowStop();
            const int c1 = std::min(e, c0 + chunk);
            if (load) EnsureLoaded(c0 - r, c1 + r, *area);
            if (buffer) {
                VmfRowsInto(FKernel, FIn, c0, c1, buffer, w);
                for (int y = c0; y < c1; ++y)
                    UnpackPixels(buffer + static_cast<ptrdiff_t>(y - c0) * w, w, (*area)(y), FOrder);
                continue;
            }
            // The second copy's border beside the rows it takes, so that
            // it is black when the copy becomes the next pass's input.
            FOut.FillBorderBlack(c0, c1);
            VmfRows(FKernel, FIn, FOut, c0, c1);
            if (store)
                for (int y = c0; y < c1; ++y) FOut.GetRow(y, 0, w - 1, (*area)(y), FOrder);
        }
    });
    if (load && store) FResultOnlyInArea = true;
}

std::pair<int, int> TVmfPasses::Clamp(int y0, int y1) const { return {std::max(y0, 0), std::min(y1, Height())}; }

bool TVmfPasses::Ready(int y0, int y1) const {
    std::tie(y0, y1) = Clamp(y0, y1);
    return y0 >= y1 || (y0 >= FDoneFrom && y1 <= FDoneTo);
}

void TVmfPasses::Rows(int y0, int y1) {
    if (!FGroupBegin.empty()) throw EInvalidOperation("Rows left in the image need the area");
    Rows(y0, y1, TAreaRows());
}

void TVmfPasses::Rows(int y0, int y1, const TAreaRows& area) {
    if (Ready(y0, y1)) return;
    std::tie(y0, y1) = Clamp(y0, y1);
    const bool follows = y0 >= FDoneFrom && y0 <= FDoneTo;
    if (follows) y0 = FDoneTo;
    // Rows are independent, so filtering more of them at once changes no
    // byte; it saves the field rows shared at the band edges and lets all
    // threads work even when the rows come a few at a time.
    int end = y1;
    if (FRowSeconds > 0) {
        const double ahead = std::min<double>(Height(), kPassAheadSeconds / FRowSeconds);
        end = std::max(y1, std::min(Height(), y0 + static_cast<int>(ahead)));
    } else {
        end = std::max(y1, std::min(Height(), y0 + 8 * FilterThreadCount()));
    }
    const int from = follows ? FDoneFrom : y0;
    const bool store = area && from == 0 && end == Height();
    const auto start = std::chrono::steady_clock::now();
    try {
        Filter(y0, end, area ? &area : nullptr, store);
    } catch (...) {
        // Stopped (or failed) halfway: part of the result may be in the area.
        FStored = store;
        throw;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    FRowSeconds = std::max(seconds, 1e-9) / (end - y0);
    SetLastPixelSeconds(FTimingKind, FRowSeconds / std::max(Width(), 1));
    FDoneFrom = from;
    FDoneTo = end;
    FStored = store;
}

void TVmfPasses::EndPass() {
    FStored = false;
    if (FResultOnlyInArea) {
        // The next pass reads the result from the area.
        FResultOnlyInArea = false;
        LoadRowsLater();
        return;
    }
    FIn.Swap(FOut);
    // Every row was filtered, so every row was loaded.
    FGroupBegin.clear();
    FGroupState.reset();
    FSource = nullptr;
}

void TVmfPasses::PassInPlace(const TAreaRows& area) { PassInChunks(nullptr, area); }

void TVmfPasses::PassApart(const std::function<const TRGBTriple*(int y)>& source, const TAreaRows& area) {
    PassInChunks(&source, area);
}

void TVmfPasses::PassInChunks(const std::function<const TRGBTriple*(int y)>* source, const TAreaRows& area) {
    const int w = Width(), h = Height(), r = FKernel.Radius;
    FDoneFrom = FDoneTo = 0;
    FStored = false;
    if (w == 0 || h == 0) return;
    // In place, nothing puts the input back: no stop request ends it
    // halfway. From a source, the input stays there: it stops between chunks.
    std::optional<TRowStopScope> unstoppable;
    if (!source) unstoppable.emplace(nullptr);
    // Band b's windows reach the up to r rows above and below it, which
    // its neighbours overwrite: copied before any band writes. Everything
    // is taken here, so that no band fails once others write. Bands are a
    // chunk tall (less on narrow images, whose chunks are tall): a band costs
    // little more than a chunk (the copies of its edge rows), and small ones
    // keep the threads evenly busy.
    const int chunk = ChunkRows(w);
    const int count = InPlaceBandCount(h, r, std::min(chunk, std::max(16, 8 * r)));
    auto begin = [&](int b) { return static_cast<int>(static_cast<long long>(h) * b / count); };
    const int edge = std::min(r, h);
    const size_t rowPx = static_cast<size_t>(w), perBand = 2 * static_cast<size_t>(edge) * rowPx;
    const bool copyEdges = count > 1 && !source && edge > 0;
    std::vector<TRGBTriple, TWorkAllocator<TRGBTriple>> edges(copyEdges ? perBand * static_cast<size_t>(count) : 0);
    auto above = [&](int b) { return edges.data() + perBand * static_cast<size_t>(b); }; // row y at y - a + edge
    auto below = [&](int b) { return above(b) + static_cast<size_t>(edge) * rowPx; };   // row y at y - e
    // A padded image of a chunk of rows and the chunk's result per thread,
    // in one block.
    const int workers = std::min(FilterThreadCount(), count);
    const size_t imagePx = TPaddedImage::StorageSize(w, chunk + 2 * r, r);
    const size_t setPx = (imagePx + static_cast<size_t>(chunk) * rowPx + 15) / 16 * 16; // whole cache lines
    std::vector<uint32_t, TWorkAllocator<uint32_t>> sets(setPx * static_cast<size_t>(workers));
    std::unique_ptr<std::atomic<bool>[]> taken(new std::atomic<bool>[static_cast<size_t>(workers)]());
    // The kernel's settings are checked before any row is written.
    VmfRowsInto(FKernel, TPaddedImage(w, chunk + 2 * r, r, sets.data()), 0, 0, nullptr, w);

    // The edge rows copied and the sets' pages faulted by pages, each fresh
    // page by one thread: the bands' threads would fault each page of the
    // sets at once, each clearing a page of its own.
    const size_t rowBytes = rowPx * sizeof(TRGBTriple), perSet = 4 << 10;
    const size_t setRows = (sets.size() * sizeof(uint32_t) + perSet - 1) / perSet;
    ForWorkPageRows({{edges.data(), edges.size() / std::max<size_t>(rowPx, 1), rowBytes}, {sets.data(), setRows, perSet}},
                    [&](size_t span, size_t k0, size_t k1) {
                        for (size_t k = k0; k < k1; ++k) {
                            if (span == 1) {
                                reinterpret_cast<volatile char*>(sets.data())[k * perSet] = 0;
                                continue;
                            }
                            const int b = static_cast<int>(k / (2 * static_cast<size_t>(edge)));
                            const int i = static_cast<int>(k % (2 * static_cast<size_t>(edge)));
                            const int y = i < edge ? begin(b) - edge + i : begin(b + 1) + i - edge;
                            if (y >= 0 && y < h) std::memcpy(edges.data() + k * rowPx, area(y), rowBytes);
                        }
                    });
    ParallelBands(count, [&](int b) {
        const int a = begin(b), e = begin(b + 1);
        // No more bands run at once than there are sets; a thread takes the
        // set it had before, which its cache still holds.
        thread_local size_t hint = 0;
        size_t s = hint % static_cast<size_t>(workers);
        while (taken[s].exchange(true)) s = (s + 1) % static_cast<size_t>(workers);
        hint = s;
        struct TGive {
            std::atomic<bool>& Taken;
            ~TGive() { Taken.store(false); } // also when a stop ends the band
        } give{taken[s]};
        uint32_t* const set = sets.data() + setPx * s;
        TPaddedImage img(w, chunk + 2 * r, r, set);
        uint32_t* const result = set + imagePx;
        const ptrdiff_t stride = img.Row(1) - img.Row(0);
        // Image row j holds area row c0 - r + j; outside the area, a black row
        // or (clamped windows) the nearest row of the area.
        auto fill = [&](int j, int y) {
            uint32_t* p = img.Row(j);
            if (FReplicate) y = std::clamp(y, 0, h - 1);
            if (y < 0 || y >= h) {
                std::fill(p - r, p + w + r, 0u);
                return;
            }
            const TRGBTriple* src = source    ? (*source)(y)
                                    : y < a  ? above(b) + static_cast<size_t>(y - a + edge) * rowPx
                                    : y >= e ? below(b) + static_cast<size_t>(y - e) * rowPx
                                             : area(y);
            img.SetRow(j, src, FOrder);
            std::fill(p - r, p, FReplicate ? p[0] : 0u);
            std::fill(p + w, p + w + r, FReplicate ? p[w - 1] : 0u);
        };
        int n = 0; // rows of the chunk before
        for (int c0 = a; c0 < e; c0 += n) {
            if (source) CheckRowStop();
            // The 2r rows around the chunk's top held their input in the
            // chunk before: moved up; the rows below are still in the area.
            int j = 0;
            if (c0 > a) {
                std::memmove(img.Row(0) - r, img.Row(n) - r, static_cast<size_t>(2 * r) * static_cast<size_t>(stride) * 4);
                j = 2 * r;
            }
            n = std::min(chunk, e - c0);
            for (; j < n + 2 * r; ++j) fill(j, c0 - r + j);
            VmfRowsInto(FKernel, img, r, r + n, result, w);
            for (int y = c0; y < c0 + n; ++y)
                UnpackPixels(result + static_cast<size_t>(y - c0) * rowPx, w, area(y), FOrder);
        }
    });
}

void TVmfPasses::RunPass() {
    if (!FGroupBegin.empty()) throw EInvalidOperation("Rows left in the image need the area");
    BeginPass();
    Filter(0, Height(), nullptr, false);
    EndPass();
}

} // namespace sx
