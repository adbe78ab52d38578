/*
 * Runs the colour operations through the image processor, attached to a fake view that counts
 * change notices. The first test puts a table of operations through one routine that checks the
 * undo step, its caption, the notice, the changed bytes and the way back. The second checks where
 * the result lands under a selection mask. Each case builds its own view and processor, so the
 * counts start from zero.
 */
#include "core/imagingproc.h"

#include "../fakeview.h"
#include "colourtest.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace colourtest;

namespace {

class ColourOpsTest : public StorageTest {};
COLOUR_STORAGE_SUITE(ColourOpsTest);

} // namespace

// Each operation's undo caption, and which formats it acts on: a wrong
// format or an empty image returns before the step.
TEST_P(ColourOpsTest, CaptionsAndFormats) {
    auto other = Filled24(2, 2, Rgb(200, 100, 0));
    struct Case {
        const char* name;
        std::function<void(TImagingProc&)> run;
        TPxBitmapPixelFormat format;
        const char* caption; // nullptr: no step
        bool changes;
    };
    const Case cases[] = {
        {"gray", [](TImagingProc& p) { p.ConvertToGray(); }, Pixel24RGB, "ConvertToGray", true},
        {"gray of 8-bit", [](TImagingProc& p) { p.ConvertToGray(); }, Pixel8Gray, nullptr, false},
        {"merge", [&](TImagingProc& p) { p.Merge(*other, 50); }, Pixel24RGB, "Merge 50", true},
        {"merge into 1-bit", [&](TImagingProc& p) { p.Merge(*other, 50); }, Pixel1Bit, nullptr, false},
        {"negative", [](TImagingProc& p) { p.Negative(); }, Pixel24RGB, "Negative", true},
        {"negative of 1-bit", [](TImagingProc& p) { p.Negative(); }, Pixel1Bit, "Negative", true},
        // No format check: the step is saved, the pixels stay.
        {"negative of 8-bit", [](TImagingProc& p) { p.Negative(); }, Pixel8Gray, "Negative", false},
        {"two colours", [](TImagingProc& p) { p.ConvertTo(2, false); }, Pixel24RGB, "ConvertTo 2", true},
        {"two colours of 8-bit", [](TImagingProc& p) { p.ConvertTo(2, false); }, Pixel8Gray, nullptr, false},
        {"ordered", [](TImagingProc& p) { p.ConvertToBWOrdered(); }, Pixel24RGB, "ConvertToBWOrdered", true},
        {"mean", [](TImagingProc& p) { p.ConvertToBWThreshold(-1); }, Pixel24RGB, "ConvertToBWThreshold -1", true},
        {"entropy", [](TImagingProc& p) { p.ConvertToBWThreshold(-2); }, Pixel24RGB, "ConvertToBWThreshold -2", true},
        {"entropy of 1-bit", [](TImagingProc& p) { p.ConvertToBWThreshold(-2); }, Pixel1Bit, nullptr, false},
        {"to 24 bits", [](TImagingProc& p) { p.ConvertTo24Bit(); }, Pixel1Bit, "ConvertTo24Bit", true},
    };
    for (const Case& c : cases) {
        FakeView v;
        // Nine columns give a 1-bit row a partial second byte. The format is then set on the
        // bitmap itself, before a processor is attached, so that conversion adds no undo step.
        v.px->Assign(*Image24(9, 2, [](int x, int y) { return Rgb(20 * x, 100 + y, 7 * x); }));
        if (c.format != Pixel24RGB) v.px->SetPixelFormat(c.format);
        // Taken after the format change, because Undo must bring back the converted image.
        const auto before = Bytes(*v.px);
        TImagingProc p;
        p.SetAttachedImaging(&v);
        c.run(p);
        std::string caption;
        p.GetUndoCaption(0, caption);
        EXPECT_EQ(p.UndoCount(), c.caption ? 1 : 0) << c.name;
        if (c.caption) {
            EXPECT_EQ(caption, c.caption) << c.name;
        }
        // The notice goes with the step and not with a real change: the negative of an 8-bit image
        // still counts one.
        EXPECT_EQ(v.imageChanges, c.caption ? 1 : 0) << c.name;
        EXPECT_EQ(Bytes(*v.px) != before, c.changes) << c.name;
        if (c.caption) {
            // Undo has to follow the comparison above, as it puts the old bytes back.
            p.Undo();
            EXPECT_EQ(Bytes(*v.px), before) << c.name;
        }
        // An empty image: nothing at all.
        TImagingProc empty;
        // This processor has no view attached and works on its own empty bitmap.
        c.run(empty);
        EXPECT_EQ(empty.UndoCount(), 0) << c.name;
    }
}

// With a selection the kernel runs on the mask's box and the result lands
// under the mask; Merge stretches the other image to the box.
TEST_P(ColourOpsTest, SelectionAndMerge) {
    FakeView v;
    v.px->Assign(*Filled24(8, 6, Rgb(10, 10, 10)));
    v.selected = true;
    v.mask.Allocate(8, 6, 1);
    // The mask fills its whole box, columns 2 to 5 of rows 1 and 2, so box and mask cover the same
    // 4 by 2 pixels.
    for (int y = 1; y <= 2; ++y)
        for (int x = 2; x <= 5; ++x) v.mask.SetPixel(x, y, 1);
    TImagingProc p;
    p.SetAttachedImaging(&v);
    auto other = Image24(2, 1, [](int x, int) { return x ? Rgb(255, 255, 255) : 0; });
    // A share of 0 shows the other image alone: stretched to the box, its black pixel becomes
    // columns 2 and 3 and its white one columns 4 and 5, with nothing of the old colour 10 mixed
    // in.
    p.Merge(*other, 0);
    const auto px = Pixels(*v.px);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 2 && x <= 5 && y >= 1 && y <= 2;
            EXPECT_EQ(px[size_t(8 * y + x)], !in ? Rgb(10, 10, 10) : x < 4 ? 0 : Rgb(255, 255, 255)) << x << "," << y;
        }
}
