// The processor's entry into the preview dialog, against a scripted dialog:
// what the dialog is given, and what comes back on OK and on Cancel.
#include "core/imagingproc.h"

#include "../fakeview.h"
#include "effectstest.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace effectstest;

namespace {

// Belongs to the test and not to the dialog, so what was handed over can still be read once the
// dialog object is gone.
struct Script {
    bool accept = true;
    // Makes the result from the source picture (default: its negative).
    std::function<void(TPxBitmap& source, TPxBitmap& result)> make;
    // What the processor handed over.
    int created = 0;
    bool locked = false;
    TMsgLanguage language = msSystem;
    TPxFont font;
    void* sender = nullptr;
    bool hasProgress = false;
    TColor background = 0;
    std::string directory;
    int sourceW = 0, sourceH = 0;
    TPxPreviewsPageSet pages = 0;
    bool previewFiredBeforeRun = false;
};

// Shows no window: the setters note their arguments in the script, and RunModal makes the result
// and answers at once.
class FakePreviewsDialog : public IPxPreviewsDialog {
public:
    explicit FakePreviewsDialog(Script& s) : s_(s) {}
    void SetLockPreview(bool locked) override { s_.locked = locked; }
    void SetLanguage(TMsgLanguage language) override { s_.language = language; }
    void SetPreviewFont(const TPxFont& font) override { s_.font = font; }
    void SetProgress(TPxProgressEvent onProgress, void* sender) override {
        s_.hasProgress = bool(onProgress);
        s_.sender = sender;
    }
    void SetBackground(TColor colour) override { s_.background = colour; }
    void SetFilterDirectory(const std::string& directory) override { s_.directory = directory; }
    // Keeps its own copy, so RunModal can work on the pixels without touching the picture the
    // processor passed in.
    void SetSourcePicture(TPxBitmap& picture) override {
        source_.Assign(picture);
        s_.sourceW = picture.GetWidth();
        s_.sourceH = picture.GetHeight();
    }
    void SetPageSet(TPxPreviewsPageSet pages) override { s_.pages = pages; }
    // The result is made whatever the answer will be, so on Cancel a finished, different picture
    // is lying ready and the processor has to leave it alone.
    bool RunModal() override {
        if (s_.make) {
            s_.make(source_, result_);
        } else {
            result_.Assign(source_);
            // Covers the three bytes of each pixel and stops before any row padding. It assumes a
            // 24-bit source.
            for (int y = 0; y < result_.GetHeight(); ++y)
                for (int x = 0; x < 3 * result_.GetWidth(); ++x) result_.Scanline(y)[x] ^= 0xFF;
        }
        return s_.accept;
    }
    TPxBitmap& ResultPicture() override { return result_; }


private:
    Script& s_;
    TPxBitmap source_, result_;
};

class PreviewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory counts its calls, so a test can tell a dialog that was never asked for from
        // one that was cancelled. Each dialog it makes shares the fixture's script.
        SetPreviewsDialogFactory([this](TImagingProc&) {
            ++script.created;
            return std::make_unique<FakePreviewsDialog>(script);
        });
        // With x below 10 each pixel gets a level of its own, from 0 to 149, so a shifted or
        // misplaced write-back shows up.
        view.px->Assign(*Image24(10, 8, [](int x, int y) { return Gray(20 * y + x); }));
        proc.SetAttachedImaging(&view);
    }
    // The factory captures this fixture, so it must not stay registered after the test ends.
    void TearDown() override { SetPreviewsDialogFactory(nullptr); }
    int Pixel(int x, int y) { return view.px->Scanline(y)[3 * x]; }
    std::string NewestCaption() {
        std::string c;
        proc.GetUndoCaption(0, c);
        return c;
    }

    Script script;
    // Declared before proc, so it is destroyed after it: proc is attached to this view by pointer.
    FakeView view;
    TImagingProc proc;
};

} // namespace

TEST_F(PreviewsTest, OkWritesTheResultBackAsOnePreviewsStep) {
    proc.SetPreviewsParams(prppDefaultLockPreview);
    proc.MsgLanguage = msGerman;
    proc.SetPreviewFont({"Sans", 11, true, false});
    proc.SetFilterDirectory("/filters");
    proc.OnProgress = [](void*, int) {};
    view.background = 0x123456;
    bool fired = false;
    // Turns true only if the page set has already reached the dialog when the handler runs and the
    // sender is the processor itself.
    proc.OnPreview = [&](void* sender, IPxPreviewsDialog&) { fired = sender == &proc && script.pages == 4190; };
    EXPECT_TRUE(proc.OpenPreviewsDialog(4190));
    EXPECT_TRUE(fired);
    EXPECT_TRUE(script.locked);
    EXPECT_EQ(script.language, msGerman);
    EXPECT_EQ(script.font, (TPxFont{"Sans", 11, true, false}));
    EXPECT_EQ(script.directory, "/filters");
    EXPECT_EQ(script.sender, &proc);
    EXPECT_TRUE(script.hasProgress);
    EXPECT_EQ(script.background, TColor(0x123456));
    EXPECT_EQ(script.sourceW, 10);
    EXPECT_EQ(script.sourceH, 8);
    // The source level at (3, 2) is 20 * 2 + 3 = 43, and the default script returns its negative,
    // 212.
    EXPECT_EQ(Pixel(3, 2), 255 - 43);
    ASSERT_EQ(proc.UndoCount(), 1);
    EXPECT_EQ(NewestCaption(), "Previews");
    EXPECT_EQ(view.imageChanges, 1);
}

TEST_F(PreviewsTest, LockFlagFollowsBitZero) {
    // 254 sets every bit but the lowest and must leave the preview unlocked, while 3 locks it. The
    // getter has to give back the whole value, not just the lock bit.
    for (TPRPreviewsParams params : {0, 1, 2, 3, 254}) {
        proc.SetPreviewsParams(params);
        EXPECT_EQ(proc.GetPreviewsParams(), params);
        proc.OpenPreviewsDialog(4000);
        EXPECT_EQ(script.locked, (params & 1) != 0) << int(params);
    }
}

TEST_F(PreviewsTest, CancelChangesNothing) {
    script.accept = false;
    const auto before = Bytes(*view.px);
    EXPECT_FALSE(proc.OpenPreviewsDialog(4000));
    // The dialog did make a negative before it answered no, so equal bytes show that the result
    // was dropped.
    EXPECT_EQ(Bytes(*view.px), before);
    EXPECT_EQ(proc.UndoCount(), 0);
    EXPECT_EQ(view.imageChanges, 0);
}

TEST_F(PreviewsTest, NoDialogForUnsuitableImages) {
    struct Case { int w, h; TPxBitmapPixelFormat format; };
    // A single pixel, an empty image and two formats other than 24-bit colour.
    for (const Case c : {Case{1, 1, Pixel24RGB}, {0, 0, Pixel24RGB}, {8, 8, Pixel8Gray}, {8, 8, Pixel1Bit}}) {
        view.px->Allocate(c.w, c.h, c.format);
        EXPECT_FALSE(proc.OpenPreviewsDialog(4190));
    }
    // The refusal has to come before the factory is asked, not after a dialog has been made.
    EXPECT_EQ(script.created, 0);
    // One row of two pixels is enough.
    view.px->Assign(*Image24(2, 1, [](int, int) { return 0u; }));
    EXPECT_TRUE(proc.OpenPreviewsDialog(4190));
    // Without a factory the call answers false, even for the image that was accepted just before.
    SetPreviewsDialogFactory(nullptr);
    EXPECT_FALSE(proc.OpenPreviewsDialog(4190));
}

// Without a mask a result of another size resizes the image (the Rotate page).
TEST_F(PreviewsTest, ResultOfAnotherSizeResizesTheImage) {
    script.make = [](TPxBitmap& source, TPxBitmap& result) {
        // Swaps the sides, 10 x 8 becoming 8 x 10, and stores the column as the level, so the last
        // pixel (7, 9) must read 7.
        result.Assign(*Image24(source.GetHeight(), source.GetWidth(), [](int x, int) { return Gray(x); }));
    };
    EXPECT_TRUE(proc.OpenPreviewsDialog(PreviewsPage(ppgRotate)));
    EXPECT_EQ(view.px->GetWidth(), 8);
    EXPECT_EQ(view.px->GetHeight(), 10);
    EXPECT_EQ(Pixel(7, 9), 7);
}

// With a mask the result goes back through it from the box's origin, and only
// where the result reaches: a rotated, narrower result leaves the rest.
TEST_F(PreviewsTest, MaskedWriteBackIsClippedToTheResult) {
    view.selected = true;
    view.mask.Allocate(10, 8, 1);
    // Selects columns 1 to 8 and rows 2 to 6, a box of 8 x 5, which is the size the dialog's
    // source must have. The hole cleared at (4, 4) shows that single mask pixels count and not
    // just the box.
    for (int y = 2; y <= 6; ++y)
        for (int x = 1; x <= 8; ++x) view.mask.SetPixel(x, y, 1);
    view.mask.SetPixel(4, 4, 0);
    script.make = [](TPxBitmap& source, TPxBitmap& result) {
        EXPECT_EQ(source.GetWidth(), 8);
        EXPECT_EQ(source.GetHeight(), 5);
        result.Assign(*Image24(5, 8, [](int, int) { return Gray(255); }));
    };
    // Copied before the call, because the write-back changes the view's bitmap.
    auto original = HeapCopy(*view.px);
    EXPECT_TRUE(proc.OpenPreviewsDialog(PreviewsPage(ppgRotate)));
    EXPECT_EQ(view.px->GetWidth(), 10);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // The result is 5 wide and starts at column 1, so it ends at column 5, and the
            // selected columns 6 to 8 keep their pixels. Its 8 rows would run from 2 to 9, but the
            // mask stops them at row 6.
            const bool inside = y >= 2 && y <= 6 && x >= 1 && x <= 5 && !(x == 4 && y == 4);
            EXPECT_EQ(Pixel(x, y), inside ? 255 : original->Scanline(y)[3 * x]) << x << "," << y;
        }
}
