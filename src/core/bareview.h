#pragma once
// A view with no window: the processors work on its bitmap, and it counts
// the passes they store. Tools, the Python module and benchmarks run
// filters on it.
#include "core/imagingintf.h"
#include "core/pxbitmap.h"

namespace sx {

class TBareView : public IPxView {
public:
    TPxBitmap Bitmap;
    int Updates = 0; // one for each pass a filter stored
    TBitmap* GetTBitmap() override { return nullptr; }
    TPxBitmap* GetPxBitmap() override { return &Bitmap; }
    TColor GetBackground() const override { return 0; }
    void SetBackground(TColor) override {}
    void RemoveAlphaChannel(bool) override {}
    TPxChangeListenerHandle AddChangeListener(TPxChangeListenerProc) override { return 1; }
    void RemoveChangeListener(TPxChangeListenerHandle) override {}
    void Update() override { ++Updates; }
    void ImageChange() override {}
};

} // namespace sx
