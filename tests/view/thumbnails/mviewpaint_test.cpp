/*
 * Checks what a thumbnail view keeps for its images and what it paints from them. A test builds an
 * MViewHost, adds images from bitmaps, files or ID requests, and then reads either the picture
 * store behind an entry or the pixels of a grab. Grab runs the view's paint code, so it also
 * triggers loading when ThreadPoolSize is 0 and fills the display cache. Two colour orders meet
 * here: the view's colours are TColor values with red in the low byte, while Rgb returns 0xRRGGBB.
 */
#include "view/thumbnails/mview.h"

#include "io/imagingio.h"
#include "mviewtestutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace sx {
namespace {

using test::MViewHost;
using test::Rgb;

// The directory is made first because QImage::save does not create missing ones. No assertion
// reads these files; they are there to be looked at.
void SaveGrab(const QImage& image, const char* name) {
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    image.save(QString(SELTRIX_BINARY_DIR "/test-output/") + name);
}

struct Stored {
    int width, height, bits;
};

// Asks the store rather than the entry's FSourceWidth and FSourceHeight, so the result is the
// picture after any scaling or change of depth. The entry needs its picture by then, either set or
// loaded.
Stored StoredPicture(TImagingMView& v, int index) {
    TPxVirtualDIBEntry* p = v.GetEntry(index)->Picture;
    TPxVirtualDIBList& store = v.PictureStore();
    return {store.GetImageWidth(p), store.GetImageHeight(p), store.GetBitCount(p)};
}

TEST(MViewStorage, PicturesAreStoredByStoreType) {
    struct Case {
        TPxStoreType type;
        bool enlarge;
        int w, h;
        TPxBitmapPixelFormat format;
        Stored stored;
    };
    // Thumbnails keep their proportions inside a 100 x 100 cell: 640 x 480 is scaled by 100 / 640,
    // which gives 100 x 75, and 10 x 5 grows tenfold to 100 x 50. With pxtNormal the size stays
    // and only the depth may change.
    const Case cases[] = {
        {pxtThumb, true, 10, 5, Pixel24RGB, {100, 50, 24}},    // small pictures grow to the cell
        {pxtThumb, false, 10, 5, Pixel24RGB, {10, 5, 24}},     // or stay as they are
        {pxtThumb, true, 640, 480, Pixel24RGB, {100, 75, 24}},
        {pxtThumb, true, 100, 40, Pixel24RGB, {100, 40, 24}},  // already fitting
        {pxtThumb, true, 200, 100, Pixel1Bit, {100, 50, 24}},  // 1-bit reduced into gray
        {pxtNormal, true, 640, 480, Pixel24RGB, {640, 480, 24}},
        {pxtNormal, true, 30, 20, Pixel1Bit, {30, 20, 1}},
        {pxtNormal, true, 30, 20, Pixel8Gray, {30, 20, 24}},   // the store keeps 1 and 24 bits
    };
    for (const Case& c : cases) {
        // A fresh view for each case, with StoreType and EnlargeSmallImages set before SetImage,
        // since the picture is stored under the settings in force at that call.
        MViewHost h;
        h.view->StoreType = c.type;
        h.view->EnlargeSmallImages = c.enlarge;
        h.view->InsertImage(0);
        TPxBitmap b;
        b.Allocate(c.w, c.h, c.format);
        if (c.format == Pixel1Bit) {
            // Columns alternately set: every 2 x 2 block averages to half.
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < (c.w + 7) / 8; ++x) b.Scanline(y)[x] = 0xAA;
        } else {
            b.Fill(0x336699);
        }
        h.view->SetImage(0, b);
        const Stored s = StoredPicture(*h.view, 0);
        EXPECT_EQ(s.width, c.stored.width) << c.w << "x" << c.h << " " << c.type;
        EXPECT_EQ(s.height, c.stored.height) << c.w << "x" << c.h << " " << c.type;
        EXPECT_EQ(s.bits, c.stored.bits) << c.w << "x" << c.h << " " << c.type;
        // The entry remembers the size of the bitmap handed in, whatever was stored: the 640 x 480
        // thumbnail is kept as 100 x 75 but still reports 640 x 480 here.
        const TPxVirtualDIBEntry* p = h.view->GetEntry(0)->Picture;
        EXPECT_EQ(p->FSourceWidth, c.w);
        EXPECT_EQ(p->FSourceHeight, c.h);
        if (c.format == Pixel1Bit && c.type == pxtThumb) {
            TBitmap* lent = h.view->LockImageBitmap(0);
            ASSERT_NE(lent, nullptr);
            // Byte 30 is pixel 10 of the row at three bytes a pixel. Dropping columns instead of
            // averaging them would give pure 0 or 255 here.
            const uint8_t* p = lent->ScanLine(10) + 30;
            EXPECT_TRUE(p[0] > 0 && p[0] < 255 && p[0] == p[1] && p[1] == p[2]) << int(p[0]); // gray, not dots
            // Each bitmap lent by LockImageBitmap is handed back to the store it came from.
            h.view->PictureStore().ReleaseBitmap(lent, false);
        }
    }
}

// With enlarging off, the 10 x 5 picture leaves (100 - 10) / 2 = 45 columns on the left and (100 -
// 5) / 2 = 47 rows above, the half row being cut. It therefore covers x 49 to 58 and y 51 to 55 of
// the grab.
TEST(MViewStorage, ASmallPictureIsDrawnCentredInItsCell) {
    MViewHost h;
    h.view->StoreType = pxtThumb;
    h.view->EnlargeSmallImages = false;
    h.view->ThumbnailsBackground = 0x00FF00;
    h.view->InsertImage(0);
    TPxBitmap b;
    b.Allocate(10, 5, Pixel24RGB);
    b.Fill(0x0000FF); // red as a TColor
    h.view->SetImage(0, b);
    const QImage grab = h.Grab();
    // Cell at (4, 4); the picture at (4 + 45, 4 + 47), its edge pixels under the sunken frame.
    EXPECT_EQ(Rgb(grab, 50, 52), 0xFF0000u);
    // Together with (50, 52) this is the opposite inner corner, so red must reach right up to the
    // one-pixel frame.
    EXPECT_EQ(Rgb(grab, 57, 54), 0xFF0000u);
    // The sunken frame is gray at the top left corner and white at the bottom right one.
    EXPECT_EQ(Rgb(grab, 49, 51), 0x808080u);
    EXPECT_EQ(Rgb(grab, 58, 55), 0xFFFFFFu);
    // The first four points lie one pixel outside each side of the picture, the last two are
    // opposite corners of the cell. All must show ThumbnailsBackground, which catches a picture
    // shifted or enlarged by a single pixel.
    for (auto [x, y] : {std::pair{48, 53}, {59, 53}, {53, 50}, {53, 56}, {4, 4}, {103, 103}})
        EXPECT_EQ(Rgb(grab, x, y), 0x00FF00u) << x << "," << y;
}

// Picture files of the test: a good one, the same cut short, and none.
struct Files {
    // QTemporaryDir deletes the directory with its files when it is destroyed, so a Files object
    // has to live as long as views may still load from it.
    QTemporaryDir dir;
    std::string good, truncated, missing;
    Files() {
        good = dir.filePath("good.bmp").toStdString();
        truncated = dir.filePath("truncated.bmp").toStdString();
        // Only a path: nothing is ever written there.
        missing = dir.filePath("missing.bmp").toStdString();
        TPxBitmap b;
        b.Allocate(64, 48, Pixel24RGB);
        b.Fill(0xFF0000); // blue as a TColor
        TImagingIO io;
        io.AttachPxBitmap(&b);
        io.SaveToFile(good);
        QFile in(QString::fromStdString(good));
        in.open(QIODevice::ReadOnly);
        QFile out(QString::fromStdString(truncated));
        out.open(QIODevice::WriteOnly);
        // 80 bytes are less than one row of pixels (64 x 3 = 192), so the picture cannot be
        // complete. Both QFile objects close as the constructor ends, which flushes the copy
        // before a test opens it.
        out.write(in.read(80));
    }
};

// A load that fails still leaves a picture in the entry, a 100 x 100 one, while LoadImageNow
// returns false. The cases check both, since the size alone would not tell a failure from a real
// 100 x 100 picture.
TEST(MViewStorage, MissingPicturesLoadWhenPaintedOrSelected) {
    Files f;
    struct Case {
        std::string* file;
        bool wrongImageHandler;
        bool loaded;
        Stored stored;
        uint32_t centre; // pixel (50, 50) of the stored picture's cell
    };
    const Case cases[] = {
        {&f.good, false, true, {64, 48, 24}, 0x0000FF},
        {&f.truncated, false, false, {100, 100, 24}, 0x0000FF}, // "?" placeholder
        {&f.missing, false, false, {100, 100, 24}, 0x0000FF},
        {&f.missing, true, false, {100, 100, 24}, 0x00FF00},    // the handler's picture
    };
    for (const Case& c : cases) {
        MViewHost h;
        h.view->InsertImage(0);
        h.view->SetImageSourceFile(0, *c.file);
        // The handler receives a bitmap already 100 wide and paints into it; handled = true keeps
        // its picture in place of the placeholder. The load still counts as failed.
        if (c.wrongImageHandler)
            h.view->OnWrongImage = [](void*, TPxBitmap& b, int idx, bool& handled) {
                EXPECT_EQ(idx, 0);
                EXPECT_EQ(b.GetWidth(), 100);
                b.Fill(0x00FF00);
                handled = true;
            };
        EXPECT_EQ(h.view->LoadImageNow(0), c.loaded) << *c.file;
        const Stored s = StoredPicture(*h.view, 0);
        EXPECT_EQ(s.width, c.stored.width) << *c.file;
        EXPECT_EQ(s.height, c.stored.height) << *c.file;
        // The placeholder is judged by counts of white, blue and gray pixels, not by exact
        // positions, so the shape of the drawn glyph may vary. Bytes run blue, green, red; the
        // blue test is a range that also accepts softened edges.
        if (!c.loaded && !c.wrongImageHandler) {
            TBitmap* lent = h.view->LockImageBitmap(0);
            ASSERT_NE(lent, nullptr);
            int white = 0, blue = 0, gray = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x) {
                    const uint8_t* p = lent->ScanLine(y) + 3 * x;
                    white += p[0] == 255 && p[1] == 255 && p[2] == 255;
                    blue += p[0] > 200 && p[1] < 60 && p[2] < 60;
                    gray += p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80;
                }
            EXPECT_GT(white, 2000) << *c.file;
            EXPECT_GT(blue, 50) << *c.file;
            EXPECT_GT(gray, 10) << *c.file;
            h.view->PictureStore().ReleaseBitmap(lent, false);
        }
    }
    // Selecting an image without a picture loads it at once.
    MViewHost h;
    h.view->InsertImage(0);
    h.view->SetImageSourceFile(0, f.good);
    // No LoadImageNow and no paint comes before this, so the bitmap found below can only come from
    // the selection.
    h.view->SetSelectedImage(0);
    ASSERT_NE(h.view->GetTBitmap(), nullptr);
    EXPECT_EQ(h.view->GetTBitmap()->Width(), 64);
}

// The bad file sits between two good ones. Removing it during the paint moves the last image from
// index 2 to 1, and that image must still get its picture. Without removal all three entries stay,
// the middle one with a placeholder.
TEST(MViewStorage, CorruptedImagesGoAtThePaintWithRemoveCorrupted) {
    Files f;
    for (bool remove : {false, true}) {
        MViewHost h;
        h.view->ThreadPoolSize = 0; // loaded while painting
        h.view->SetRemoveCorrupted(remove);
        for (const std::string* file : {&f.good, &f.truncated, &f.good}) {
            // Inserting at the current count appends, so the new image is at count - 1 on the next
            // line.
            h.view->InsertImage(h.view->GetImageCount());
            h.view->SetImageSourceFile(h.view->GetImageCount() - 1, *file);
        }
        h.Grab();
        EXPECT_EQ(h.view->GetImageCount(), remove ? 2 : 3);
        for (int i = 0; i < h.view->GetImageCount(); ++i) EXPECT_NE(h.view->GetEntry(i)->Picture, nullptr);
    }
}

TEST(MViewStorage, ImageIDRequests) {
    MViewHost h;
    h.view->InsertImage(0);
    h.view->InsertImage(1);
    h.view->SetImageID(0, 7);
    h.view->SetImageID(1, 8);
    // The handler lends a raw pointer and the test keeps ownership, so this bitmap has to stay
    // alive through the loads below.
    std::unique_ptr<TBitmap> supplied = NewTBitmap();
    supplied->SetPixelFormat(pf24bit);
    supplied->SetSize(20, 10);
    std::vector<int> asked;
    // For ID 8 the handler leaves b untouched, which is how it says that it has no picture.
    h.view->OnImageIDRequest = [&](void*, int id, TBitmap*& b) {
        asked.push_back(id);
        if (id == 7) b = supplied.get();
    };
    EXPECT_TRUE(h.view->LoadImageNow(0));
    EXPECT_FALSE(h.view->LoadImageNow(1)); // nothing supplied: a failed load
    // One request for each load, in the order of the loads.
    EXPECT_EQ(asked, (std::vector<int>{7, 8}));
    EXPECT_EQ(StoredPicture(*h.view, 0).width, 20);
    EXPECT_EQ(StoredPicture(*h.view, 1).width, 100); // the placeholder
}

// A grid of 12 frames, four columns, image 5 selected.
struct GridScene : MViewHost {
    // Cells are 100 wide with gaps of 4, so column c starts at 4 + 104 x c. Image 5 is in column 1
    // of row 1, hence (108, 108). Four columns end at 416 and three rows at 312, which leaves
    // background inside the 440 x 330 client.
    GridScene() : MViewHost(440, 330) {
        view->SetGridWidth(4);
        Fill(12, 80, 60);
        view->SetSelectedImage(5);
    }
    // Red pixels left of the selected cell at (108, 108), on its middle row.
    int FrameWidth(const QImage& grab) {
        // Counts outwards from the cell's edge and stops after 4 pixels, the width of the gap, so
        // the neighbouring cell is never read.
        int n = 0;
        while (n < 4 && Rgb(grab, 107 - n, 158) == 0xFF0000u) ++n;
        return n;
    }
};

TEST(MViewPaint, TheSelectionFrameIsWiderWithTheFocus) {
    GridScene s;
    // Grabbed before the window is shown, while the view cannot have the focus yet.
    const QImage unfocused = s.Grab();
    EXPECT_EQ(s.FrameWidth(unfocused), 1);
    s.parent->show();
    QApplication::setActiveWindow(s.parent.get());
    s.view->setFocus();
    QApplication::processEvents();
    // Without the focus the width expected below would not apply, so the test ends here if the
    // platform did not grant it.
    ASSERT_TRUE(s.view->hasFocus());
    const QImage focused = s.Grab();
    EXPECT_EQ(s.FrameWidth(focused), 3);
    SaveGrab(focused, "mview_grid_focused.png");
    SaveGrab(unfocused, "mview_grid.png");
    // Every other cell is unframed: its gap keeps the background.
    EXPECT_EQ(Rgb(focused, 3, 58), Rgb(focused, 2, 58));
}

TEST(MViewPaint, TheBackgroundNeverTouchesTheCells) {
    QImage wallpaper(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) wallpaper.setPixel(x, y, (x < 8) == (y < 8) ? 0xFF202020 : 0xFFE0E0E0);
    for (bool wall : {false, true}) {
        GridScene s;
        s.view->ThumbnailsBackground = 0x0000FF; // red cells
        s.view->SetBackground(0x00FF00);         // green around them
        if (wall) {
            s.view->SetWallPaper(wallpaper);
            s.view->SetWallPaperStyle(pxwoTile);
        }
        const QImage grab = s.Grab();
        SaveGrab(grab, wall ? "mview_wallpaper.png" : "mview_background.png");
        for (int i = 0; i < 12; ++i) {
            // The bounds come from the entry itself, so the check follows the layout. None of the
            // forbidden colours occurs among the pictures' fills or the red of the cells.
            const TPxMViewEntry& e = *s.view->GetEntry(i);
            for (int y = e.Y; y < e.Y + 100; ++y)
                for (int x = e.X; x < e.X + 100; ++x) {
                    const uint32_t p = Rgb(grab, x, y);
                    ASSERT_TRUE(p != 0x00FF00u && p != 0x202020u && p != 0xE0E0E0u) << i << " " << x << "," << y;
                }
        }
        // The gaps and the space right of the grid show the background.
        for (auto [x, y] : {std::pair{1, 1}, {105, 50}, {430, 20}, {420, 325}}) {
            // Tiles start at the client's origin. For (105, 50) the remainders by 16 are 9 and 2,
            // only one of them below 8, so the light colour is due; (1, 1) has both below 8 and is
            // dark.
            const uint32_t expected = !wall ? 0x00FF00u : ((x % 16 < 8) == (y % 16 < 8) ? 0x202020u : 0xE0E0E0u);
            EXPECT_EQ(Rgb(grab, x, y), expected) << wall << " " << x << "," << y;
        }
    }
}

TEST(MViewPaint, AFailedPictureShowsTheQuestionMark) {
    MViewHost h;
    h.view->ThreadPoolSize = 0; // loaded while painting
    h.view->InsertImage(0);
    h.view->SetImageSourceFile(0, "/nonexistent/picture.bmp");
    const QImage grab = h.Grab();
    SaveGrab(grab, "mview_placeholder.png");
    int blue = 0;
    // The loops cover the first cell, x and y from 4 to 103.
    for (int y = 4; y < 104; ++y)
        for (int x = 4; x < 104; ++x) blue += Rgb(grab, x, y) == 0x0000FFu;
    EXPECT_GT(blue, 50);
    EXPECT_EQ(Rgb(grab, 6, 6), 0xFFFFFFu);
}

TEST(MViewPaint, ScrollingDrawsFromTheDisplayCache) {
    MViewHost h;
    h.Fill(8, 200, 100);
    h.Grab();
    // The cells start at x = 4, 108, 212, 316 and 420; the next would start at 524, beyond the
    // client width of 440.
    EXPECT_EQ(h.view->DisplayCacheStore().Count(), 5); // the cells that meet the client
    // Already painted with a filled cache, so the later comparisons hold cached and uncached
    // painting to the same pixels.
    const QImage first = h.Grab();
    h.view->SetViewX(300);
    h.view->SetViewX(0);
    const QImage cached = h.Grab();
    EXPECT_EQ(first, cached);
    h.view->Update(); // the caches go
    EXPECT_EQ(h.view->DisplayCacheStore().Count(), 0);
    h.view->CacheDisplayBitmaps = false;
    EXPECT_EQ(h.Grab(), first);
    EXPECT_EQ(h.view->DisplayCacheStore().Count(), 0);
}

} // namespace
} // namespace sx

namespace sx {
namespace {

// The 100 x 20 pictures fill the width of their cells but leave 40 rows free above and below,
// where the cell's fill shows. Pixel (158, 10) lies in that strip of image 1, the only image with
// a background of its own.
TEST(MViewPaint, CellFillAndDrawProgress) {
    struct Case {
        bool selected, drawImageBackground;
        TPxSStyle style;
        uint32_t fill; // around the picture, 0xRRGGBB
    };
    const uint32_t highlight = QColorOf(clHighlight).rgb() & 0xFFFFFFu;
    const Case cases[] = {
        {false, false, pxssAround, 0x0000FF}, // ThumbnailsBackground
        {false, true, pxssAround, 0x00FF00},  // the image's own background
        {true, true, pxssACD, highlight},     // a selected cell filled with the highlight colour
        {true, false, pxssAround, 0x0000FF},  // framed, not filled
    };
    for (const Case& c : cases) {
        MViewHost h;
        // Blue as a TColor, thus 0x0000FF in the table above.
        h.view->ThumbnailsBackground = 0xFF0000;
        h.view->SetDrawImageBackground(c.drawImageBackground);
        h.view->SetSelectionStyle(c.style);
        h.Fill(3, 100, 20);
        h.view->SetImageBackground(1, 0x00FF00);
        if (c.selected) h.view->SetSelectedImage(1);
        std::vector<std::pair<int, int>> progress;
        h.view->OnDrawProgress = [&](void*, int per, int idx) { progress.emplace_back(per, idx); };
        const QImage grab = h.Grab();
        EXPECT_EQ(Rgb(grab, 158, 10), c.fill) << c.selected << c.drawImageBackground << c.style;
        // Each image reports i x 100 / 3 before the closing call with 100 and index 0.
        EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}, {33, 1}, {66, 2}, {100, 0}}));
    }
}

} // namespace
} // namespace sx
