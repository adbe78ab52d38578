/*
 * Checks that zoom, scroll origin, scroll bars and image stay in step in the scrolling image view,
 * whether driven by direct calls, scroll codes or Qt wheel events. The zoom tests note which image
 * pixel lies under a screen point and look for it again afterwards through ScreenToBitmapX and
 * ScreenToBitmapY. Scroll bars take room from the client area, so expected values are often worked
 * out from GetUsableClientWidth and GetUsableClientHeight rather than from the host's size.
 * Further tests cover listeners, alpha, assignment and calls posted to the view, which run only
 * once posted events are delivered.
 */
#include "view/imagingview.h"

#include "core/pxbitmap.h"
#include "viewtestutil.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWheelEvent>

#include <vector>

namespace sx {
namespace {

using test::BufferPixel;
using test::SetImage;
using test::ViewHost;

// The masks make the colours repeat after 256 pixels, so that a coordinate in a 1000 pixel wide
// image does not spill into the neighbouring colour's bits.
uint32_t Gradient(int x, int y) { return static_cast<uint32_t>(((x & 0xFF) << 16) | ((y & 0xFF) << 8) | 0x40); }

// Records the change codes in the order they arrive. The tests below expect 0 for a scroll and 1
// as the last code of a zoom. The handler holds this object's address, so it must not be copied or
// moved once attached.
struct Events {
    std::vector<int> changes;
    void Attach(TImagingView& v) {
        v.OnViewChange = [this](void*, int change) { changes.push_back(change); };
    }
};

TEST(ImagingView, SetZoomIgnoresNonPositiveAndUnchangedValues) {
    ViewHost h(200, 100);
    SetImage(*h.view, 400, 300, Gradient);
    Events ev;
    ev.Attach(*h.view);
    // The third value is the zoom already set. Like zero and the negative one, it must report
    // nothing.
    for (double z : {0.0, -5.0, 100.0}) h.view->SetZoom(z);
    EXPECT_EQ(h.view->GetZoom(), 100);
    EXPECT_TRUE(ev.changes.empty());
    h.view->SetZoom(50);
    EXPECT_EQ(h.view->GetZoom(), 50);
    ASSERT_FALSE(ev.changes.empty());
    EXPECT_EQ(ev.changes.back(), 1);
}

TEST(ImagingView, SetZoomKeepsTheCentrePoint) {
    struct Case {
        int viewX, viewY;
        double from, to;
    };
    // The last case starts at the scroll limit: zooming in must still keep the centre.
    const Case cases[] = {{100, 50, 100, 200}, {300, 200, 100, 50}, {0, 0, 100, 300}, {800, 900, 100, 200}};
    for (const auto& c : cases) {
        ViewHost h(200, 100);
        SetImage(*h.view, 1000, 1000, Gradient);
        // The zoom is set before the scroll, because changing it moves the origin.
        h.view->SetZoom(c.from);
        h.view->ScrollTo(c.viewX, c.viewY);
        const int cx = h.view->GetUsableClientWidth() / 2, cy = h.view->GetUsableClientHeight() / 2;
        // The image pixel at the centre is noted before the zoom. It may be one off afterwards,
        // since both mappings work in whole pixels.
        const int bx = h.view->ScreenToBitmapX(cx), by = h.view->ScreenToBitmapY(cy);
        h.view->SetZoom(c.to);
        EXPECT_NEAR(h.view->ScreenToBitmapX(cx), bx, 1) << c.viewX << " " << c.to;
        EXPECT_NEAR(h.view->ScreenToBitmapY(cy), by, 1) << c.viewY << " " << c.to;
    }
}

TEST(ImagingView, ZoomAtPointBringsThePointToTheCentre) {
    ViewHost h(200, 100);
    SetImage(*h.view, 1000, 1000, Gradient);
    h.view->ScrollTo(300, 300);
    // The pixel under (30, 80) is taken at the old zoom; after the call it must lie at the centre
    // of the client and not at (30, 80).
    const int bx = h.view->ScreenToBitmapX(30), by = h.view->ScreenToBitmapY(80);
    h.view->ZoomAtPoint(30, 80, 400);
    EXPECT_EQ(h.view->GetZoom(), 400);
    const int cx = h.view->GetUsableClientWidth() / 2, cy = h.view->GetUsableClientHeight() / 2;
    EXPECT_NEAR(h.view->ScreenToBitmapX(cx), bx, 1);
    EXPECT_NEAR(h.view->ScreenToBitmapY(cy), by, 1);
}

TEST(ImagingView, AutoFit) {
    struct Case {
        int w, h;
        double zoom;
    };
    // 1 x 1 stays at 100; a fit below 1 becomes 1; otherwise the optimal zoom.
    const Case cases[] = {{1, 1, 100}, {20000, 10, 1}, {400, 100, 50}, {50, 20, 400}};
    // The tighter side decides: 400 x 100 in a 200 x 100 host gives 200 / 400, so 50, and 50 x 20
    // gives the smaller of 4 and 5, so 400.
    for (const auto& c : cases) {
        ViewHost h(200, 100);
        // Set before the image, because the fit is made when an image arrives.
        h.view->AutoFit = true;
        SetImage(*h.view, c.w, c.h, Gradient);
        EXPECT_DOUBLE_EQ(h.view->GetZoom(), c.zoom) << c.w << "x" << c.h;
    }
}

// The same 50 x 20 image that AutoFit enlarges to 400 stays at 100 here. The 800 pixel wide one is
// shrunk to 200 / 800, which is 25.
TEST(ImagingView, AutoShrinkLeavesSmallImagesAlone) {
    ViewHost h(200, 100);
    h.view->AutoShrink = true;
    SetImage(*h.view, 50, 20, Gradient);
    EXPECT_EQ(h.view->GetZoom(), 100);
    SetImage(*h.view, 800, 100, Gradient);
    EXPECT_EQ(h.view->GetZoom(), 25);
}

// At zoom 100 this image needs scroll bars, which make the client smaller than the control. The
// expected 25 is 100 / 400, from the full height; a fit to the client left by the bars would come
// out lower.
TEST(ImagingView, FitUsesTheControlSize) {
    ViewHost h(200, 100);
    SetImage(*h.view, 400, 400, Gradient);
    h.view->Fit();
    EXPECT_DOUBLE_EQ(h.view->GetZoom(), 25);
}

TEST(ImagingView, ScrollToClampsToTheMaximum) {
    ViewHost h(200, 100);
    SetImage(*h.view, 1000, 500, Gradient);
    Events ev;
    ev.Attach(*h.view);
    int mx, my;
    h.view->GetMaxViewXY(mx, my);
    EXPECT_GT(mx, 0);
    // The request is cut to the maximum and reported once, with code 0. The same request again is
    // cut to the same origin, so the comparison must be made after clamping for it to stay silent.
    h.view->ScrollTo(1000000, 0);
    EXPECT_EQ(h.view->GetViewX(), mx);
    EXPECT_EQ(h.view->GetViewY(), 0);
    ASSERT_EQ(ev.changes.size(), 1u);
    EXPECT_EQ(ev.changes[0], 0);
    h.view->ScrollTo(1000000, 0);  // clamped origin unchanged: nothing happens
    EXPECT_EQ(ev.changes.size(), 1u);
    h.view->ScrollTo(-20, -20);
    EXPECT_EQ(h.view->GetViewX(), 0);
    // True with the view back at the left edge: the answer tells whether there is room to scroll,
    // not whether the view has moved.
    EXPECT_TRUE(h.view->CanScroll());
}

TEST(ImagingView, ScrollBarsFollowTheNeed) {
    ViewHost h(200, 100);
    SetImage(*h.view, 150, 80, Gradient);
    int mx, my;
    h.view->GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 0);
    EXPECT_FALSE(h.view->CanScroll());
    EXPECT_EQ(h.view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(h.view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    SetImage(*h.view, 1000, 80, Gradient);
    EXPECT_EQ(h.view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The horizontal bar takes room from the client height.
    EXPECT_LT(h.view->GetUsableClientHeight(), 100);
    // The image is still 1000 pixels wide, but ssVertical does not allow a horizontal bar, so the
    // bar goes and the client gets its full height of 100 back.
    h.view->SetScrollBars(ssVertical);
    EXPECT_EQ(h.view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(h.view->GetUsableClientHeight(), 100);
}

TEST(ImagingView, ScrollCodes) {
    struct Case {
        TImagingView::TScrollCode code;
        double zoom;
        int lineStep, pageStep;
        int expect;  // new ViewX from 300 (-1: the maximum, -2 / -3: plus / minus the client width)
    };
    // Steps count in image pixels and are scaled by the zoom: the default line step moves 3 at
    // zoom 300, a step of 4 moves 12, and a page step of 10 at zoom 200 moves 20. A page step of
    // -1 means the client width.
    const Case cases[] = {
        {TImagingView::scLineDown, 100, -1, -1, 301},  {TImagingView::scLineUp, 100, -1, -1, 299},
        {TImagingView::scLineDown, 300, -1, -1, 303},  {TImagingView::scLineDown, 300, 4, -1, 312},
        {TImagingView::scPageDown, 100, -1, -1, -2},   {TImagingView::scPageUp, 100, -1, -1, -3},
        {TImagingView::scPageDown, 200, -1, 10, 320},  {TImagingView::scTop, 100, -1, -1, 0},
        {TImagingView::scBottom, 100, -1, -1, -1},     {TImagingView::scEndScroll, 100, -1, -1, 300},
    };
    for (const auto& c : cases) {
        ViewHost h(200, 100);
        SetImage(*h.view, 2000, 300, Gradient); // tall enough for both scroll bars
        h.view->SetZoom(c.zoom);
        h.view->HScrollBarParams.LineStep = c.lineStep;
        h.view->HScrollBarParams.PageStep = c.pageStep;
        h.view->ScrollTo(300, 0);
        // The expected values are counted from 300, so a start that was clamped would make the
        // rest meaningless.
        ASSERT_EQ(h.view->GetViewX(), 300);
        h.view->HandleScroll(true, c.code, 0);
        int mx, my;
        h.view->GetMaxViewXY(mx, my);
        const int cw = h.view->GetUsableClientWidth();
        // The placeholders are resolved only now, since the maximum and the client width depend on
        // the zoom and on the bars shown. The client is at most 200 wide, so a page either way
        // from 300 stays clear of both ends.
        const int expect = c.expect == -1 ? mx : c.expect == -2 ? 300 + cw : c.expect == -3 ? 300 - cw : c.expect;
        EXPECT_EQ(h.view->GetViewX(), expect) << "code " << c.code << " zoom " << c.zoom;
    }
}

TEST(ImagingView, ThumbPositionUsesTheScrollFactor) {
    ViewHost h(200, 100);
    SetImage(*h.view, 2000, 100, Gradient);
    // The factor turns a bar position into view pixels, and dividing by it gives the position
    // back. Both directions cut off the fraction.
    const double f = h.view->HScrollFactor();
    EXPECT_GT(f, 0);
    h.view->HandleScroll(true, TImagingView::scThumbPosition, 10000);
    EXPECT_EQ(h.view->GetViewX(), TruncInt(10000 * f));
    EXPECT_EQ(h.view->horizontalScrollBar()->value(), TruncInt(h.view->GetViewX() / f));
    h.view->HScrollBarParams.Tracking = false;
    // With Tracking off, dragging the thumb does not move the view, which stays where the earlier
    // scThumbPosition put it.
    h.view->HandleScroll(true, TImagingView::scThumbTrack, 20000);
    EXPECT_EQ(h.view->GetViewX(), TruncInt(10000 * f));
}

TEST(ImagingView, Wheel) {
    ViewHost h(200, 100);
    SetImage(*h.view, 1000, 1000, Gradient);
    // With action 0 the wheel is not handled: the call returns false and the zoom stays.
    h.view->MouseWheelParams.Action = 0;
    EXPECT_FALSE(h.view->HandleWheel(120, 10, 10));
    EXPECT_EQ(h.view->GetZoom(), 100);
    h.view->MouseWheelParams = TPxMouseWheelParams{};  // defaults: zoom by 8 per cent
    EXPECT_TRUE(h.view->HandleWheel(120, 10, 10));     // away from the user: out
    EXPECT_EQ(h.view->GetZoom(), 92);
    // The step is 8 per cent of the current zoom, so a turn out and a turn back do not cancel: 100
    // goes to 92, and 8 per cent of 92 is only 7, which gives 99.
    h.view->HandleWheel(-120, 10, 10);
    EXPECT_EQ(h.view->GetZoom(), 99);  // 92 + Round(7.36)
    h.view->MouseWheelParams.Action = 1;
    h.view->MouseWheelParams.Variation = 0;
    // The zooming above may have moved the origin, so the scroll is measured from here and not
    // from 0.
    const int y0 = h.view->GetViewY();
    h.view->HandleWheel(-120, 0, 0);  // towards the user: down by Amount pixels at zoom below 200
    EXPECT_EQ(h.view->GetViewY(), y0 + 8);
}

// A wheel turn as the toolkit delivers it to the drawing area (or to a bar).
void Turn(QWidget* target, QPoint angle) {
    // The pixel delta is left empty, so the turn is told by the angle alone: y for the wheel, x
    // for a tilt.
    QWheelEvent e(QPointF(20, 20), QPointF(20, 20), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    // sendEvent delivers at once, so the result can be checked as soon as Turn returns.
    QApplication::sendEvent(target, &e);
}

TEST(ImagingView, WheelZoomStopsAtTheLimit) {
    ViewHost h(200, 100);
    SetImage(*h.view, 300, 200, Gradient);
    // At 8 per cent a turn, a thousand turns would multiply the zoom by more than 10 to the 33rd,
    // so only a limit can end the growth.
    for (int i = 0; i < 1000; ++i) Turn(h.view->viewport(), QPoint(0, -120));
    EXPECT_EQ(h.view->GetZoom(), TImagingView::MaxZoom);
    // The view still maps and draws at the limit, and zooms out again.
    EXPECT_EQ(h.view->ScreenToBitmapX(h.view->BitmapToScreenX(150)), 150);
    h.view->RenderNow();
    Turn(h.view->viewport(), QPoint(0, 120));
    EXPECT_LT(h.view->GetZoom(), TImagingView::MaxZoom);
    // SetZoom has the limit too: a value above it is cut to MaxZoom, not ignored as zero and
    // negative values are.
    h.view->SetZoom(1e9);
    EXPECT_EQ(h.view->GetZoom(), TImagingView::MaxZoom);
}

TEST(ImagingView, HorizontalWheelAndTheWheelOverABarScroll) {
    ViewHost h(200, 100);
    SetImage(*h.view, 1000, 1000, Gradient);
    Turn(h.view->viewport(), QPoint(-120, 0)); // tilt right
    EXPECT_EQ(h.view->GetZoom(), 100);
    const int dx = h.view->GetViewX();
    // The step is 8 per cent of the visible width, rounded to a whole pixel: a client 184 wide
    // would give 14.72, so 15.
    EXPECT_EQ(dx, RoundEven(h.view->GetUsableClientWidth() * 0.08));
    Turn(h.view->viewport(), QPoint(120, 0));
    EXPECT_EQ(h.view->GetViewX(), 0);
    // Over a bar the wheel scrolls that bar's axis by the same visible step.
    Turn(h.view->verticalScrollBar(), QPoint(0, -120));
    EXPECT_EQ(h.view->GetZoom(), 100);
    EXPECT_EQ(h.view->GetViewY(), RoundEven(h.view->GetUsableClientHeight() * 0.08));
    // The same upright turn that scrolls down over the vertical bar scrolls sideways here, and
    // lands where the tilt did.
    Turn(h.view->horizontalScrollBar(), QPoint(0, -120));
    EXPECT_EQ(h.view->GetViewX(), dx);
}

TEST(ImagingView, Extents) {
    ViewHost h(200, 100);
    SetImage(*h.view, 301, 151, Gradient);
    h.view->SetZoom(50);
    // 301 pixels at zoom 50 are 150.5, cut to 150, plus 1. The rest is the part of the control
    // that the client does not get. Without scroll bars that part is nothing and 151 remains.
    EXPECT_EQ(h.view->GetExtentWidth(), TruncInt(301 / 100.0 * 50) + 1 + h.view->width() -
                                             h.view->GetUsableClientWidth());
    EXPECT_EQ(h.view->GetExtentHeight(), 75 + 1 + h.view->height() - h.view->GetUsableClientHeight());
    h.view->SetScrollBars(ssNone);
    EXPECT_EQ(h.view->GetExtentWidth(), 151);
}

TEST(ImagingView, UnparentedViewUsesAClientOf50) {
    test::App();
    // With no parent window the client counts as 50 x 50, whatever size the widget itself has.
    TImagingView v;
    EXPECT_FALSE(v.HasParentWindow());
    EXPECT_EQ(v.GetUsableClientWidth(), 50);
    EXPECT_EQ(v.GetUsableClientHeight(), 50);
}

TEST(ImagingView, UpdateLockNesting) {
    ViewHost h;
    h.view->LockUpdate();
    h.view->LockUpdate();
    // Both unlock calls return the number of locks still held: two locks leave 1, then 0. A
    // further call stays at 0, so a surplus unlock cannot upset the next lock.
    EXPECT_EQ(h.view->UnlockUpdateNoPaint(), 1);
    EXPECT_EQ(h.view->UnlockUpdate(), 0);
    EXPECT_EQ(h.view->UnlockUpdate(), 0);  // not below zero
}

TEST(ImagingView, ChangeListeners) {
    test::App();
    // Declared outside the block, because the view's destructor still calls the listeners that
    // write to it.
    std::vector<std::string> calls;
    {
        TImagingView v;
        const auto a = v.AddChangeListener([&](void*, bool d) { calls.push_back(d ? "a-destroy" : "a"); });
        v.AddChangeListener([&](void*, bool d) { calls.push_back(d ? "b-destroy" : "b"); });
        // Handles that were never given out are ignored, as is the second removal of a further
        // down, so the count stays right.
        v.RemoveChangeListener(-1);
        v.RemoveChangeListener(12345);
        EXPECT_EQ(v.ChangeListenerCount(), 2);
        v.SetLegacyBitmap(false);  // the image object behind GetTBitmap changes
        EXPECT_EQ(v.GetTBitmap(), nullptr);
        v.RemoveChangeListener(a);
        v.RemoveChangeListener(a);
        EXPECT_EQ(v.ChangeListenerCount(), 1);
        v.AddChangeListener([&](void*, bool d) { calls.push_back(d ? "c-destroy" : "c"); });
    }
    // The one change reaches a and b in the order they were added. By the end a is gone and c has
    // joined, so the destructor calls b and c with the destroy flag set.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b-destroy", "c-destroy"}));
}

TEST(ImagingView, ResolutionAndFrame) {
    ViewHost h;
    h.view->SetDPI(72, 72);
    // A zero leaves that axis as it was: 72 stays for x while y becomes 300.
    h.view->SetDPI(0, 300);
    EXPECT_EQ(h.view->GetDpiX(), 72);
    EXPECT_EQ(h.view->GetDpiY(), 300);
    // On a new view bsNone and SetCtl3D(true) must not rebuild the frame; bsSingle then costs
    // exactly one rebuild.
    const int rebuilds = h.view->FrameRebuildCount();
    h.view->SetBorderStyle(bsNone);
    h.view->SetCtl3D(true);
    EXPECT_EQ(h.view->FrameRebuildCount(), rebuilds);
    h.view->SetBorderStyle(bsSingle);
    EXPECT_EQ(h.view->FrameRebuildCount(), rebuilds + 1);
}

TEST(ImagingView, RemoveAlphaChannelMerges) {
    ViewHost h;
    h.view->SetBackground(0x00336699);  // red 0x99, green 0x66, blue 0x33
    SetImage(*h.view, 4, 3, [](int x, int) { return x % 2 ? 0xFFFFFFu : 0u; });
    TPxBitmap* alpha = h.view->GetAlphaChannel();
    // Alpha 0 lets the background through completely, so the black and the white columns must both
    // come out in the background colour. Rows hold blue, green and red in that order, the reverse
    // of the colour value's bytes.
    alpha->Fill(0);
    h.view->RemoveAlphaChannel(true);
    EXPECT_FALSE(h.view->HasAlphaChannel());
    for (int y = 0; y < 3; ++y) {
        auto* row = static_cast<uint8_t*>(h.view->GetPxBitmap()->GetScanline(y));
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(row[x * 3 + 0], 0x33);
            EXPECT_EQ(row[x * 3 + 1], 0x66);
            EXPECT_EQ(row[x * 3 + 2], 0x99);
        }
    }
    // Half alpha over black from white: b + (255 - b) x 128 / 256.
    h.view->SetBackground(0);
    SetImage(*h.view, 2, 1, [](int, int) { return 0xFFFFFFu; });
    h.view->GetAlphaChannel()->Fill(128);
    h.view->RemoveAlphaChannel(true);
    // 255 x 128 / 256 is 127.5 and the fraction is cut off; rounding, or dividing by 255, would
    // give 128.
    EXPECT_EQ(static_cast<uint8_t*>(h.view->GetPxBitmap()->GetScanline(0))[0], 127);
}

TEST(ImagingView, ImageSizeChangeDropsTheSelectionAndResizesAlpha) {
    ViewHost h;
    SetImage(*h.view, 10, 10, Gradient);
    // The 7 marks the old channel. Reading 255 at the new size shows that the channel was filled
    // afresh and not carried over.
    h.view->GetAlphaChannel()->Fill(7);
    h.view->SelectionPresent = true;
    SetImage(*h.view, 20, 12, Gradient);
    EXPECT_FALSE(h.view->SelectionPresent);
    TPxBitmap* alpha = h.view->GetAlphaChannel();
    EXPECT_EQ(alpha->GetWidth(), 20);
    EXPECT_EQ(alpha->GetHeight(), 12);
    EXPECT_EQ(static_cast<uint8_t*>(alpha->GetScanline(0))[0], 255);
}

TEST(ImagingView, BlankAndEmptyImage) {
    ViewHost h;
    h.view->SetBackground(clWhite);
    SetImage(*h.view, 10, 10, Gradient);
    EXPECT_FALSE(h.view->IsEmptyImage());
    // Blank leaves a single pixel in the background colour rather than no bitmap, so IsEmptyImage
    // has to be asked instead of testing for a width of 0.
    h.view->Blank();
    EXPECT_TRUE(h.view->IsEmptyImage());
    EXPECT_EQ(h.view->GetPxBitmap()->GetWidth(), 1);
    EXPECT_EQ(static_cast<uint8_t*>(h.view->GetPxBitmap()->GetScanline(0))[1], 255);
}

TEST(ImagingView, AssignCopiesImageBackgroundAndResolution) {
    ViewHost a, b;
    SetImage(*a.view, 7, 5, Gradient);
    a.view->SetBackground(clWhite);
    a.view->SetDPI(150, 300);
    int imageChanges = 0;
    b.view->OnImageChange = [&](void*) { ++imageChanges; };
    b.view->Assign(a.view);
    EXPECT_EQ(b.view->GetPxBitmap()->GetWidth(), 7);
    EXPECT_EQ(b.view->GetBackground(), clWhite);
    EXPECT_EQ(b.view->GetDpiY(), 300);
    EXPECT_EQ(imageChanges, 1);
    // The last pixel of the last row: its green byte is the y coordinate, 4.
    EXPECT_EQ(static_cast<uint8_t*>(b.view->GetPxBitmap()->GetScanline(4))[6 * 3 + 1], 4);
}

TEST(ImagingView, SetCurrentLayerOutOfRangeDoesNothing) {
    ViewHost h;
    int changes = 0;
    h.view->AddChangeListener([&](void*, bool) { ++changes; });
    TPxBitmap* image = h.view->GetPxBitmap();
    h.view->SetCurrentLayer(5);
    h.view->SetCurrentLayer(-1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(h.view->GetPxBitmap(), image);
    // A layer in range does notify, which shows that the listener was connected and that the
    // silence before came from the rejected indexes.
    h.view->SetCurrentLayer(0);
    EXPECT_EQ(changes, 1);
}

TEST(ImagingView, PostedUpdateRunsOnTheViewThread) {
    ViewHost h;
    SetImage(*h.view, 10, 10, Gradient);
    // The bitmap changes behind the view's back, and its geometry follows once the posted update
    // is delivered.
    h.view->GetPxBitmap()->Allocate(30, 10, Pixel24RGB);  // as a worker thread's load would
    h.view->PostUpdate();
    QCoreApplication::sendPostedEvents(h.view);
    EXPECT_EQ(h.view->Geometry().ViewImageWidth, 30);
}

// A call posted from another thread runs on the view's thread, and not at
// all when the view goes first.
TEST(ImagingView, PostedCallsRunOnTheViewThreadOrNotAtAll) {
    std::thread::id ranOn;
    bool orphanRan = false;
    {
        ViewHost h;
        // The thread is joined first, so the call is already queued when the events are sent, and
        // it runs on the thread that sends them.
        std::thread([&] { h.view->Post([&] { ranOn = std::this_thread::get_id(); }); }).join();
        QCoreApplication::sendPostedEvents(h.view);
        EXPECT_TRUE(ranOn == std::this_thread::get_id());
        // Still queued when the block ends and the view is destroyed. The flag lives outside the
        // block, so that it can be checked after the view is gone.
        h.view->Post([&] { orphanRan = true; });
    }
    // Sent for every receiver and not just one view, so the call would show up even if it had been
    // queued on another object.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(orphanRan);
}

} // namespace
} // namespace sx
