#pragma once
// A processor on a test view with the in-memory file component, the message
// boxes, batch rows and progress reports noted.
#include "noise/fakeio.h"
#include "noise/testview.h"

#include "noise/imagingprocnoise.h"
#include "noise/paths/pathengine.h"
#include "noise/measures.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sx {

using Img = TRGBTripleDynamicArray;

inline Img RandomImage(int w, int h, unsigned seed) {
    std::mt19937 gen(seed);
    Img a(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a(x, y) = TRGBTriple{uint8_t(gen()), uint8_t(gen()), uint8_t(gen())};
    return a;
}

// Images with repeated colours and channel values, so that equal costs,
// zero costs and ties of rounding occur.
inline Img MixedImage(int w, int h, unsigned seed) {
    std::mt19937 gen(seed);
    Img a(w, h);
    const uint8_t common[4] = {0, 10, 200, 255};
    auto value = [&] { return gen() % 2 ? common[gen() % 4] : uint8_t(gen()); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a(x, y) = TRGBTriple{value(), value(), value()};
    return a;
}

inline Img Uniform(int w, int h, TRGBTriple c) {
    Img a(w, h);
    for (int y = 0; y < h; ++y) std::fill(a.Row(y), a.Row(y) + w, c);
    return a;
}

// Attached pixels (column offset, row offset from the centre) and their paths.
using Counts = std::map<std::pair<int, int>, int>;

// Those of pixel (x, y) in the engine's table.
inline Counts TableCounts(const TPathEngine& e, int x, int y) {
    Counts c;
    for (const TPathTable::TLeaf& leaf : e.Table(x, y).Leaves) ++c[{leaf.AttachX, leaf.AttachY}];
    return c;
}

// Those of pixel (x, y) from counts indexed like a w x h image.
inline Counts CountsAround(const std::vector<int>& n, int w, int h, int x, int y) {
    Counts c;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (int k = n[static_cast<size_t>(j * w + i)]) c[{i - x, j - y}] = k;
    return c;
}

inline int Total(const Counts& c) {
    int n = 0;
    for (const auto& [at, k] : c) n += k;
    return n;
}

struct PathFixture : ::testing::Test {
    IOLog io;
    TestView view; // outlives the processor attached to it
    std::unique_ptr<TImagingProcNoise> proc;
    std::vector<std::string> messages, rows;
    std::vector<int> progress;
    std::unique_ptr<ScopedMessageHooks> hooks;
    std::unique_ptr<ScopedBatchRowSink> sink;

    void SetUp() override {
        SetImageIOFactory([this] { return std::make_unique<FakeIO>(io); });
        proc = std::make_unique<TImagingProcNoise>();
        SetImageIOFactory(nullptr);
        proc->SetAttachedImaging(&view);
        MessageHooks h;
        h.showMessage = [this](const std::string& t) { messages.push_back(t); };
        hooks = std::make_unique<ScopedMessageHooks>(h);
        sink = std::make_unique<ScopedBatchRowSink>([this](const std::string& r) { rows.push_back(r); });
    }
    void Listen() {
        proc->OnProgressNoise = [this](void*, int per) { progress.push_back(per); };
    }
    // The image into the view, and the undo step the workbench pushes first.
    void Load(const Img& a) {
        view.bitmap.Allocate(a.Cols(), a.Rows(), Pixel24RGB);
        for (int y = 0; y < a.Rows(); ++y)
            std::copy(a.Row(y), a.Row(y) + a.Cols(), view.bitmap.Scanline<TRGBTriple>(y));
        proc->PushUndo(UndoBitmap);
    }
    Img Bitmap() {
        Img a(view.bitmap.GetWidth(), view.bitmap.GetHeight());
        for (int y = 0; y < a.Rows(); ++y)
            std::copy(view.bitmap.Scanline<TRGBTriple>(y), view.bitmap.Scanline<TRGBTriple>(y) + a.Cols(), a.Row(y));
        return a;
    }
    std::string Caption() {
        std::string s;
        proc->GetUndoCaption(0, s);
        return s;
    }
};

} // namespace sx
