#pragma once
// A view as the I/O component sees it: a bitmap, listeners and counters.
#include "core/imagingintf.h"
#include "core/pxbitmap.h"

#include <map>
#include <memory>

namespace iotest {

class FakeView : public sx::IPxView {
public:
    FakeView() : bmp(std::make_unique<sx::TPxBitmap>()) {}
    ~FakeView() override {
        auto ls = listeners;
        for (auto& [h, fn] : ls) fn(this, true);
    }
    sx::TPxBitmap* GetPxBitmap() override { return bmp.get(); }
    sx::TBitmap* GetTBitmap() override { return nullptr; }
    sx::TPxChangeListenerHandle AddChangeListener(sx::TPxChangeListenerProc h) override {
        listeners[next] = std::move(h);
        return next++;
    }
    void RemoveChangeListener(sx::TPxChangeListenerHandle handle) override { listeners.erase(handle); }
    void SetBackground(sx::TColor) override {}
    void RemoveAlphaChannel(bool) override {}
    void SetDPI(int x, int y) override { dpiX = x, dpiY = y, ++dpiCalls; }
    int GetDpiX() const override { return dpiX; }
    int GetDpiY() const override { return dpiY; }
    void Update() override { ++updates; }
    void PostUpdate() override { ++posted; }
    void ImageChange() override { ++changes; }
    sx::TColor GetBackground() const override { return sx::clRed; }

    std::unique_ptr<sx::TPxBitmap> bmp;
    std::map<sx::TPxChangeListenerHandle, sx::TPxChangeListenerProc> listeners;
    sx::TPxChangeListenerHandle next = 0;
    int dpiX = 0, dpiY = 0, dpiCalls = 0, updates = 0, posted = 0, changes = 0;
};

} // namespace iotest
