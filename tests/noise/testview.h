#pragma once
// A view that only holds a bitmap and counts what the processor tells it.
#include "core/imagingintf.h"
#include "core/pxbitmap.h"

namespace sx {

class TestView : public IPxView {
public:
    TPxBitmap bitmap;
    int updates = 0;
    int imageChanges = 0;
    TBitmap* GetTBitmap() override { return nullptr; }
    TPxBitmap* GetPxBitmap() override { return &bitmap; }
    TColor GetBackground() const override { return 0; }
    void SetBackground(TColor) override {}
    void RemoveAlphaChannel(bool) override {}
    TPxChangeListenerHandle AddChangeListener(TPxChangeListenerProc) override { return 1; }
    void RemoveChangeListener(TPxChangeListenerHandle) override {}
    void Update() override { ++updates; }
    void ImageChange() override { ++imageChanges; }
};

} // namespace sx
