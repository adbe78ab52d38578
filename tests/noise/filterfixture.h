#pragma once
// A processor on a TestView whose result files are only noted by name; images
// go in and out as dynamic arrays.
#include "noise/testview.h"

#include "core/imagingintf.h"
#include "noise/imagingprocnoise.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sx {

// Random image with repeated colours, so that exact ties occur.
inline TRGBTripleDynamicArray RandomWithRepeatedColours(int w, int h, unsigned seed) {
    std::mt19937 gen(seed);
    TRGBTripleDynamicArray a(w, h);
    const TRGBTriple common[3] = {{10, 20, 30}, {0, 0, 0}, {200, 180, 40}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a(x, y) = gen() % 3 == 0 ? common[gen() % 3] : TRGBTriple{uint8_t(gen()), uint8_t(gen()), uint8_t(gen())};
    return a;
}

class NameLog : public IPxImageIO {
public:
    explicit NameLog(std::vector<std::string>& names) : names_(names) {}
    void SetAttachedImaging(IPxView*) override {}
    void AttachPxBitmap(TPxBitmap*) override {}
    void LoadFromFile(const std::string& name) override { throw EInOutError("cannot open " + name); }
    void SaveToFile(const std::string& name) override { names_.push_back(name); }

private:
    std::vector<std::string>& names_;
};

// Installs the name log as the processor's file component while it is built.
struct NameLogFactory {
    explicit NameLogFactory(std::vector<std::string>& names) {
        SetImageIOFactory([&names] { return std::make_unique<NameLog>(names); });
    }
};

class FilterFixture : public ::testing::Test {
protected:
    FilterFixture() {
        SetImageIOFactory(nullptr);
        proc.SetAttachedImaging(&view);
    }

    // The image into the view, and the undo step the workbench pushes first.
    void Load(const TRGBTripleDynamicArray& a) {
        view.bitmap.Allocate(a.Cols(), a.Rows(), Pixel24RGB);
        for (int y = 0; y < a.Rows(); ++y)
            std::copy(a.Row(y), a.Row(y) + a.Cols(), view.bitmap.Scanline<TRGBTriple>(y));
        proc.PushUndo(UndoBitmap);
    }
    TRGBTripleDynamicArray Bitmap() {
        TRGBTripleDynamicArray a(view.bitmap.GetWidth(), view.bitmap.GetHeight());
        for (int y = 0; y < a.Rows(); ++y) {
            const TRGBTriple* row = view.bitmap.Scanline<TRGBTriple>(y); // a mapped row lasts to the next access
            std::copy(row, row + a.Cols(), a.Row(y));
        }
        return a;
    }
    std::string Caption() {
        std::string s;
        proc.GetUndoCaption(0, s);
        return s;
    }

    TestView view; // outlives the processor attached to it
    std::vector<std::string> saved;
    NameLogFactory factory{saved};
    TImagingProcNoise proc;
};

} // namespace sx
