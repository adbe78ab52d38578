#pragma once
// An in-memory file component for the processor: saves note the name and
// the pixels, loads read images put in the log by name.
#include "core/imagingintf.h"
#include "core/pxbitmap.h"
#include "noise/noisetypes.h"
#include "platform/exceptions.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sx {

// Pixels of a 24-bit bitmap, row by row.
inline std::vector<TRGBTriple> Pixels(TPxBitmap& b) {
    std::vector<TRGBTriple> v;
    for (int y = 0; y < b.GetHeight(); ++y) {
        auto* row = b.Scanline<TRGBTriple>(y);
        v.insert(v.end(), row, row + b.GetWidth());
    }
    return v;
}

// What the fake file component saw.
struct IOLog {
    std::vector<std::string> saved;                    // file names
    std::vector<std::vector<TRGBTriple>> savedPixels;  // the target's pixels at save time
    std::vector<std::string> events;                   // attach / detach / load
    std::map<std::string, std::pair<int, std::vector<TRGBTriple>>> files; // name -> width, pixels
    bool failSave = false;
};

class FakeIO : public IPxImageIO {
public:
    explicit FakeIO(IOLog& log) : log_(log) {}
    void SetAttachedImaging(IPxView* view) override {
        view_ = view;
        log_.events.push_back(view ? "view" : "noview");
    }
    void AttachPxBitmap(TPxBitmap* bitmap) override {
        if (!bitmap && view_) return;
        bitmap_ = bitmap;
        view_ = nullptr;
        log_.events.push_back(bitmap ? "bitmap" : "nobitmap");
    }
    void LoadFromFile(const std::string& name) override {
        log_.events.push_back("load " + name);
        auto it = log_.files.find(name);
        if (it == log_.files.end() || !bitmap_) throw EInOutError("cannot open " + name);
        const int w = it->second.first, h = static_cast<int>(it->second.second.size()) / w;
        bitmap_->Allocate(w, h, Pixel24RGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bitmap_->Scanline<TRGBTriple>(y)[x] = it->second.second[y * w + x];
    }
    void SaveToFile(const std::string& name) override {
        TPxBitmap* target = view_ ? view_->GetPxBitmap() : bitmap_;
        if (log_.failSave || !target) throw EInOutError("cannot save " + name);
        log_.saved.push_back(name);
        log_.savedPixels.push_back(Pixels(*target));
    }

private:
    IOLog& log_;
    IPxView* view_ = nullptr;
    TPxBitmap* bitmap_ = nullptr;
};

// Puts an image in the log under a name, for LoadFromFile.
inline void PutFile(IOLog& log, const std::string& name, const TRGBTripleDynamicArray& a) {
    std::vector<TRGBTriple> px;
    for (int y = 0; y < a.Rows(); ++y) px.insert(px.end(), a.Row(y), a.Row(y) + a.Cols());
    log.files[name] = {a.Cols(), std::move(px)};
}

} // namespace sx
