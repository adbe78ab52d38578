#pragma once
// Image files of the tool's commands, and a bare view for the processors.
#include "core/imagingintf.h"
#include "core/pxbitmap.h"

#include <string>

namespace sxtool {

// Any registered format, recognised by content; raises with the reader's message.
void LoadImage(sx::TPxBitmap& bmp, const std::string& name);
// In the format of the name's extension; raises with the writer's message.
void SaveImage(sx::TPxBitmap& bmp, const std::string& name);

// The processors work on the bitmap of their view: this one holds it and
// counts the updates, one for each pass a filter stored.
class BitmapView : public sx::IPxView {
public:
    sx::TPxBitmap bitmap;
    int* updates = nullptr;
    sx::TBitmap* GetTBitmap() override { return nullptr; }
    sx::TPxBitmap* GetPxBitmap() override { return &bitmap; }
    sx::TColor GetBackground() const override { return 0; }
    void SetBackground(sx::TColor) override {}
    void RemoveAlphaChannel(bool) override {}
    sx::TPxChangeListenerHandle AddChangeListener(sx::TPxChangeListenerProc) override { return 1; }
    void RemoveChangeListener(sx::TPxChangeListenerHandle) override {}
    void Update() override {
        if (updates) ++*updates;
    }
    void ImageChange() override {}
};

} // namespace sxtool
