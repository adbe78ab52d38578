// How the selection looks: the dashed border and the grips over the image,
// the dashes moving with the timer, no border while the view changes, and
// fill and veil in the buffer.
#include "view/imagingview.h"

#include "viewtestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>

#include <vector>

namespace sx {
namespace {

using test::SetImage;
using test::ViewHost;

constexpr uint32_t kImage = 0x3366CC;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

uint32_t Flat(int, int) { return kImage; }

QImage Grab(ViewHost& h) {
    h.parent->show();
    QCoreApplication::processEvents();
    return h.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

uint32_t At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

void Tick(ViewHost& h, int n) {
    for (int i = 0; i < n; ++i) h.timer->Fire();
}

void SelectBitmapRect(TImagingView& v, int x1, int y1, int x2, int y2) {
    v.SelectionBase = pxsbBitmap;
    v.SelectRect(x1, y1, x2, y2, 0);
    v.SelectionBase = pxsbClientArea;
}

// Lengths of the runs of equal pixels along a line; only the two border
// colours may appear.
std::vector<int> DashRuns(const QImage& img, int x0, int y0, int dx, int dy, int n) {
    std::vector<int> runs;
    uint32_t last = 1;
    for (int i = 0; i < n; ++i) {
        const uint32_t c = At(img, x0 + i * dx, y0 + i * dy);
        EXPECT_TRUE(c == kBlack || c == kWhite) << "pixel " << x0 + i * dx << "," << y0 + i * dy << " " << std::hex << c;
        if (c == last) ++runs.back();
        else runs.push_back(1);
        last = c;
    }
    return runs;
}

// A 100 x 50 image at zoom 200 fills the 200 x 100 client; the selection,
// columns 20..59 and rows 10..39, is drawn from (40, 20) to (119, 79).
struct Zoom200 : ViewHost {
    Zoom200() : ViewHost(200, 100) {
        view->SetScrollBars(ssNone);
        SetImage(*view, 100, 50, Flat);
        view->SetZoom(200);
        SelectBitmapRect(*view, 20, 10, 59, 39);
        Tick(*this, 2);  // the border waits two ticks after a zoom
    }
};

TEST(ViewSelectionPaint, DashedBorderAndGripsAtZoom200) {
    Zoom200 h;
    const QImage img = Grab(h);
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    img.save(SELTRIX_BINARY_DIR "/test-output/selection_zoom200.png");

    // Runs of four along the top edge (between the corner and the middle grip) and the left edge.
    for (const auto& runs : {DashRuns(img, 45, 20, 1, 0, 30), DashRuns(img, 40, 25, 0, 1, 20)}) {
        ASSERT_GE(runs.size(), 5u);
        for (size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], 4) << i;
    }
    EXPECT_EQ(At(img, 41, 30), kImage);  // one pixel wide
    EXPECT_EQ(At(img, 39, 30), kImage);
    EXPECT_EQ(At(img, 80, 50), kImage);

    // Grips: white squares with a black frame, half side 5, at the corners and edge middles.
    const int g = h.view->GripSize;
    const QPoint centres[] = {{40, 20}, {120, 20}, {120, 80}, {40, 80}, {80, 20}, {40, 50}, {120, 50}, {80, 80}};
    for (const QPoint& c : centres) {
        const int x = c.x(), y = c.y();
        for (const QPoint& p : {QPoint(x - g, y), QPoint(x + g - 1, y), QPoint(x, y - g), QPoint(x, y + g - 1),
                                QPoint(x - g, y - g), QPoint(x + g - 1, y + g - 1)})
            EXPECT_EQ(At(img, p.x(), p.y()), kBlack) << x << "," << y << " frame " << p.x() << "," << p.y();
        for (const QPoint& p : {QPoint(x, y), QPoint(x - g + 1, y), QPoint(x + g - 2, y - g + 1)})
            EXPECT_EQ(At(img, p.x(), p.y()), kWhite) << x << "," << y << " inside " << p.x() << "," << p.y();
    }
    EXPECT_NE(At(img, 40 - g - 1, 50), kBlack);  // outside the left middle grip
}

TEST(ViewSelectionPaint, TheDashesMoveWithTheTimer) {
    Zoom200 h;
    EXPECT_TRUE(h.timer->Enabled());
    const QImage before = Grab(h);
    const int counter = h.view->AnimationCounter();
    Tick(h, 2);
    EXPECT_EQ(h.view->AnimationCounter(), counter + 2);
    const QImage after = Grab(h);
    int differ = 0;
    for (int x = 45; x < 72; ++x) {
        EXPECT_EQ(At(after, x, 20), At(before, x + 2, 20)) << x;
        differ += At(after, x, 20) != At(before, x, 20);
    }
    EXPECT_GT(differ, 10);
    // Grips do not move.
    EXPECT_EQ(At(after, 40, 20), kWhite);

    // Another selection: the border leaves the old place.
    SelectBitmapRect(*h.view, 10, 5, 49, 29);
    const QImage moved = Grab(h);
    for (int x = 45; x < 72; ++x) EXPECT_EQ(At(moved, x, 20), kImage) << x;
    DashRuns(moved, 25, 10, 1, 0, 30);
}

// What the window shows: the backing store as the last paints left it.
QImage OnScreen(ViewHost& h) {
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(h.parent.get(), &request);
    const QPoint at = h.view->viewport()->mapTo(h.parent.get(), QPoint(0, 0));
    return h.parent->screen()
        ->grabWindow(h.parent->winId(), at.x(), at.y(), h.view->viewport()->width(), h.view->viewport()->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST(ViewSelectionPaint, ATickPaintsTheSamePictureAsAFullPaint) {
    for (bool rectangle : {true, false}) {
        Zoom200 h;
        if (!rectangle) {
            // A shape with a border of many runs: the corners of the rectangle cut off.
            TPxMask& m = *h.view->GetSelectionMask();
            for (int y = 10; y < 40; ++y) m.DrawHorizLine(0, 20, 20 + std::max(0, 5 - (y - 10)), y);
            h.view->SelectionRecord().Points.clear();
            h.view->Update();
        }
        Grab(h);
        for (int i = 0; i < 3; ++i) {
            Tick(h, 1);
            const QImage shown = OnScreen(h);
            EXPECT_EQ(shown, Grab(h)) << rectangle << " tick " << i;
        }
    }
}

TEST(ViewSelectionPaint, NoBorderWhileTheViewChanges) {
    ViewHost h(200, 100);
    h.view->SetScrollBars(ssNone);
    SetImage(*h.view, 200, 100, Flat);
    h.view->SetZoom(200);
    h.view->ScrollTo(0, 0);
    SelectBitmapRect(*h.view, 20, 10, 59, 39);
    Tick(h, 2);
    h.view->ScrollTo(10, 6);  // the top edge is now drawn at y 14 from x 30
    const QImage changing = Grab(h);
    for (int x = 35; x < 65; ++x) EXPECT_EQ(At(changing, x, 14), kImage) << x;
    EXPECT_EQ(At(changing, 30, 14), kWhite);  // the grips stay
    Tick(h, 2);
    const QImage settled = Grab(h);
    DashRuns(settled, 35, 14, 1, 0, 30);

    h.view->HideBorderWhileChanging = false;
    h.view->ScrollTo(0, 0);
    DashRuns(Grab(h), 45, 20, 1, 0, 30);
}

TEST(ViewSelectionPaint, OutlineOfAnyMaskFollowsTheMaskRoutine) {
    ViewHost h(160, 120);
    SetImage(*h.view, 90, 70, Flat);
    h.view->SetZoom(150);
    TPxMask& mask = *h.view->GetSelectionMask();
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x)
            if ((x - 40) * (x - 40) + (y - 30) * (y - 30) < 400 || (x > 70 && y > 50 && x < 85)) mask.SetPixel(x, y, 1);
    h.view->SelectionPresent = true;
    h.view->ShowSelection();
    h.view->Update();
    Tick(h, 5);
    const QImage img = Grab(h);

    // The buffer with the mask routine's outline at the view's phase.
    h.view->RenderNow();
    QImage expected = h.view->Buffer().copy();
    std::vector<uint8_t*> rows(static_cast<size_t>(expected.height()));
    for (int y = 0; y < expected.height(); ++y) rows[static_cast<size_t>(y)] = expected.scanLine(y);
    TPxRasterMaskCanvas canvas({expected.width(), expected.height(), rows.data()});
    const TViewGeometry& g = h.view->Geometry();
    mask.DrawOutline(canvas, g.ImageOffsetX, g.ImageOffsetY, g.DestWidth, g.DestHeight, g.SourceX, g.SourceY,
                     g.SourceWidth, g.SourceHeight, h.view->AnimationCounter(), clBlack, clWhite);
    expected = expected.convertToFormat(QImage::Format_RGB32);
    int border = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            ASSERT_EQ(At(img, x, y), At(expected, x, y)) << x << "," << y;
            border += At(img, x, y) == kBlack || At(img, x, y) == kWhite;
        }
    EXPECT_GT(border, 50);
}

TEST(ViewSelectionPaint, FillAndVeilGoIntoTheBuffer) {
    ViewHost h(100, 60);
    SetImage(*h.view, 100, 60, Flat);
    SelectBitmapRect(*h.view, 10, 10, 29, 29);
    h.view->RenderNow();
    EXPECT_EQ(test::BufferPixel(*h.view, 20, 20), kImage);

    h.view->SetSelectionOptions(kDefaultSelectionOptions | TPxSelectionOptions{pxsoFilled});
    h.view->RenderNow();
    EXPECT_EQ(test::BufferPixel(*h.view, 20, 20), kImage ^ 0xFFFFFFu);
    EXPECT_EQ(test::BufferPixel(*h.view, 50, 50), kImage);

    h.view->SetSelectionOptions(kDefaultSelectionOptions | TPxSelectionOptions{pxsoMarkOuter});
    h.view->RenderNow();
    EXPECT_EQ(test::BufferPixel(*h.view, 20, 20), kImage);
    EXPECT_EQ(test::BufferPixel(*h.view, 50, 50), kWhite);
    EXPECT_EQ(test::BufferPixel(*h.view, 51, 50), kImage);
    EXPECT_EQ(test::BufferPixel(*h.view, 50, 51), kImage);

    // Removing the selection renders the buffer again, without the veil.
    h.view->DeselectAll();
    EXPECT_EQ(At(Grab(h), 50, 50), kImage);
}

TEST(ViewSelectionPaint, TheTimerRunsWhileAnAnimatedBorderShows) {
    ViewHost h(100, 60);
    SetImage(*h.view, 100, 60, Flat);
    EXPECT_FALSE(h.timer->Enabled());
    SelectBitmapRect(*h.view, 10, 10, 29, 29);
    EXPECT_TRUE(h.timer->Enabled());
    h.view->DeselectAll();
    EXPECT_FALSE(h.timer->Enabled());

    h.view->SetSelectionOptions(kDefaultSelectionOptions - TPxSelectionOptions{pxsoAnimated});
    SelectBitmapRect(*h.view, 10, 10, 29, 29);
    EXPECT_FALSE(h.timer->Enabled());
    const int counter = h.view->AnimationCounter();
    Tick(h, 3);
    EXPECT_EQ(h.view->AnimationCounter(), counter);
}

} // namespace
} // namespace sx
