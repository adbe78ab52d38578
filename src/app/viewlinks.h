#pragma once
// Connects an image view to the view interface through which the processor
// and the I/O component (core and io know no widgets) reach it.
#include "core/imagingintf.h"
#include "view/imagingview.h"

namespace sx {

class TViewLinks final : public IPxView {
public:
    explicit TViewLinks(TImagingView* view) : v_(view) {}

    TBitmap* GetTBitmap() override { return v_->GetTBitmap(); }
    TPxBitmap* GetPxBitmap() override { return v_->GetPxBitmap(); }
    TColor GetBackground() const override { return v_->GetBackground(); }
    void SetBackground(TColor colour) override { v_->SetBackground(colour); }
    void RemoveAlphaChannel(bool merge) override { v_->RemoveAlphaChannel(merge); }
    TPxChangeListenerHandle AddChangeListener(TPxChangeListenerProc handler) override {
        return v_->AddChangeListener(std::move(handler));
    }
    void RemoveChangeListener(TPxChangeListenerHandle handle) override { v_->RemoveChangeListener(handle); }
    void Update() override { v_->Update(); }
    void ImageChange() override { v_->ImageChange(); }
    void SetDPI(int dpiX, int dpiY) override { v_->SetDPI(dpiX, dpiY); }
    void PostUpdate() override { v_->PostUpdate(); }

private:
    TImagingView* v_;
};

} // namespace sx
