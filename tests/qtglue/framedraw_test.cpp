// Frames, shadows, the GDI rule for line ends, and the owner window.
#include "qtglue/framedraw.h"

#include "qtglue/canvas.h"
#include "qtglue/ownerwindow.h"
#include "qtapp.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace sx;

namespace {

constexpr QRgb kBack = qRgb(10, 20, 30);

// Paints on a fresh image filled with kBack.
template <typename Paint> QImage Painted(int w, int h, Paint paint) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kBack);
    {
        TCanvas canvas(&img);
        paint(canvas);
    }
    return img;
}

int Gray(long double t) { return int(std::trunc(std::exp(t) / std::exp(1.0L) * 255)); }

TEST(Canvas, LinesLeaveOutTheirEndPoint) {
    const QImage img = Painted(12, 12, [](TCanvas& c) {
        c.SetPenColor(Qt::white);
        c.MoveTo(1, 1);
        c.LineTo(5, 1);
        c.MoveTo(8, 8);
        c.LineTo(8, 3);
        c.MoveTo(2, 4);
        c.LineTo(6, 8);
    });
    for (int x = 1; x <= 4; ++x) EXPECT_EQ(img.pixel(x, 1), qRgb(255, 255, 255)) << x;
    EXPECT_EQ(img.pixel(5, 1), kBack);
    for (int y = 4; y <= 8; ++y) EXPECT_EQ(img.pixel(8, y), qRgb(255, 255, 255)) << y;
    EXPECT_EQ(img.pixel(8, 3), kBack);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(img.pixel(2 + k, 4 + k), qRgb(255, 255, 255)) << k;
    EXPECT_EQ(img.pixel(6, 8), kBack);
}

TEST(FrameDraw, ThreeDFrame) {
    const QImage img = Painted(10, 10, [](TCanvas& c) { Draw3DFrame(c, 1, 2, 7, 8, clWhite, clGray); });
    const QRgb white = qRgb(255, 255, 255), gray = qRgb(128, 128, 128);
    for (int y = 3; y <= 7; ++y) EXPECT_EQ(img.pixel(1, y), white) << y;  // left edge
    for (int x = 1; x <= 6; ++x) EXPECT_EQ(img.pixel(x, 2), white) << x;  // top edge
    for (int x = 1; x <= 6; ++x) EXPECT_EQ(img.pixel(x, 8), gray) << x;   // bottom edge, its left corner too
    for (int y = 3; y <= 8; ++y) EXPECT_EQ(img.pixel(7, y), gray) << y;   // right edge
    EXPECT_EQ(img.pixel(7, 2), kBack);                                     // the top-right corner is left out
    EXPECT_EQ(img.pixel(4, 5), kBack);
}

TEST(FrameDraw, ShadowKinds) {
    // A strip of width 6 right of an image, rows 10..39.
    const int x1 = 20, x2 = 25, y1 = 10, y2 = 39, n = 6, m = 30;
    const QImage ramp = Painted(40, 50, [&](TCanvas& c) { DrawShadowRight(c, x1, y1, x2, y2, 2); });
    EXPECT_EQ(qRed(ramp.pixel(x1, y1 + n)), 93); // dark next to the image
    EXPECT_EQ(Gray(0), 93);
    for (int k = 0; k < n; ++k) {
        const int v = Gray(static_cast<long double>(k) / n);
        EXPECT_EQ(ramp.pixel(x1 + k, y1 + n), qRgb(v, v, v)) << k;
        EXPECT_EQ(ramp.pixel(x1 + k, y1 + n - 1), kBack) << k;
        // Column k ends at y2 - n + k + 2: the lower end slants.
        EXPECT_EQ(ramp.pixel(x1 + k, y2 - n + k + 2), qRgb(v, v, v)) << k;
        EXPECT_EQ(ramp.pixel(x1 + k, y2 - n + k + 3), kBack) << k;
    }
    EXPECT_GT(Gray(5.0L / 6), 200);

    // The bottom twin is the same picture transposed.
    const QImage below = Painted(50, 40, [&](TCanvas& c) { DrawShadowBottom(c, y1, x1, y2, x2, 2); });
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(below.pixel(x, y), ramp.pixel(y, x)) << x << "," << y;

    const QImage filled = Painted(40, 50, [&](TCanvas& c) {
        c.SetBrushColor(Qt::red);
        DrawShadowRight(c, x1, y1, x2, y2, 1);
    });
    EXPECT_EQ(filled.pixel(x1, y1 + n), qRgb(255, 0, 0));
    EXPECT_EQ(filled.pixel(x2 - 1, y2), qRgb(255, 0, 0));
    EXPECT_EQ(filled.pixel(x1, y1 + n - 1), kBack);
    EXPECT_EQ(filled.pixel(x2, y2), kBack); // right and bottom edges exclusive, as FillRect is
    EXPECT_EQ(filled.pixel(x1, y2 + 1), kBack);

    const QImage fade = Painted(40, 50, [&](TCanvas& c) { DrawShadowRight(c, x1, y1, x2, y2, 3); });
    // Row 0 is white (its level is 255); lower rows take the brighter of the
    // column ramp and the row's level.
    EXPECT_EQ(fade.pixel(x1, y1), qRgb(255, 255, 255));
    const int j = 20, level = Gray(static_cast<long double>(m - 3 * j) / m);
    EXPECT_EQ(qRed(fade.pixel(x1, y1 + j)), std::max(Gray(0), level));
    EXPECT_EQ(qRed(fade.pixel(x1 + 4, y1 + j)), std::max(Gray(4.0L / 6), level));
    // From row m - n + 2 on, the start column moves right by one a row.
    EXPECT_EQ(fade.pixel(x1, y1 + m - n + 2), kBack);
    EXPECT_NE(fade.pixel(x1 + 1, y1 + m - n + 2), kBack);
    EXPECT_EQ(fade.pixel(x1 + 2, y1 + m), kBack);
    EXPECT_NE(fade.pixel(x1 + 6, y1 + m), kBack); // one column past x2, as the loop runs to n

    const QImage none = Painted(40, 50, [&](TCanvas& c) { DrawShadowRight(c, x1, y1, x2, y2, 4); });
    EXPECT_EQ(none.pixel(x1, y1 + n), kBack);
}

TEST(OwnerWindow, NearestWidgetsWindow) {
    EnsureQApplication();
    QWidget window;
    auto* child = new QWidget(&window);
    auto* grandchild = new QWidget(child);
    QObject plain;
    auto* component = new QObject(grandchild);
    EXPECT_EQ(OwnerWindowHandle(component), &window);
    EXPECT_EQ(OwnerWindowHandle(child), &window);
    EXPECT_EQ(OwnerWindowHandle(&window), &window);
    EXPECT_EQ(OwnerWindowHandle(&plain), nullptr);
    EXPECT_EQ(OwnerWindowHandle(nullptr), nullptr);
}

} // namespace
