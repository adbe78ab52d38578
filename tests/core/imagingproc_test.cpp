/*
 * Checks the image processor through its public calls: undo and redo lists, selection area, the
 * frame around an operation, attachment to views, bitmaps and image controls, and the replaceable
 * image file factory. A tiny brightening operation and a fake view stand in for real ones, so
 * pixel values, list counts and listener registrations can be compared exactly. Most cases paint a
 * uniform image, push or run something, then read single bytes back. Restoring a step does not
 * remove it, so the sequences here pair each command with an explicit clear. The factory is shared
 * by the whole program and has to be reset after use.
 */
#include "core/imagingproc.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/tbitmap.h"
#include "fakeview.h"
#include "platformcheck.h"
#include "platform/exceptions.h"

namespace sx::imagingproc_test {
namespace {

// Makes a 24-bit image whose every byte holds value.
void MakeImage(TPxBitmap& b, int w, int h, uint8_t value) {
    // Allocate comes first because it sets the size and the three bytes per pixel that the loop
    // below relies on; row padding stays unwritten.
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y) {
        auto* r = b.Scanline<uint8_t>(y);
        for (int i = 0; i < w * 3; ++i) r[i] = value;
    }
}

// Reads only the first byte of a 24-bit pixel, which is enough because these images hold the same
// value in all three.
uint8_t At(TPxBitmap& b, int x, int y) { return b.Scanline<uint8_t>(y)[x * 3]; }

// An operation as the Parts build them: the frame plus a kernel.
class TestProc : public TImagingProc {
public:
    // Adds delta to every byte of the area.
    bool Brighten(int delta) {
        // The name becomes the caption of the automatic undo step, and the format list decides
        // which images are accepted: an 8-bit gray one makes this return false.
        return RunOperation("Brighten", {Pixel24RGB},
                            [delta](TPxBitmap& b, int x1, int y1, int x2, int y2, const TPxProgressEvent& ev, void* s) {
                                // Right and bottom edges are exclusive. Clipping precedes the
                                // progress object, so its percentages are based on the rows really
                                // visited.
                                x2 = std::min(x2, b.GetWidth());
                                y2 = std::min(y2, b.GetHeight());
                                TPxRowProgress progress(ev, s, y1, y2);
                                for (int y = y1; y < y2; ++y) {
                                    auto* r = b.Scanline<uint8_t>(y);
                                    // The sum is an int and the cast keeps its low eight bits, so
                                    // it wraps instead of saturating: 250 plus 10 gives 4.
                                    for (int i = x1 * 3; i < x2 * 3; ++i) r[i] = static_cast<uint8_t>(r[i] + delta);
                                    progress.Row(y);
                                }
                            });
    }
};

TEST(ImagingProcUndo, LimitKeepsTheNewest) {
    struct Case { int limit; int pushes; int count; std::string newest, oldest; };
    const Case cases[] = {
        {1, 2, 1, "step 2", "step 2"},
        {5, 6, 5, "step 6", "step 2"},
        {0, 3, 1, "step 3", "step 3"},   // below 1 counts as 1
        {-4, 2, 1, "step 2", "step 2"},
    };
    for (const Case& c : cases) {
        TImagingProc p;
        MakeImage(*p.GetPxBitmap(), 3, 2, 0);
        p.SetUndoLimit(c.limit);
        // With limit 5 and six pushes, "step 1" is dropped, leaving "step 6" at index 0 and "step
        // 2" at index 4.
        for (int i = 1; i <= c.pushes; ++i) p.PushUndoCaptioned("step " + std::to_string(i), UndoBitmap);
        EXPECT_EQ(p.UndoCount(), c.count) << c.limit;
        std::string newest, oldest;
        p.GetUndoCaption(0, newest);
        // Index 0 is the newest step, so the oldest sits at count minus one.
        p.GetUndoCaption(p.UndoCount() - 1, oldest);
        EXPECT_EQ(newest, c.newest) << c.limit;
        EXPECT_EQ(oldest, c.oldest) << c.limit;
    }
}

TEST(ImagingProcUndo, UndoAtRestoresWithoutRemoving) {
    TImagingProc p;
    p.SetUndoLimit(5);
    TPxBitmap& img = *p.GetPxBitmap();
    MakeImage(img, 3, 2, 10);
    p.PushUndo(UndoBitmap);
    MakeImage(img, 5, 4, 20);
    // From here index 0 is the 5x4 image of 20 and index 1 the 3x2 image of 10; the 2x2 image of
    // 30 is in neither step.
    p.PushUndo(UndoBitmap);
    MakeImage(img, 2, 2, 30);

    struct Step { int index; int width; uint8_t value; };
    // The two out-of-range entries expect the result of the valid step before them, since an
    // ignored index must leave the image as it was.
    const Step steps[] = {{1, 3, 10}, {0, 5, 20}, {1, 3, 10}, {2, 3, 10} /* past the end: nothing */,
                          {-1, 3, 10} /* negative: nothing */};
    for (const Step& s : steps) {
        p.UndoAt(s.index);
        EXPECT_EQ(p.UndoCount(), 2);
        EXPECT_EQ(img.GetWidth(), s.width) << s.index;
        EXPECT_EQ(At(img, 0, 0), s.value) << s.index;
    }
    p.Undo();
    EXPECT_EQ(At(img, 0, 0), 20);
    // ClearUndo drops just the newest step. The Undo above left both in place, so the count goes
    // from 2 to 1 and the next Undo reaches the image of 10.
    p.ClearUndo();
    EXPECT_EQ(p.UndoCount(), 1);
    p.Undo();
    EXPECT_EQ(At(img, 0, 0), 10);
    p.ClearAllUndo();
    EXPECT_FALSE(p.CanUndo());
    p.Undo(); // empty: nothing
    EXPECT_EQ(At(img, 0, 0), 10);
}

TEST(ImagingProcUndo, TheApplicationsUndoAndRedoCommands) {
    TImagingProc p;
    p.SetUndoLimit(5);
    TPxBitmap& img = *p.GetPxBitmap();
    MakeImage(img, 2, 2, 1);
    p.PushUndoCaptioned("Negative", UndoBitmap);
    MakeImage(img, 2, 2, 2); // the operation
    // Undo command: current image to redo, restore, drop the undo entry.
    std::string caption;
    p.GetUndoCaption(0, caption);
    // Has to run before Undo overwrites the current image, or there would be nothing to redo. The
    // caption is likewise read before ClearUndo discards its entry.
    p.PushRedoCaptioned(caption, UndoBitmap);
    p.Undo();
    p.ClearUndo();
    EXPECT_EQ(At(img, 0, 0), 1);
    EXPECT_EQ(p.UndoCount(), 0);
    ASSERT_EQ(p.RedoCount(), 1);
    std::string redoCaption;
    p.GetRedoCaption(0, redoCaption);
    EXPECT_EQ(redoCaption, "Negative");
    // Redo command: the mirror.
    p.PushUndoCaptioned(redoCaption, UndoBitmap);
    p.Redo();
    p.ClearRedo();
    EXPECT_EQ(At(img, 0, 0), 2);
    EXPECT_EQ(p.RedoCount(), 0);
    EXPECT_EQ(p.UndoCount(), 1);
}

// Undo and Redo restore the picture whole, transparency included, on an
// image that wraps a platform bitmap (as a view's image does) just as on
// plain storage; the changes add an alpha channel, resize, or both.
TEST(ImagingProcUndo, RestoresTransparencyWholeOnEveryStorage) {
    struct Change {
        const char* name;
        bool resize, alpha;
    };
    const Change changes[] = {{"resize and alpha", true, true}, {"alpha", false, true}, {"resize", true, false}};
    for (bool wrapped : {true, false})
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(wrapped ? "wrapped, " : "plain, ") + c.name);
            FakeView v;
            std::unique_ptr<TBitmap> platform = NewMemoryTBitmap();
            platform->SetPixelFormat(pf24bit);
            if (wrapped) v.px->WrapTBitmap(platform.get(), true);
            // Declared after the view so that it is destroyed first and can unregister from a view
            // that still exists.
            TImagingProc p;
            p.SetUndoLimit(5);
            p.SetAttachedImaging(&v);
            TPxBitmap& img = *p.GetPxBitmap();
            MakeImage(img, 17, 13, 40);
            p.PushUndo(UndoBitmap);
            if (c.resize) img.ResizeCanvas(30, 20, 0, 0, 0, 0);
            // Asking for the alpha channel adds one to an image without it, so the checks below
            // use HasAlphaChannel, which leaves the image alone.
            if (c.alpha) img.GetAlphaChannel()->Fill(0);
            ExpectFollowsPlatform(img, "changed");
            // The application's Undo command.
            p.PushRedoCaptioned("change", UndoBitmap);
            p.Undo();
            p.ClearUndo();
            ExpectFollowsPlatform(img, "undone");
            EXPECT_EQ(img.GetWidth(), 17);
            EXPECT_EQ(img.GetHeight(), 13);
            EXPECT_FALSE(img.HasAlphaChannel());
            // The last pixel of the 17x13 image, which a restore with a wrong size or row length
            // would miss.
            EXPECT_EQ(At(img, 16, 12), 40);
            // Redo brings the change back, channel and all.
            p.PushUndoCaptioned("change", UndoBitmap);
            p.Redo();
            p.ClearRedo();
            ExpectFollowsPlatform(img, "redone");
            EXPECT_EQ(img.GetWidth(), c.resize ? 30 : 17);
            // Stops here on a mismatch, because GetAlphaChannel below could otherwise create the
            // very channel being looked for.
            ASSERT_EQ(img.HasAlphaChannel(), c.alpha);
            if (c.alpha) {
                EXPECT_EQ(img.GetAlphaChannel()->Scanline(img.GetHeight() - 1)[0], 0);
            }
        }
}

TEST(ImagingProcUndo, CaptionRangeChecks) {
    TImagingProc p;
    p.SetUndoLimit(3);
    MakeImage(*p.GetPxBitmap(), 2, 2, 0);
    p.PushUndoCaptioned("a", UndoBitmap);
    p.PushUndoCaptioned("b", UndoBitmap);
    // Two steps make 0 and 1 the valid indexes, so 2 is the first one past the end. The reads
    // further down show that neither caption became "x".
    for (int index : {-1, 2, 100}) p.SetUndoCaption(index, "x");
    // A marker value: a getter given a bad index must leave the caller's string untouched.
    std::string t = "keep";
    p.GetUndoCaption(2, t);
    EXPECT_EQ(t, "keep");
    p.GetUndoCaption(-1, t);
    EXPECT_EQ(t, "keep");
    p.GetRedoCaption(0, t);
    EXPECT_EQ(t, "keep");
    p.SetUndoCaption(1, "older");
    p.GetUndoCaption(1, t);
    EXPECT_EQ(t, "older");
    p.GetUndoCaption(0, t);
    EXPECT_EQ(t, "b");
}

TEST(ImagingProcUndo, CaptionedPushThatPushesNothingRelabelsNothing) {
    // UndoSelection without a single-image view pushes nothing.
    TImagingProc p;
    MakeImage(*p.GetPxBitmap(), 2, 2, 0);
    p.PushUndoCaptioned("Selection", UndoSelection); // empty list: no error
    p.PushRedoCaptioned("Selection", UndoSelection);
    EXPECT_EQ(p.UndoCount(), 0);
    EXPECT_EQ(p.RedoCount(), 0);
    p.PushUndoCaptioned("Bitmap", UndoBitmap);
    // Nothing is pushed here, so the caption must not land on the newest existing step, which
    // would turn "Bitmap" into "Selection".
    p.PushUndoCaptioned("Selection", UndoSelection);
    p.PushUndoCaptioned("Other", static_cast<TPxUndoKind>(7));
    std::string t;
    p.GetUndoCaption(0, t);
    EXPECT_EQ(t, "Bitmap");
    EXPECT_EQ(p.UndoCount(), 1);

    // This view has an image but is not a single-image view, so a selection step is still refused.
    FakeView plain(false);
    MakeImage(*plain.px, 2, 2, 0);
    p.SetAttachedImaging(&plain);
    p.PushUndoCaptioned("Selection", UndoSelection);
    EXPECT_EQ(p.UndoCount(), 1);
    // The view is declared after the processor and dies first, so the attachment is ended while
    // both exist.
    p.SetAttachedImaging(nullptr);
}

TEST(ImagingProcUndo, EmptyImagePushesNothing) {
    TImagingProc p;
    p.PushUndo(UndoBitmap);
    p.PushUndoCaptioned("x", UndoBitmap);
    EXPECT_EQ(p.UndoCount(), 0);
}

TEST(ImagingProcUndo, SelectionStepsGoThroughTheView) {
    FakeView v;
    MakeImage(*v.px, 4, 4, 0);
    v.selected = true;
    v.mask.Allocate(4, 4, 1);
    // The single set pixel makes the mask's box start at x = 2, the value expected when the mask
    // is handed back to the view.
    v.mask.SetPixel(2, 1, 1);
    TImagingProc p;
    p.SetAttachedImaging(&v);
    p.PushUndoCaptioned("Select", UndoSelection);
    ASSERT_EQ(p.UndoCount(), 1);
    // Dropping the selection by hand makes the check after Undo meaningful: only a restore through
    // the view can set it again.
    v.selected = false;
    p.Undo();
    EXPECT_TRUE(v.selected);
    EXPECT_EQ(v.loadedX1, 2);
    EXPECT_EQ(p.UndoCount(), 1);
}

TEST(ImagingProcSelection, AreaOfViewAndSelection) {
    struct Case {
        const char* name;
        bool view, imaging, selected, maskSet;
        int x1, y1, x2, y2;
        bool result, hasMask;
    };
    const Case cases[] = {
        {"no view", false, false, false, false, 0, 0, 50, 60, false, false},
        {"not a single-image view", true, false, true, true, 0, 0, 50, 60, false, false},
        {"view without selection", true, true, false, true, 0, 0, 50, 60, false, true},
        {"selection with an empty mask", true, true, true, false, 0, 0, 50, 60, true, true},
        {"selection box", true, true, true, true, 10, 20, 30, 40, true, true},
    };
    for (const Case& c : cases) {
        FakeView v(c.imaging);
        MakeImage(*v.px, 50, 60, 0);
        v.selected = c.selected;
        v.mask.Allocate(50, 60, 1);
        if (c.maskSet) {
            v.mask.SetPixel(10, 20, 1);
            // With (10,20) these two pixels span the box; its exclusive corner is one past the
            // last pixel, hence 30 and 40.
            v.mask.SetPixel(29, 39, 1);
        }
        // Set for every case, so a count of 0 without a selection shows that the polygon was left
        // out, not that the view had none.
        v.polygon = {{10, 20}, {30, 20}, {30, 40}};
        TImagingProc p;
        if (c.view) p.SetAttachedImaging(&v);
        else MakeImage(*p.GetPxBitmap(), 50, 60, 0);
        TPxSelectionArea a = p.GetSelectionArea();
        EXPECT_EQ(a.Selected, c.result) << c.name;
        EXPECT_EQ(a.X1, c.x1) << c.name;
        EXPECT_EQ(a.Y1, c.y1) << c.name;
        EXPECT_EQ(a.X2Exclusive, c.x2) << c.name;
        EXPECT_EQ(a.Y2Exclusive, c.y2) << c.name;
        EXPECT_EQ(a.Mask != nullptr, c.hasMask) << c.name;
        EXPECT_EQ(a.PolygonCount, c.result ? 3 : 0) << c.name;
    }
}

TEST(ImagingProcFrame, KernelProgressSequence) {
    std::vector<int> seen;
    TPxProgressEvent ev = [&seen](void*, int per) { seen.push_back(per); };
    // The factor is 100 / (rows - 0.5), here about 10.526, times the number of rows done, cut to
    // an integer: row 0 gives 10, row 1 gives 21, row 9 gives 105. Listeners must therefore cope
    // with values above 100.
    TPxRowProgress ten(ev, nullptr, 0, 10);
    for (int r = 0; r < 10; ++r) ten.Row(r);
    EXPECT_EQ(seen, (std::vector<int>{10, 21, 31, 42, 52, 63, 73, 84, 94, 105}));
    seen.clear();
    // A single row has the factor 100 / 0.5, so its only report is 200. Rows count from the start
    // of the range, not from 0.
    TPxRowProgress one(ev, nullptr, 5, 6);
    one.Row(5);
    EXPECT_EQ(seen, std::vector<int>{200});
    TPxRowProgress silent(TPxProgressEvent{}, nullptr, 0, 10);
    silent.Row(0); // nobody listens: nothing happens

    // Through a progress record: its sender, and the factor in its first field.
    seen.clear();
    int recSender = 0;
    void* reported = nullptr;
    TPxProgressRec rec;
    rec.OnProgress = [&](void* s, int per) {
        reported = s;
        seen.push_back(per);
    };
    rec.Sender = &recSender;
    TPxRowProgress viaRec(rec, 0, 10);
    EXPECT_DOUBLE_EQ(rec.Per1, 100 / 9.5);
    // The value depends on the row number alone, so calling row 9 without the earlier rows still
    // gives 105.
    viaRec.Row(9);
    EXPECT_EQ(seen, std::vector<int>{105});
    EXPECT_EQ(reported, &recSender);

    // The same sequence through an operation, with the processor as sender.
    TestProc p;
    MakeImage(*p.GetPxBitmap(), 4, 10, 0);
    seen.clear();
    void* sender = nullptr;
    p.OnProgress = [&](void* s, int per) {
        sender = s;
        seen.push_back(per);
    };
    EXPECT_TRUE(p.Brighten(1));
    EXPECT_EQ(seen.back(), 105);
    // One report per row and none added by the frame around the kernel.
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(sender, static_cast<void*>(&p));
}

TEST(ImagingProcFrame, WrongFormatOrEmptyImageDoesNothing) {
    TestProc p;
    EXPECT_FALSE(p.Brighten(1));
    // The image now has pixels, but its format is not in the operation's list. Neither refusal may
    // leave an undo step behind.
    p.GetPxBitmap()->Allocate(4, 4, Pixel8Gray);
    EXPECT_FALSE(p.Brighten(1));
    EXPECT_EQ(p.UndoCount(), 0);
}

TEST(ImagingProcFrame, MaskedOperationChangesOnlyMaskedPixelsWithOneUndoStep) {
    FakeView v;
    MakeImage(*v.px, 8, 6, 100);
    v.selected = true;
    v.mask.Allocate(8, 6, 1);
    const TPxPoint tri[] = {{2, 1}, {7, 1}, {2, 5}};
    v.mask.FillPolygon(1, tri, 3);
    TestProc p;
    p.SetUndoLimit(5);
    p.SetAttachedImaging(&v);
    ASSERT_TRUE(p.Brighten(7));
    EXPECT_EQ(p.UndoCount(), 1);
    std::string caption;
    p.GetUndoCaption(0, caption);
    EXPECT_EQ(caption, "Brighten");
    int changed = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // The kernel brightens a whole area, yet pixels outside the mask must end up at their
            // old 100, while masked ones become 107.
            const uint8_t want = v.mask.GetPixel(x, y) ? 107 : 100;
            EXPECT_EQ(At(*v.px, x, y), want) << x << "," << y;
            changed += want == 107;
        }
    EXPECT_GT(changed, 5);
    // The view is told once per operation, not once per row or pixel.
    EXPECT_EQ(v.updates, 1);
    EXPECT_EQ(v.imageChanges, 1);
    p.Undo();
    EXPECT_EQ(At(*v.px, 2, 1), 100);

    // Without AutoUndo no step is saved; a selection with an empty mask works on the whole image.
    p.SetAutoUndo(false);
    // The view still reports a selection, but its mask is empty. Undo has reset the image to 100,
    // so 101 in both opposite corners proves that all of it was processed.
    v.mask.Clear();
    ASSERT_TRUE(p.Brighten(1));
    // Still the step from the first operation: Undo kept it and the second run added none.
    EXPECT_EQ(p.UndoCount(), 1);
    EXPECT_EQ(At(*v.px, 0, 0), 101);
    EXPECT_EQ(At(*v.px, 7, 5), 101);
}

TEST(ImagingProcAttach, ViewDestroyNoticeClearsTheAttachment) {
    TestProc p;
    {
        // The inner scope destroys the view while it is attached, which is the situation under
        // check.
        FakeView v;
        MakeImage(*v.px, 4, 4, 9);
        p.SetAttachedImaging(&v);
        EXPECT_EQ(p.GetAttachedImaging(), &v);
        EXPECT_EQ(p.GetPxBitmap(), v.px.get());
        EXPECT_EQ(v.listeners.size(), 1u);
        EXPECT_EQ(p.GetBackground(), clWhite);
        p.SetBackground(clRed);
        EXPECT_EQ(v.background, clRed);
    }
    EXPECT_EQ(p.GetAttachedImaging(), nullptr);
    ASSERT_NE(p.GetPxBitmap(), nullptr);
    EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 0); // never the view's freed bitmap
    EXPECT_FALSE(p.Brighten(1));
    // With no view to pass the color on to, the processor keeps it itself.
    p.SetBackground(clBlue);
    EXPECT_EQ(p.GetBackground(), clBlue);
}

TEST(ImagingProcAttach, DetachingAndDestroyingUnregister) {
    FakeView v;
    MakeImage(*v.px, 4, 4, 9);
    {
        TImagingProc p;
        p.SetAttachedImaging(&v);
        p.SetAttachedImaging(nullptr);
        EXPECT_TRUE(v.listeners.empty());
        EXPECT_EQ(v.px->GetWidth(), 4); // the view keeps its image
        EXPECT_NE(p.GetPxBitmap(), v.px.get());
        // Attached again on purpose, so that the end of this scope checks the destructor and not
        // the explicit detach above.
        p.SetAttachedImaging(&v);
        EXPECT_EQ(v.listeners.size(), 1u);
    }
    EXPECT_TRUE(v.listeners.empty());
}

TEST(ImagingProcAttach, ViewWithOnlyAPlatformBitmapIsWrapped) {
    FakeView v(true, true);
    TestProc p;
    p.SetAttachedImaging(&v);
    // The view offers no image of its own type, so the processor creates and owns a wrapper around
    // the platform bitmap.
    EXPECT_TRUE(p.OwnsBitmap());
    EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 4);
    EXPECT_EQ(p.GetPxBitmap()->GetPixelFormat(), Pixel24RGB);
    // The view's picture changes size behind the processor's back.
    v.tbitmap->SetSize(6, 2);
    ASSERT_TRUE(p.Brighten(3));
    EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 6);
    // Byte 15 starts the last pixel of the new 6x2 picture, so the operation covered the new size
    // and wrote through to the platform bitmap.
    EXPECT_EQ(v.tbitmap->ScanLine(1)[3 * 5], 3);

    // A change notice makes the processor fetch the view's bitmaps again.
    v.px = std::make_unique<TPxBitmap>();
    MakeImage(*v.px, 2, 2, 50);
    // Calls the registered listeners by hand. They must not unregister while this loop walks the
    // container.
    for (auto& [h, f] : v.listeners) f(&v, false);
    EXPECT_EQ(p.GetPxBitmap(), v.px.get());
    ASSERT_TRUE(p.Brighten(1));
    EXPECT_EQ(At(*v.px, 1, 1), 51);
}

TEST(ImagingProcAttach, PlatformBitmapAndImageControl) {
    auto bmp = NewMemoryTBitmap();
    bmp->SetPixelFormat(pf24bit);
    bmp->SetSize(3, 3);
    TestProc p;
    p.AttachTBitmap(bmp.get());
    ASSERT_TRUE(p.Brighten(4));
    EXPECT_EQ(bmp->ScanLine(2)[8], 4);
    p.PushUndo(UndoBitmap);
    // Written past the processor, straight into the platform bitmap; Undo has to bring back 4 in
    // that same memory.
    bmp->ScanLine(0)[0] = 77;
    p.Undo();
    EXPECT_EQ(bmp->ScanLine(0)[0], 4);

    struct Control : IPxImageControl {
        std::unique_ptr<TBitmap> b = NewMemoryTBitmap();
        TBitmap* GetPictureBitmap() override { return b.get(); }
    } control;
    control.b->SetPixelFormat(pf24bit);
    control.b->SetSize(2, 2);
    p.SetAttachedTImage(&control);
    EXPECT_EQ(p.GetAttachedTImage(), &control);
    ASSERT_TRUE(p.Brighten(2));
    EXPECT_EQ(control.b->ScanLine(1)[5], 2);
    p.AttachTBitmap(nullptr); // ignored while an image control is attached
    EXPECT_EQ(p.GetAttachedTImage(), &control);
    // Tells the processor that the control is going away. The control is declared after it and
    // dies first, so the pointer must be dropped by then; with it goes the image, and operations
    // return false.
    p.Notification(&control);
    EXPECT_EQ(p.GetAttachedTImage(), nullptr);
    EXPECT_FALSE(p.Brighten(1));
}

TEST(ImageIOFactory, FallbackRaisesAndInstalledFactoryIsUsed) {
    // With no factory installed the result is still a valid object, whose load and save raise an
    // error, so callers need no null check.
    auto none = NewImageIO();
    ASSERT_NE(none, nullptr);
    EXPECT_THROW(none->LoadFromFile("x.bmp"), EInOutError);
    EXPECT_THROW(none->SaveToFile("x.bmp"), EInOutError);

    struct Recorder : IPxImageIO {
        // Points to a string outside the object, because the recorder is destroyed at the end of
        // the statement that creates it.
        std::string* saved;
        explicit Recorder(std::string* s) : saved(s) {}
        void SetAttachedImaging(IPxView*) override {}
        void AttachPxBitmap(TPxBitmap*) override {}
        void LoadFromFile(const std::string&) override {}
        void SaveToFile(const std::string& f) override { *saved = f; }
    };
    std::string saved;
    SetImageIOFactory([&saved] { return std::make_unique<Recorder>(&saved); });
    NewImageIO()->SaveToFile("out.ppm");
    // The factory holds a reference to the local string and outlives this function unless removed;
    // null brings the raising fallback back.
    SetImageIOFactory(nullptr);
    EXPECT_EQ(saved, "out.ppm");
    EXPECT_THROW(NewImageIO()->SaveToFile("x.bmp"), EInOutError);
}

} // namespace
} // namespace sx::imagingproc_test
