/*
 * Checks copy, cut, paste, paste into a selection and clear as TImagingProc carries them out. The
 * fixture joins a TImagingProc to a FakeView, which holds the image, the selection mask and the
 * background colour, and to a FakeClipboard installed through SetClipboard. A test marks a
 * selection or places a DIB in the clipboard's content, calls the operation, and then compares
 * pixels, undo count, caption and the number of image changes the view was told of.
 */
#include "core/dib/dibread.h"
#include "core/dib/dibwrite.h"
#include "core/imagingproc.h"
#include "core/dib/dibtest.h"
#include "core/fakeview.h"
#include "platform/clipboard.h"

#include <gtest/gtest.h>

namespace sx {
namespace {

using namespace dibtest;

// The clipboard as a byte buffer.
class FakeClipboard : public TClipboard {
public:
    // Only successful calls are counted, so equal open and close counts mean that each opened
    // clipboard was closed again.
    bool Open() override {
        if (!opens) return false;
        ++openCount;
        return true;
    }
    void Close() override { ++closeCount; }
    // The second member, the offset of the pixels within the block, stays empty for blocks that
    // are put here.
    void PutDib(const std::vector<uint8_t>& dib) override { content = TClipboardDib{dib, {}}; }
    std::optional<TClipboardDib> GetDib() override { return content; }
    void PutText(const std::string&) override { content.reset(); }
    void PutMetafile(bool, const std::vector<uint8_t>&) override { content.reset(); }

    bool opens = true;
    int openCount = 0, closeCount = 0;
    std::optional<TClipboardDib> content;
};

class ClipboardOps : public ::testing::Test {
protected:
    void SetUp() override {
        SetClipboard(&clipboard);
        proc.SetAttachedImaging(&view);
        proc.SetUndoLimit(5);
        // The low byte is red here, the reverse of the packed colours that have red on top.
        view.background = 0x0000FF; // red
        MakeImage(Image(), 8, 6);
    }
    void TearDown() override {
        // The view and the clipboard are members of the fixture and end with it, so neither
        // pointer may stay registered after the test.
        proc.SetAttachedImaging(nullptr);
        SetClipboard(nullptr);
    }
    TPxBitmap& Image() { return *view.px; }
    static void MakeImage(TPxBitmap& b, int w, int h) {
        b.Allocate(w, h, Pixel24RGB);
        // Each position has its own colour, at most 140 in red and 150 in green, so a shifted or
        // swapped pixel is noticed. None of them equals the red background.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.Scanline<TRGBTriple>(y)[x] = CreateRGB(uint8_t(x * 20), uint8_t(y * 30), 7);
    }
    std::string Caption() {
        std::string c;
        proc.GetUndoCaption(0, c);
        return c;
    }
    // A rectangle selection: its mask filled over the box.
    void SelectBox(int x1, int y1, int x2, int y2) {
        // The corners are inclusive, unlike the areas of the colour kernels: (2, 1) to (4, 3)
        // selects 3 x 3 pixels.
        view.mask.Allocate(Image().GetWidth(), Image().GetHeight(), 1);
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) view.mask.SetPixel(x, y, 1);
        // The mask alone does not count as a selection; without this flag a paste replaces the
        // whole image.
        view.selected = true;
    }
    void ClipboardImage(TPxBitmap& b) {
        // The content is read without a check, so a test may call this only when something has
        // been put on the clipboard.
        ReadDIBToPxBitmap(clipboard.content->Dib.data(), clipboard.content->Dib.size(), b);
    }
    static bool Same(TPxBitmap& a, TPxBitmap& b) {
        // The sizes are compared first so that the loops stay inside b. Pixels are read as RGB, so
        // the two formats may differ.
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x) {
                TRGBTriple p{}, q{};
                a.GetPixelRGB(x, y, p);
                b.GetPixelRGB(x, y, q);
                if (p != q) return false;
            }
        return true;
    }

    FakeClipboard clipboard;
    FakeView view;
    TImagingProc proc;
};

TEST_F(ClipboardOps, CopyPutsTheWholeImageAndClosesTheClipboard) {
    proc.SelCopyToClip(); // no selection: the whole image
    ASSERT_TRUE(clipboard.content);
    TPxBitmap b;
    ClipboardImage(b);
    EXPECT_TRUE(Same(b, Image()));
    EXPECT_EQ(clipboard.openCount, 1);
    EXPECT_EQ(clipboard.closeCount, 1);
    EXPECT_EQ(proc.UndoCount(), 0);
}

TEST_F(ClipboardOps, CopyOfASelectionTakesItsBoxWithBackgroundOutsideTheMask) {
    view.mask.Allocate(8, 6, 1);
    // Two pixels at opposite corners span a box of 3 x 3 that starts at (2, 1); the other seven
    // pixels in it are outside the mask.
    view.mask.SetPixel(2, 1, 1);
    view.mask.SetPixel(4, 3, 1);
    view.selected = true;
    proc.SelCopyToClip();
    TPxBitmap b;
    ClipboardImage(b);
    ASSERT_EQ(b.GetWidth(), 3);
    ASSERT_EQ(b.GetHeight(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            TRGBTriple want = CreateRGB(255, 0, 0), got{};
            // Box coordinates are moved by its corner (2, 1) to reach the mask and the image.
            if (view.mask.GetPixel(x + 2, y + 1)) Image().GetPixelRGB(x + 2, y + 1, want);
            b.GetPixelRGB(x, y, got);
            EXPECT_EQ(got, want) << x << "," << y;
        }
}

TEST_F(ClipboardOps, CutOfARectangleFillsExactlyItsBox) {
    TPxBitmap before;
    before.Assign(Image());
    SelectBox(2, 1, 4, 3);
    proc.SelCutToClip();
    EXPECT_EQ(Caption(), "SelCutToClip");
    EXPECT_EQ(proc.UndoCount(), 1);
    EXPECT_EQ(view.imageChanges, 1);
    TPxBitmap cut;
    ClipboardImage(cut);
    ASSERT_EQ(cut.GetWidth(), 3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 2 && x <= 4 && y >= 1 && y <= 3;
            TRGBTriple want{}, got{};
            before.GetPixelRGB(x, y, want);
            if (in) {
                // Inside the box each pixel is checked twice: the clipboard has to hold the old
                // colour, the image the background.
                TRGBTriple onClip{};
                cut.GetPixelRGB(x - 2, y - 1, onClip);
                EXPECT_EQ(onClip, want);
                want = CreateRGB(255, 0, 0);
            }
            Image().GetPixelRGB(x, y, got);
            EXPECT_EQ(got, want) << x << "," << y;
        }
    proc.Undo();
    EXPECT_TRUE(Same(Image(), before));
}

TEST_F(ClipboardOps, CutNeedsASelectionAndAClipboard) {
    TPxBitmap before;
    before.Assign(Image());
    proc.SelCutToClip(); // no selection
    EXPECT_FALSE(clipboard.content);
    // Without a selection the cut ends before it even tries the clipboard.
    EXPECT_EQ(clipboard.openCount, 0);
    SelectBox(0, 0, 2, 2);
    clipboard.opens = false;
    proc.SelCutToClip(); // the copy fails: nothing is cut
    SetClipboard(nullptr);
    proc.SelCutToClip(); // no clipboard at all
    EXPECT_TRUE(Same(Image(), before));
    EXPECT_EQ(proc.UndoCount(), 0);
    EXPECT_EQ(view.imageChanges, 0);
}

TEST_F(ClipboardOps, PasteReplacesTheImageWithOneUndoStep) {
    TPxBitmap before, pasted;
    before.Assign(Image());
    MakeImage(pasted, 3, 5);
    // Four zeros as the area take the whole bitmap, as the comparison with pasted below confirms.
    clipboard.content = TClipboardDib{CreateClipboardDIB(pasted, 0, 0, 0, 0), {}};
    proc.PasteFromClipboard();
    EXPECT_TRUE(Same(Image(), pasted));
    EXPECT_EQ(proc.UndoCount(), 1);
    EXPECT_EQ(Caption(), "PastFromClipboard");
    EXPECT_EQ(view.imageChanges, 1);
    EXPECT_EQ(clipboard.closeCount, 1);
    proc.Undo();
    EXPECT_TRUE(Same(Image(), before));
}

TEST_F(ClipboardOps, PasteTakesPixelsFromTheBlocksOwnOffset) {
    // A file-style block: two bytes of gap between the header and the rows.
    TPxBitmap pasted;
    MakeImage(pasted, 2, 2);
    Bytes dib = CreateClipboardDIB(pasted, 0, 0, 0, 0);
    // The header is 40 bytes long, so the rows now start at 42. Without the offset given below,
    // the two filler bytes would be read as the first pixel's blue and green.
    dib.insert(dib.begin() + 40, {0xEE, 0xEE});
    clipboard.content = TClipboardDib{dib, size_t(42)};
    proc.PasteFromClipboard();
    EXPECT_TRUE(Same(Image(), pasted));
}

// A refused or missing picture leaves the image and both undo lists alone.
TEST_F(ClipboardOps, RefusedOrMissingPicturesChangeNothing) {
    TPxBitmap before;
    before.Assign(Image());
    // A waiting redo entry makes it visible if a refused paste empties that list.
    proc.PushRedoCaptioned("kept", UndoBitmap);
    DibLayout rle;
    rle.bits = 8;
    // Compression 1 with 8 bits is run-length encoding, BI_RLE8 in Windows.
    rle.compression = 1;
    TPxBitmap small;
    MakeImage(small, 2, 2);
    // The block is 40 bytes of header and two rows of 8, each padded from 6. Cut to 50 bytes it
    // ends inside the second row, and an offset of 500 lies far past its end.
    const Bytes good = CreateClipboardDIB(small, 0, 0, 0, 0);
    struct Case { const char* name; std::optional<TClipboardDib> content; bool opens; bool throws; };
    const Case cases[] = {
        {"empty clipboard", std::nullopt, true, false},
        {"clipboard cannot be opened", TClipboardDib{good, {}}, false, false},
        {"run-length DIB", TClipboardDib{MakeDib(rle), {}}, true, true},
        {"truncated DIB", TClipboardDib{Bytes(good.begin(), good.begin() + 50), {}}, true, true},
        {"offset past the block", TClipboardDib{good, size_t(500)}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard.content = c.content;
        clipboard.opens = c.opens;
        for (bool toSelection : {false, true}) {
            // The flag has to be reset for the plain paste because the case before left a
            // selection behind.
            view.selected = toSelection;
            if (toSelection) SelectBox(1, 1, 3, 3);
            auto paste = [&] { toSelection ? proc.SelPasteFromClipStretch() : proc.PasteFromClipboard(); };
            if (c.throws) EXPECT_THROW(paste(), EDibError);
            else paste();
            EXPECT_TRUE(Same(Image(), before));
            EXPECT_EQ(proc.UndoCount(), 0);
            EXPECT_EQ(proc.RedoCount(), 1);
            EXPECT_EQ(view.imageChanges, 0);
            // The counts are compared with each other, not with a fixed number: a failed open adds
            // to neither, and a paste that throws still has to close the clipboard.
            EXPECT_EQ(clipboard.openCount, clipboard.closeCount);
        }
    }
}

TEST_F(ClipboardOps, PasteToSelectionStretchesOverTheWholeBox) {
    TPxBitmap before;
    before.Assign(Image());
    // Two columns, white and black, stretched over a 4 x 3 box.
    TPxBitmap pasted;
    pasted.Allocate(2, 1, Pixel24RGB);
    pasted.Scanline<TRGBTriple>(0)[0] = CreateRGB(255, 255, 255);
    pasted.Scanline<TRGBTriple>(0)[1] = CreateRGB(0, 0, 0);
    clipboard.content = TClipboardDib{CreateClipboardDIB(pasted, 0, 0, 0, 0), {}};
    // A mask of two pixels: its box (1, 2)-(4, 4) is replaced whole.
    view.mask.Allocate(8, 6, 1);
    view.mask.SetPixel(1, 2, 1);
    view.mask.SetPixel(4, 4, 1);
    view.selected = true;
    proc.SelPasteFromClipStretch();
    EXPECT_EQ(Caption(), "SelPasteFromClipStretch");
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            TRGBTriple want{}, got{};
            before.GetPixelRGB(x, y, want);
            // Two source columns over four make each twice as wide: x = 1 and 2 are white, 3 and 4
            // black.
            if (x >= 1 && x <= 4 && y >= 2 && y <= 4) want = x < 3 ? CreateRGB(255, 255, 255) : CreateRGB(0, 0, 0);
            Image().GetPixelRGB(x, y, got);
            EXPECT_EQ(got, want) << x << "," << y;
        }
    // Without a selection it is a plain paste.
    view.selected = false;
    proc.SelPasteFromClipStretch();
    EXPECT_EQ(Caption(), "PastFromClipboard");
    EXPECT_TRUE(Same(Image(), pasted));
}

TEST_F(ClipboardOps, PasteToSelectionKeepsTheImagesFormat) {
    // The image is 1-bit and the pasted picture 24-bit, so the pasted pixels have to be converted
    // to the image and not the image to them.
    Image().SetPixelFormat(Pixel1Bit);
    TPxBitmap pasted;
    pasted.Allocate(1, 1, Pixel24RGB);
    pasted.Scanline<TRGBTriple>(0)[0] = CreateRGB(255, 255, 255);
    clipboard.content = TClipboardDib{CreateClipboardDIB(pasted, 0, 0, 0, 0), {}};
    SelectBox(0, 0, 1, 1);
    proc.SelPasteFromClipStretch();
    ASSERT_EQ(Image().GetPixelFormat(), Pixel1Bit);
    for (int k = 0; k < 4; ++k) {
        TRGBTriple got{};
        // k runs over the four pixels of the selected 2 x 2 box, row by row; the single white
        // pixel must have filled them all.
        Image().GetPixelRGB(k % 2, k / 2, got);
        EXPECT_EQ(got, CreateRGB(255, 255, 255));
    }
}

TEST_F(ClipboardOps, ClearFillsWithTheBackground) {
    proc.Clear();
    EXPECT_EQ(Caption(), "Clear");
    EXPECT_EQ(view.imageChanges, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Image().Scanline<TRGBTriple>(y)[x], CreateRGB(255, 0, 0));
    proc.SetAttachedImaging(nullptr);
    proc.Clear(); // an empty image: nothing, no undo step
    // The one step left is that of the first Clear.
    EXPECT_EQ(proc.UndoCount(), 1);
}

} // namespace
} // namespace sx
