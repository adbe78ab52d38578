#pragma once
// Progress reporting shared by the processor, its kernels and the file codecs.
#include <atomic>
#include <functional>
#include <utility>

namespace sx {

// OnProgress(sender, percent); an empty function means nobody listens.
using TPxProgressEvent = std::function<void(void* sender, int percent)>;

// What a processing kernel or a codec receives to report progress.
struct TPxProgressRec {
    TPxProgressEvent OnProgress;
    void* Sender = nullptr;
    int Val = 0;                // step counter
    int Tot = 0;                // its total
    double Per1 = 0;            // percentage per row (set by the kernel)
    double Per2 = 0;            // percentage per step
    // The calling component's abort flag, or null; another thread may set it.
    std::atomic<bool>* Aborting = nullptr;
};

// Per-row progress of a kernel over rows y1..y2 - 1: after row r it reports
// Trunc((r - y1 + 1) x f) with f = 100 / (y2 - y1 - 0.5), so the last row
// reports a little over 100 (105 for ten rows). Nothing when nobody listens.
class TPxRowProgress {
public:
    TPxRowProgress(TPxProgressEvent onProgress, void* sender, int y1, int y2)
        : FOnProgress(std::move(onProgress)), FSender(sender), FY1(y1), FFactor(100.0 / (y2 - y1 - 0.5)) {}
    // Through a progress record: the factor also goes into its first
    // percentage field, and the record's sender reports.
    TPxRowProgress(TPxProgressRec& rec, int y1, int y2) : TPxRowProgress(rec.OnProgress, rec.Sender, y1, y2) {
        rec.Per1 = FFactor;
    }
    void Row(int r) const {
        if (FOnProgress) FOnProgress(FSender, static_cast<int>((r - FY1 + 1) * FFactor));
    }
    double Factor() const { return FFactor; }

private:
    TPxProgressEvent FOnProgress;
    void* FSender;
    int FY1;
    double FFactor;
};

} // namespace sx
