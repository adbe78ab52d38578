#pragma once
// Row plumbing shared by the resamplers: the passes read source rows and
// write destination rows from several threads, each worker with a row of
// plain bytes (one or three channels a pixel).
#include "core/pxbitmap.h"
#include "core/resample/filters.h"
#include "platform/workblocks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sx {
class TPxMask;
}

namespace sx::resample {

// Fills out with row y of the source as bytes, channels per pixel.
using TRowSource = std::function<void(int y, uint8_t* out)>;
// Takes row y of the destination as bytes, channels per pixel.
using TRowSink = std::function<void(int y, const uint8_t* row)>;
// Reports that rows 0..done - 1 of a pass are finished (calling thread only).
using TPassProgress = std::function<void(int done)>;

// Rows of a TPxBitmap from several threads: a mapped bitmap moves its view on
// every row access, so its rows are reached one thread at a time.
class TSharedRows {
public:
    explicit TSharedRows(TPxBitmap& bitmap) : FBitmap(bitmap), FLock(bitmap.GetLocation() == LocationMappedFile) {}
    // Calls use(row pointer) with the row valid throughout.
    template <typename F> void With(int y, F&& use) {
        if (FLock) {
            std::lock_guard<std::mutex> guard(FMutex);
            use(FBitmap.Scanline<uint8_t>(y));
        } else {
            use(FBitmap.Scanline<uint8_t>(y));
        }
    }

private:
    TPxBitmap& FBitmap;
    bool FLock;
    std::mutex FMutex;
};

// Runs row(y, worker) for y = 0..count - 1 on the row pool, reporting
// progress every few rows on the calling thread; no worker waits for a
// report.
void RunRows(int count, const std::function<void(int y, int worker)>& row, const TPassProgress& progress);

// The intermediate rows of one worker's bands: row r in slot r mod the slot
// count, made when first wanted and kept while the rows around it are read.
// A destination row reading at most slots consecutive rows finds them all;
// rows read in rising order are each made once a band.
class TRowRing {
public:
    void Reset(int slots, size_t stride);
    // Row r, made by make(r, row) unless the slot holds it already.
    template <typename Make> const uint8_t* Row(int r, Make&& make) {
        const size_t s = static_cast<size_t>(r) % FLoaded.size();
        uint8_t* row = FCells.data() + s * FStride;
        if (FLoaded[s] != r) {
            make(r, row);
            FLoaded[s] = r;
        }
        return row;
    }

    size_t Bytes() const { return FCells.size() + FLoaded.capacity() * sizeof(int); }

private:
    size_t FStride = 0;
    std::vector<uint8_t, TWorkAllocator<uint8_t>> FCells; // not cleared: a slot is made before it is read
    std::vector<int> FLoaded;
};

// The scratch rows of one worker in a run.
struct TWorkerScratch {
    std::vector<uint8_t> In, Out;
    std::vector<uint32_t> Sums;
    std::vector<double> Acc;
    std::vector<const uint8_t*> List;
    TRowRing Ring;
};

// A scratch set for each worker of a run, taken from the sets that earlier
// runs gave back: fresh pages fault on their first touch, and the faults of
// all threads queue on one lock of the process. Given back at the end,
// unless large.
class TScratchSets {
public:
    explicit TScratchSets(int workers);
    ~TScratchSets();
    TScratchSets(const TScratchSets&) = delete;
    TScratchSets& operator=(const TScratchSets&) = delete;
    // The set of a worker, prepare(set) run on its first use in this run.
    template <typename Prepare> TWorkerScratch& Get(int worker, Prepare&& prepare) {
        TWorkerScratch& s = *FSets[static_cast<size_t>(worker)];
        if (!FReady[static_cast<size_t>(worker)]) {
            prepare(s);
            FReady[static_cast<size_t>(worker)] = 1;
        }
        return s;
    }

private:
    std::vector<std::unique_ptr<TWorkerScratch>> FSets;
    std::vector<uint8_t> FReady; // each written by its worker only
};

// Readers and writers of the common formats.
TRowSource Rows24(TSharedRows& rows, int width);             // 24-bit rows, three channels
TRowSource RowsBits(TSharedRows& rows, int width);           // 1-bit rows as 0 or 255
TRowSink Sink24(TSharedRows& rows, int width);               // three channels to a 24-bit row
TRowSink SinkGrayTo24(TSharedRows& rows, int width);         // one channel to all three of a 24-bit row

// The same for masks (plain memory: no lock needed).
TRowSource MaskRows(const TPxMask& mask);
TRowSink MaskSink(TPxMask& mask);
// The inclusive box of a mask's non-zero pixels, after it was written row by row.
void UpdateMaskBox(TPxMask& mask);

// Destination filled with zero bytes (a source with a zero side).
void FillBlack(TPxBitmap& dest);

// The separable passes over sw x sh source rows into dw x dh destination rows
// (all sides at least 1), channels 1 or 3 a pixel; progress counts the
// destination rows done.
void SeparablePasses(int sw, int sh, int dw, int dh, int channels, const TResampleKernel& kernel,
                     const TRowSource& source, const TRowSink& sink, const TPassProgress& progress);

// The fast linear passes; interpolateAlways interpolates along a shrinking
// axis too (the 1-bit member) instead of taking means. progress counts the
// destination rows done.
void FastLinearPasses(int sw, int sh, int dw, int dh, int channels, bool interpolateAlways, const TRowSource& source,
                      const TRowSink& sink, const TPassProgress& progress);

// Nearest-neighbour stretch of byte rows (a single-pixel source over the destination).
void StretchPasses(int sw, int sh, int dw, int dh, int channels, const TRowSource& source, const TRowSink& sink);

} // namespace sx::resample
