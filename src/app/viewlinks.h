#pragma once
// Connects an image view to the processor's and the I/O component's view
// interfaces (core and io know views only through these).
#include "core/imagingintf.h"
#include "io/ioview.h"
#include "view/imagingview.h"

#include <map>

namespace sx {

class TViewLinks final : public IPxView, public IImagingIOView {
public:
    explicit TViewLinks(TImagingView* view) : v_(view) {}

    // Shared by both interfaces.
    TBitmap* GetTBitmap() override { return v_->GetTBitmap(); }
    TPxBitmap* GetPxBitmap() override { return v_->GetPxBitmap(); }
    TColor GetBackground() const override { return v_->GetBackground(); }
    void Update() override { v_->Update(); }
    void ImageChange() override { v_->ImageChange(); }

    // IPxView
    void SetBackground(TColor colour) override { v_->SetBackground(colour); }
    void RemoveAlphaChannel(bool merge) override { v_->RemoveAlphaChannel(merge); }
    TPxChangeListenerHandle AddChangeListener(TPxChangeListenerProc handler) override {
        return v_->AddChangeListener(std::move(handler));
    }
    void RemoveChangeListener(TPxChangeListenerHandle handle) override { v_->RemoveChangeListener(handle); }

    // IImagingIOView
    // The view's handles are wider than an int: hand out small numbers.
    int AddChangeListener(ChangeHandler handler) override {
        TPxChangeListenerHandle h =
            v_->AddChangeListener([f = std::move(handler)](void*, bool destroying) { f(destroying); });
        ioHandles_[++lastIoHandle_] = h;
        return lastIoHandle_;
    }
    void RemoveChangeListener(int handle) override {
        auto it = ioHandles_.find(handle);
        if (it == ioHandles_.end()) return;
        v_->RemoveChangeListener(it->second);
        ioHandles_.erase(it);
    }
    void SetDPI(int dpiX, int dpiY) override { v_->SetDPI(dpiX, dpiY); }
    void PostUpdate() override { v_->PostUpdate(); }

private:
    TImagingView* v_;
    std::map<int, TPxChangeListenerHandle> ioHandles_;
    int lastIoHandle_ = 0;
};

} // namespace sx
