/*
 * Drives an image list view through a test host and checks its layout, selection, playback and
 * input handling. Most cases build a new host, fill it with images, act through the view's methods
 * or through sent mouse, wheel and key events, then read the state back. Playback runs on the
 * host's timer, which the tests fire by hand, so no test waits for real time. The scrolling and
 * clicking numbers rest on one grid: cells start at 4 and repeat every 104 pixels, so cell n along
 * an axis starts at 4 + 104 n.
 */
#include "view/thumbnails/mview.h"

#include "mviewtestutil.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <QScrollBar>

#include <vector>

namespace sx {
namespace {

using test::MViewHost;

// The picture entry of each image, to follow images through list changes.
std::vector<const TPxVirtualDIBEntry*> Pictures(const TImagingMView& v) {
    // The pointers serve only as identities. The copy is not updated by later inserts or deletes,
    // so an old element still names the image that once stood at that index.
    std::vector<const TPxVirtualDIBEntry*> out;
    for (int i = 0; i < v.GetImageCount(); ++i) out.push_back(v.GetEntry(i)->Picture);
    return out;
}

TEST(MView, ScrollBarsFollowTheLayout) {
    struct Case {
        int gridWidth, clientW;
        bool horizontal, vertical;
    };
    // Columns come from the width: four need 4 + 4 x 104 = 420 pixels and fit in 440, while one
    // needs 108 and misses 107 by a pixel. Twelve images in four columns are 316 high, more than
    // the client's 220, hence the vertical bar.
    const Case cases[] = {
        {0, 440, true, false},  // one row
        {-1, 107, true, false}, // narrower than a cell: one row as well
        {-1, 440, false, true}, // four columns, three rows
    };
    for (const Case& c : cases) {
        MViewHost h(c.clientW, 220);
        h.view->SetGridWidth(c.gridWidth);
        h.Fill(12);
        EXPECT_EQ(h.view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.horizontal) << c.gridWidth;
        EXPECT_EQ(h.view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.vertical) << c.gridWidth;
    }
}

TEST(MView, InsertAndDeleteKeepTheSelectedImage) {
    MViewHost h;
    h.Fill(5);
    const auto before = Pictures(*h.view);

    h.view->InsertImage(99); // beyond the count: appended
    EXPECT_EQ(h.view->GetImageCount(), 6);
    // Reading the change code also resets it: 1 for the insert, then 0. The change index is not
    // reset and still says 5.
    EXPECT_EQ(h.view->TakeLastChange(), 1);
    EXPECT_EQ(h.view->TakeLastChange(), 0);
    EXPECT_EQ(h.view->GetLastChangeIndex(), 5);
    EXPECT_EQ(h.view->GetEntry(5)->Picture, nullptr);

    h.view->SetSelectedImage(2);
    h.view->InsertImage(1); // before the selected image
    EXPECT_EQ(h.view->GetSelectedImage(), 3);
    EXPECT_EQ(h.view->GetEntry(3)->Picture, before[2]);
    h.view->InsertImage(3); // at the selected image
    EXPECT_EQ(h.view->GetSelectedImage(), 4);
    EXPECT_EQ(h.view->GetEntry(4)->Picture, before[2]);

    h.view->DeleteImage(0); // before the selected image
    EXPECT_EQ(h.view->GetSelectedImage(), 3);
    EXPECT_EQ(h.view->GetEntry(3)->Picture, before[2]);
    // The two inserts since the last read were never taken. The code holds only the latest change,
    // here 2 for a delete.
    EXPECT_EQ(h.view->TakeLastChange(), 2);
    EXPECT_EQ(h.view->GetLastChangeIndex(), 0);
    EXPECT_NE(h.view->GetTBitmap(), nullptr);

    h.view->DeleteImage(5); // after it
    EXPECT_EQ(h.view->GetSelectedImage(), 3);

    // Six images are left here, so last is 5, and deleting it moves the selection to 4.
    const int last = h.view->GetImageCount() - 1;
    h.view->SetSelectedImage(last);
    h.view->DeleteImage(last); // the selected last image: the new last one
    EXPECT_EQ(h.view->GetSelectedImage(), last - 1);
    h.view->SetSelectedImage(1);
    // Must be read before the delete, since the image at index 2 moves down to index 1.
    const auto* next = h.view->GetEntry(2)->Picture;
    h.view->DeleteImage(1); // the selected image: the one that takes its place
    EXPECT_EQ(h.view->GetSelectedImage(), 1);
    EXPECT_EQ(h.view->GetEntry(1)->Picture, next);

    h.view->Clear();
    EXPECT_EQ(h.view->GetImageCount(), 0);
    EXPECT_EQ(h.view->GetSelectedImage(), -1);
    EXPECT_EQ(h.view->GetTBitmap(), nullptr);
}

TEST(MView, IndexesOutOfRange) {
    MViewHost h;
    h.Fill(2);
    TPxBitmap b;
    b.Allocate(3, 3, Pixel24RGB);
    // Negative indexes throw in these four calls. An index at or beyond the count is instead
    // ignored below, and the final count of 2 shows that nothing was added or removed.
    EXPECT_THROW(h.view->SetImage(-1, b), EListError);
    EXPECT_THROW(h.view->DeleteImage(-1), EListError);
    EXPECT_THROW(h.view->LockImageBitmap(-1), EListError);
    EXPECT_THROW(h.view->InsertImage(-1), EListError);
    h.view->SetImage(2, b);
    h.view->DeleteImage(2);
    EXPECT_EQ(h.view->LockImageBitmap(2), nullptr);
    h.view->SetSelectedImage(7);
    h.view->SetImageDelay(5, 100);
    EXPECT_EQ(h.view->GetImageCount(), 2);
    // Selecting index 7 of 2 images neither clamps to the last image nor picks one; the view stays
    // without a selection.
    EXPECT_EQ(h.view->GetSelectedImage(), -1);
    EXPECT_EQ(h.view->GetImageRow(9) + h.view->GetImageCol(-3), 0);
}

TEST(MView, TheLentPictureIsWrittenBack) {
    MViewHost h;
    h.Fill(2, 4, 4);
    h.view->SetSelectedImage(0);
    TBitmap* lent = h.view->GetTBitmap();
    ASSERT_NE(lent, nullptr);
    ASSERT_EQ(lent->PixelFormat(), pf24bit);
    // At three bytes per pixel, offset 3 in a scan line is the first byte of the pixel at x = 1.
    lent->ScanLine(1)[3] = 0x5A; // pixel (1, 1), blue
    std::vector<int> notices;
    h.view->AddChangeListener([&](void*, bool destroying) {
        // The vector is declared after the host and so dies before it. The check keeps a notice
        // sent during teardown from touching it.
        if (!destroying) notices.push_back(h.view->GetSelectedImage());
    });
    // Moving the selection away is what stores the edited bitmap. Without this step the lock below
    // would not test the write-back.
    h.view->SetSelectedImage(1);
    EXPECT_FALSE(notices.empty());
    TBitmap* again = h.view->LockImageBitmap(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ScanLine(1)[3], 0x5A);
    h.view->PictureStore().ReleaseBitmap(again, false);
}

TEST(MView, PlaybackLoopsAtTenMillisecondsAndRestoresTheView) {
    MViewHost h;
    h.Fill(3);
    h.view->SetSelectedImage(1);
    std::vector<int> loops;
    h.view->AddChangeListener([&](void*, bool destroying) {
        if (!destroying) loops.push_back(h.view->PlayFrameIndex);
    });
    // Starting shows frame 0 at once, so PlayFrameIndex is already 1 when the loop below first
    // reads it: it holds the next frame to show, not the current one.
    h.view->SetPlaying(true);
    EXPECT_EQ(h.view->GetDisplayMode(), mdSingle);
    EXPECT_EQ(h.view->GetSelectedImage(), -1);
    h.view->SetSelectedImage(2); // ignored while playing
    h.view->MoveSelection(msFirst);
    EXPECT_EQ(h.view->GetSelectedImage(), -1);
    h.view->SetDisplayMode(mdGrid); // kept for the stop
    EXPECT_EQ(h.view->GetDisplayMode(), mdSingle);
    std::vector<int> shown;
    // Drops whatever was recorded while starting, so that only notices from the timer ticks are
    // compared.
    loops.clear();
    for (int i = 0; i < 4; ++i) {
        shown.push_back(h.view->PlayFrameIndex);
        // Each tick shows the frame just recorded and steps the index. The second tick shows frame
        // 2, the last, and wraps to 0, which is when the listener hears of it. After four ticks
        // the index is 2.
        h.timer->Fire();
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(loops, (std::vector<int>{0})); // told once, at the wrap
    for (int ms : h.timer->intervals) EXPECT_EQ(ms, 10);
    // Frame 2 is the next one due, so its new delay must be the interval set by the very next
    // tick.
    h.view->SetImageDelay(2, 250);
    h.timer->Fire(); // shows frame 2
    EXPECT_EQ(h.timer->intervals.back(), 250);

    // Neither request changes the running playback. The later one wins, so stopping brings back
    // the grid, together with the selection of 1 from before the start.
    h.view->SetDisplayMode(mdSingle);
    h.view->SetDisplayMode(mdGrid);
    h.view->SetPlaying(false);
    EXPECT_FALSE(h.timer->active);
    EXPECT_EQ(h.view->GetDisplayMode(), mdGrid);
    EXPECT_EQ(h.view->GetSelectedImage(), 1);
}

TEST(MView, PlayingAnEmptyViewShowsNothingUntilImagesArrive) {
    MViewHost h;
    h.view->SetPlaying(true);
    EXPECT_TRUE(h.view->GetPlaying());
    // Playing is on although there is no frame to time, so the playing flag alone does not mean
    // that the timer runs.
    EXPECT_FALSE(h.timer->active);
    h.Fill(2); // inserting stops playback
    EXPECT_FALSE(h.view->GetPlaying());
    EXPECT_EQ(h.view->GetDisplayMode(), mdGrid);
    h.view->SetPlaying(true); // shows frame 0
    EXPECT_TRUE(h.timer->active);
    EXPECT_EQ(h.view->PlayFrameIndex, 1);
    h.timer->Fire(); // shows frame 1, the last
    EXPECT_EQ(h.view->PlayFrameIndex, 0);
}

TEST(MView, SingleModePaintsOnlyThePlayFrame) {
    MViewHost h;
    h.Fill(4);
    std::vector<int> drawn;
    h.view->OnBeforeImageDraw = [&](void*, int i, int left, int top, TCanvas*) {
        drawn.push_back(i);
        // In single mode the image is drawn from the client's corner, without the 4 pixel border
        // of the grid.
        EXPECT_EQ(left, 0);
        EXPECT_EQ(top, 0);
    };
    h.view->SetDisplayMode(mdSingle);
    h.view->PlayFrameIndex = 2;
    h.Grab();
    // Comparing the whole list also proves that the frame is drawn once and no other image is
    // drawn at all.
    EXPECT_EQ(drawn, (std::vector<int>{2}));
    h.view->PlayFrameIndex = 9; // clamped to the last image
    drawn.clear();
    h.Grab();
    EXPECT_EQ(drawn, (std::vector<int>{3}));
}

TEST(MView, ClicksPickImagesAndShiftPicksRanges) {
    struct Case {
        bool region;
        Qt::KeyboardModifiers second;
        std::vector<int> selected;
    };
    // Four columns; first click on image 1 (row 0, col 1), second on image 10 (row 2, col 2).
    const Case cases[] = {
        {false, Qt::NoModifier, {10}},
        {false, Qt::ShiftModifier, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {true, Qt::ShiftModifier, {1, 2, 5, 6, 9, 10}},
        {false, Qt::ControlModifier, {1, 10}},
    };
    // The second click is at (262, 262), column 2 and row 2, so image 2 x 4 + 2 = 10. A plain
    // range runs through the indexes 1 to 10; a region takes the block of columns 1 to 2 in rows 0
    // to 2.
    for (const Case& c : cases) {
        MViewHost h(440, 320);
        h.view->SetGridWidth(4);
        h.view->SetEnableMultiSelect(true);
        if (c.region) h.view->MultiSelectionOptions = {pxmoRegion};
        h.Fill(12);
        std::vector<int> events;
        h.view->OnImageSelect = [&](void*, int i) { events.push_back(i); };
        h.Click(110 + 50, 50);
        h.Click(4 + 2 * 104 + 50, 4 + 2 * 104 + 50, c.second);
        std::vector<int> got = h.view->GetSelectedImages();
        // Sorted because the test fixes which images are selected, not the order in which they are
        // listed.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.selected) << c.region << " " << int(c.second);
        EXPECT_EQ(h.view->GetSelectedImage(), 10);
        // One event per click, for the clicked image only; the images a range adds in between
        // raise none.
        EXPECT_EQ(events, (std::vector<int>{1, 10}));
    }
    // The gap between cells hits nothing and keeps the selection; the row
    // below a cell still hits it.
    MViewHost h;
    h.Fill(3);
    h.Click(50, 50);
    // Cell 1 starts at x = 108, so 105 falls in the gap before it. Further down, y = 104 is the
    // last row that still hits a cell of the first row, and 105 misses.
    h.Click(105, 50);
    EXPECT_EQ(h.view->GetSelectedImage(), 0);
    h.Click(110, 105);
    EXPECT_EQ(h.view->GetSelectedImage(), 0);
    h.Click(110, 104);
    EXPECT_EQ(h.view->GetSelectedImage(), 1);
}

TEST(MView, ThePressAfterADoubleClickIsIgnored) {
    MViewHost h;
    h.view->SetMouseInteract({mmiScroll});
    h.Fill(10);
    h.view->SetViewX(200);
    // Sets the drag's starting point at x = 300 with the view at 200. The release at the same
    // place must not scroll.
    h.Send(QEvent::MouseButtonPress, 300, 50, Qt::LeftButton, Qt::LeftButton);
    h.Send(QEvent::MouseButtonRelease, 300, 50, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(h.view->GetViewX(), 200);
    // Toolkit order of a double click: press, release, double click, release.
    h.Send(QEvent::MouseButtonDblClick, 100, 50, Qt::LeftButton, Qt::LeftButton);
    // The double click sets no new starting point, so the distance is measured from 300: 200 +
    // (300 - 100) = 400.
    h.Send(QEvent::MouseButtonRelease, 100, 50, Qt::LeftButton, Qt::NoButton);
    // The release scrolled from the earlier press, which still counts.
    EXPECT_EQ(h.view->GetViewX(), 400);
    h.Send(QEvent::MouseButtonPress, 100, 50, Qt::LeftButton, Qt::LeftButton);
    h.Send(QEvent::MouseMove, 150, 50, Qt::NoButton, Qt::LeftButton);
    // Measured from the new press at 100, the pointer went 50 to the right, which moves the view
    // back from 400 to 350.
    EXPECT_EQ(h.view->GetViewX(), 350); // a fresh press counts again
}

TEST(MView, ScrollCodesWheelAndTracking) {
    MViewHost h(440, 220);
    h.Fill(20); // one row: extent 4 + 20 x 104 = 2084, largest ViewX 1644
    int mx, my;
    h.view->GetMaxViewXY(mx, my);
    ASSERT_EQ(mx, 2084 - 440);
    using S = TImagingView;
    struct Case {
        S::TScrollCode code;
        int position, from, to;
    };
    // Pixels of view per unit of bar position. The bar has its own range, so thumb positions are
    // multiplied by this and the bar's value is the view position divided by it, both cut to whole
    // numbers.
    const double scale = h.view->HScale();
    const Case cases[] = {
        {S::scLineDown, 0, 100, 204},  {S::scLineUp, 0, 100, 0},  {S::scPageDown, 0, 100, 540},
        {S::scPageUp, 0, 600, 160},    {S::scTop, 0, 600, 0},     {S::scBottom, 0, 0, mx},
        {S::scThumbPosition, 20000, 0, static_cast<int>(20000 * scale)},
        {S::scThumbTrack, 10000, 0, static_cast<int>(10000 * scale)},
    };
    // A line is one cell pitch of 104 and a page is the client width of 440. A line up from 100
    // would give -4 and stops at 0.
    for (const Case& c : cases) {
        h.view->SetViewX(c.from);
        h.view->HandleScroll(true, c.code, c.position);
        EXPECT_EQ(h.view->GetViewX(), c.to) << c.code;
    }
    EXPECT_EQ(h.view->horizontalScrollBar()->value(), static_cast<int>(h.view->GetViewX() / scale));
    h.view->HScrollBarParams.Tracking = false;
    h.view->HandleScroll(true, S::scThumbTrack, 0);
    // The loop ended on a thumb position above 0. With tracking off, the drag to 0 is ignored and
    // the view stays there.
    EXPECT_GT(h.view->GetViewX(), 0);
    h.view->HScrollBarParams.LineStep = 7;
    h.view->SetViewX(100);
    h.view->HandleScroll(true, S::scLineDown, 0);
    EXPECT_EQ(h.view->GetViewX(), 107);

    MViewHost g(440, 220);
    g.view->SetGridWidth(4);
    g.Fill(40);
    // Only the sign of the delta counts: three negative turns of very different size move one row
    // each, and the small positive one goes back a row.
    for (int delta : {-120, -1, -480}) g.Wheel(delta);
    EXPECT_EQ(g.view->GetViewY(), 3 * 104);
    g.Wheel(5);
    EXPECT_EQ(g.view->GetViewY(), 2 * 104);
}

TEST(MView, KeysMoveTheSelectionAndScrollToIt) {
    MViewHost h(440, 220); // four columns, two rows fit: a page is 8 images
    h.view->SetGridWidth(-1);
    h.Fill(20); // rows at y 4, 108, 212, 316, 420
    struct Step {
        int key;
        int selected, viewY;
    };
    // The steps form one sequence, each starting from the selection and scroll position the last
    // one left. The first key finds nothing selected and picks image 0. Going down to image 8
    // reaches the row at 212, whose bottom border ends at 212 + 104 = 316, so the view moves to
    // 316 - 220 = 96. Page up to 11 puts that row's top border, 212 - 4 = 208, at the top. The
    // letter key changes nothing.
    const Step steps[] = {
        {Qt::Key_Right, 0, 0},     {Qt::Key_Down, 4, 0},
        {Qt::Key_Down, 8, 96},     // the new row's bottom border at the client's bottom
        {Qt::Key_Left, 7, 96},     // fully visible: no scrolling
        {Qt::Key_End, 19, 304},    {Qt::Key_PageUp, 11, 208}, // the row's top border at the top
        {Qt::Key_Up, 7, 104},      {Qt::Key_Home, 0, 0},
        {Qt::Key_PageDown, 8, 96}, {Qt::Key_A, 8, 96},
    };
    for (const Step& s : steps) {
        h.Key(s.key);
        EXPECT_EQ(h.view->GetSelectedImage(), s.selected) << s.key;
        EXPECT_EQ(h.view->GetViewY(), s.viewY) << s.key;
    }
}

} // namespace
} // namespace sx
