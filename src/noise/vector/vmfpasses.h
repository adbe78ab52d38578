#pragma once
// The working copies of a vector median run on an image or a rectangle and
// its passes. The processor's members run it inside the filter frame, which
// adds the run protocol (progress, stop, files, undo caption).
#include "noise/paddedimage.h"
#include "noise/vector/vmf.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sx {

class TVmfPasses {
public:
    // replicateBorder: windows are clamped into the area (rectangle members);
    // otherwise the area sits inside a border that stays black.
    TVmfPasses(const TVmfKernel& kernel, int width, int height, bool replicateBorder);

    int Width() const { return FIn.Width(); }
    int Height() const { return FIn.Height(); }

    // The order of the triples of every row handed in or out below (the
    // bitmap's unless set): an array's rows are filtered where they lie.
    void SetRowOrder(TTripleOrder order) { FOrder = order; }

    // Row y of the area: before the first pass, and the result after a pass.
    void LoadRow(int y, const TRGBTriple* src) { FIn.SetRow(y, src, FOrder); }
    void StoreRow(int y, TRGBTriple* dst) const { FIn.GetRow(y, 0, FIn.Width() - 1, dst, FOrder); }
    // All rows at once, spread over the filter threads: row(y) gives the
    // pixels of row y of the area and is called from several threads.
    void LoadRows(const std::function<const TRGBTriple*(int y)>& row);
    void StoreRows(const std::function<TRGBTriple*(int y)>& row) const;

    // The rows of the area in the image, reachable from all threads for the
    // length of one call.
    using TAreaRows = std::function<TRGBTriple*(int y)>;
    // Black borders only: the rows stay in the image until the first pass
    // reaches them. The threads that filter beside a row load it, in the
    // same hand-off, while it is still in their cache. With `source`, the
    // rows are loaded from there instead of the area (the first pass of a
    // run whose input and result are apart); called from several threads.
    void LoadRowsLater(const std::function<const TRGBTriple*(int y)>& source = {});
    // Loads on the calling thread what is still in the image; row(y) is
    // called once per row, just before its pixels are read.
    void LoadRowsNow(const std::function<const TRGBTriple*(int y)>& row);

    // A pass: BeginPass, then Rows over all rows of the area in order, then
    // EndPass, after which the result is the input of the next pass.
    void BeginPass();
    // Makes rows y0..y1 - 1 of the area ready, spread over the filter
    // threads. Rows come in order: a call may filter rows past y1 ahead
    // (as many as take a short while), which later calls then find done.
    void Rows(int y0, int y1);
    // The same, with the area's rows: rows left in the image are loaded from
    // it, and the call that finishes the pass also stores the whole result
    // into it (PassStored()), in the same hand-off to the threads.
    void Rows(int y0, int y1, const TAreaRows& area);
    // True when rows y0..y1 - 1 of this pass are filtered already.
    bool Ready(int y0, int y1) const;
    bool PassStored() const { return FStored; }
    // Writes the input of the pass back into the area, undoing a result
    // stored before the pass's end (a run stopped there keeps the last
    // whole pass), also one that a stop between rows (CheckRowStop) or an
    // error left halfway. Row by row on the calling thread.
    void UnstorePass(const std::function<TRGBTriple*(int y)>& row) const;
    void EndPass();
    // The three in one.
    void RunPass();

    // A whole pass from the area's rows into them, with neither working
    // copy: each band of rows goes through a padded image of a few rows that
    // stays in its thread's cache, keeping the input rows it still needs once
    // they are overwritten. Nothing puts the input back, so no stop request
    // (CheckRowStop) ends the pass. The copies are left as they were (stale).
    void PassInPlace(const TAreaRows& area);
    // The same from rows apart from the area's (`source`, left as they
    // are), so it stops between chunks of rows on a stop request; the area
    // then holds part of the result.
    void PassApart(const std::function<const TRGBTriple*(int y)>& source, const TAreaRows& area);

private:
    void Filter(int y0, int y1, const TAreaRows* area, bool store);
    void PassInChunks(const std::function<const TRGBTriple*(int y)>* source, const TAreaRows& area);
    void LoadGroup(int g, const std::function<const TRGBTriple*(int y)>& row);
    void EnsureLoaded(int y0, int y1, const TAreaRows& area);
    std::pair<int, int> Clamp(int y0, int y1) const;

    TVmfKernel FKernel;
    bool FReplicate;
    TTripleOrder FOrder = TTripleOrder::Bgr;
    std::function<const TRGBTriple*(int y)> FSource; // where rows left to load are, when not the area
    TPaddedImage FIn, FOut;
    bool FBorderReady = false;      // black borders around both copies
    int FDoneFrom = 0, FDoneTo = 0; // rows of this pass filtered already
    double FRowSeconds = 0;         // time per row of the last call, 0 before any
    std::string FTimingKind;        // the kernel, for LastPixelSeconds
    bool FStored = false;           // this pass's result is in the area already
    bool FResultOnlyInArea = false; // ... and not in FOut: the next pass loads it from there
    // Rows left in the image, in groups: FGroupBegin[g]..FGroupBegin[g + 1] - 1,
    // each not loaded (0), being loaded (1) or loaded (2). Empty when all are in.
    std::vector<int> FGroupBegin;
    std::unique_ptr<std::atomic<int>[]> FGroupState;
};

} // namespace sx
