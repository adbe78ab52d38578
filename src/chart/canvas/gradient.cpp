/*
 * Paints colour gradients as runs of solid fills: bands, one-pixel strips or shrinking ellipses,
 * each a step further between two colours. Draw takes a gradient's settings, clips for rounded
 * corners, splits the rectangle where a middle colour is used and hands each part to GradientFill,
 * or the whole to DrawRadial. GradientFill sends a radial request back through Draw, which ends in
 * DrawRadial and so doesn't loop. The polygon and plane fills wrap a clip around Draw.
 */
#include "chart/canvas/gradient.h"

#include "chart/canvas/pixelvalues.h"
#include "core/pxhelpers.h"

#include <algorithm>
#include <cmath>

namespace sx {

namespace {


// Channels beyond a byte keep their low byte, as the platform's RGB does.
TColor Rgb(int64_t r, int64_t g, int64_t b) { return TColor((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16); }

// Afterwards width and height are zero or more, which the step counts below rely on.
TRect OrderedRect(TRect r) {
    if (r.Right < r.Left) std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
    return r;
}

TRect ClampedRect(const TRect& r) {
    return {ClampPixel(r.Left), ClampPixel(r.Top), ClampPixel(r.Right), ClampPixel(r.Bottom)};
}

// The mean of the three channels in whole numbers, with system colours resolved first: 255, 0, 0
// gives 255 / 3 = 85 in each channel.
TColor Grey(TColor c) {
    const TColor rgb = ResolvedRgb(c);
    const int g = ((rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF)) / 3;
    return Rgb(g, g, g);
}

// The radial form: ellipses from the outside in, on the end colour.
void DrawRadial(const TCustomPlotGradient& g, TPlotCanvas3D& canvas, TRect r) {
    r = OrderedRect(ClampedRect(r));
    canvas.ClipToRect(r);
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    // One step per pixel of the longer side, up to 255: 300 x 100 gives 255, 40 x 20 gives 40.
    int a = std::min(255, std::max(w, h));
    const TDevicePen oldPen = canvas.Pen();
    const TDeviceBrush oldBrush = canvas.Brush();
    // The destructor covers the early return below as well as the normal end. Of the pen only the
    // style is put back; the clip set above is removed last.
    struct TRestore {
        TPlotCanvas3D& canvas;
        const TDevicePen& pen;
        const TDeviceBrush& brush;
        ~TRestore() {
            canvas.SetDeviceBrush(brush);
            TDevicePen p = canvas.Pen();
            p.Style = pen.Style;
            canvas.SetDevicePen(p);
            canvas.RemoveClip();
        }
    } restore{canvas, oldPen, oldBrush};
    // This happens only when both sides are zero, and k would then divide by zero.
    if (a <= 0) return;
    const double k = 1.0 / a;
    // The stored colours, system colours not resolved.
    const TColor sc = g.StartColor(), ec = g.EndColor();
    const int sr = sc & 0xFF, sg = (sc >> 8) & 0xFF, sb = (sc >> 16) & 0xFF;
    const int dr = (ec & 0xFF) - sr, dg = ((ec >> 8) & 0xFF) - sg, db = ((ec >> 16) & 0xFF) - sb;
    const bool linear = g.Balance() == 50;
    TDevicePen pen = oldPen;
    pen.Style = gdi::PS_NULL;
    canvas.SetDevicePen(pen);
    TDeviceBrush brush;
    brush.Color = ResolvedRgb(ec);
    canvas.SetDeviceBrush(brush);
    // The corners that no ellipse reaches keep this end colour.
    canvas.FillRect(r);
    // k keeps the value of the full count.
    if (w % 2 != 0 || h % 2 != 0) --a;
    const double cx = g.RadialX() + 1 + (double(r.Left) + r.Right) * 0.5;
    const double cy = g.RadialY() + 1 + (double(r.Top) + r.Bottom) * 0.5;
    // The largest ellipse comes first, so each smaller one leaves just a ring of the one before
    // it. In the linear case s = 0 is the pure start colour.
    for (int s = a; s >= 0; --s) {
        if (linear) {
            brush.Color = Rgb(sr + Round(k * dr * s), sg + Round(k * dg * s), sb + Round(k * db * s));
        } else {
            const double f = BalancedFraction(a, g.Balance(), s);
            brush.Color = Rgb(sr + Round(dr * f), sg + Round(dg * f), sb + Round(db * f));
        }
        canvas.SetDeviceBrush(brush);
        // The half-axes keep the proportions of the box: for 200 x 100 in 200 steps, s = 100 gives
        // 50 and 25.
        const double rx = k * w * 0.5 * s, ry = k * h * 0.5 * s;
        canvas.Ellipse(ClampPixel(cx - rx), ClampPixel(cy - ry), ClampPixel(cx + rx), ClampPixel(cy + ry));
    }
}

TRect BoundsOf(const std::array<TPoint, 4>& p) {
    TRect b{p[0].X, p[0].Y, p[0].X, p[0].Y};
    for (const TPoint& q : p) {
        b.Left = std::min(b.Left, q.X), b.Right = std::max(b.Right, q.X);
        b.Top = std::min(b.Top, q.Y), b.Bottom = std::max(b.Bottom, q.Y);
    }
    return b;
}

} // namespace

// The result is exactly 1 at i = n but above 0 at i = 0: for n = 3 and balance 100 the exponent is
// 2, so step 0 gives 0.25 ^ 2 = 0.0625. Balance 50 would give the exponent 1.25, not a straight
// line, which is why callers treat 50 apart.
double BalancedFraction(int n, int balance, int i) {
    return std::pow(double(i + 1) / double(n + 1), 0.5 + 0.015 * balance);
}

void TPlotCanvas3D::GradientFill(const TRect& rect, TColor start, TColor end, TGradientDirection direction,
                                 int balance) {
    const TRect r = OrderedRect(Px(rect));
    if (direction == gdRadial) {
        TPlotGradient radial;
        radial.SetDirection(gdRadial);
        radial.SetStartColor(start);
        radial.SetEndColor(end);
        radial.Draw(*this, r, 0);
        return;
    }
    // Step 0 below takes the colour held in start. After this swap one set of loops serves
    // opposite directions.
    if (direction != gdTopBottom && direction != gdLeftRight) std::swap(start, end);
    const TColor s = ResolvedRgb(start), e = ResolvedRgb(end);
    const int sr = s & 0xFF, sg = (s >> 8) & 0xFF, sb = (s >> 16) & 0xFF;
    const int dr = (e & 0xFF) - sr, dg = ((e >> 8) & 0xFF) - sg, db = ((e >> 16) & 0xFF) - sb;
    const TDeviceBrush saved = FDevice->Brush();
    bool selected = false;
    TDeviceBrush band;
    // Band i of n in its colour; a new brush only when the colour changes.
    auto paint = [&](int64_t i, int64_t n, const TRect& box) {
        TColor c;
        // A centre fill of a box at most one pixel each way has n = 0; the division below must not
        // see it.
        if (n <= 0) {
            c = s;
        } else if (balance == 50) {
            // Whole-number steps: from 0 to 255, step 1 of 3 gives 85. The 64-bit i keeps the
            // product from overflowing.
            c = Rgb(sr + i * dr / n, sg + i * dg / n, sb + i * db / n);
        } else {
            const double f = BalancedFraction(int(n), balance, int(i));
            c = Rgb(sr + Round(dr * f), sg + Round(dg * f), sb + Round(db * f));
        }
        // The flag forces the first selection, when band.Color is still a default that might
        // happen to equal c.
        if (!selected || c != band.Color) {
            band.Color = c;
            FDevice->SelectBrush(band);
            selected = true;
        }
        // The strips of the sweeps may reach past the rectangle by a pixel.
        const TRect cut{std::max(box.Left, r.Left), std::max(box.Top, r.Top), std::min(box.Right, r.Right),
                        std::min(box.Bottom, r.Bottom)};
        if (cut.Right > cut.Left && cut.Bottom > cut.Top) FDevice->PatBlt(cut);
    };
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    switch (direction) {
    case gdTopBottom:
    case gdBottomTop:
    case gdLeftRight:
    case gdRightLeft: {
        // Band 0 at the bottom (or right) edge.
        const bool vertical = direction == gdTopBottom || direction == gdBottomTop;
        const int extent = vertical ? h : w;
        const int bands = std::min(extent, 256);
        // An extent of 0 or 1 leaves no step between the colours, so nothing is painted.
        if (bands - 1 <= 0) break;
        int64_t before = 0;
        for (int i = 0; i < bands; ++i) {
            // Each edge is worked out from the whole extent, so rounding doesn't pile up and the
            // last band ends at the far edge. An extent of 1000 in 256 bands gives edges at 3, 7,
            // 11 and so on.
            const int64_t reach = (int64_t(i) + 1) * extent / bands;
            const int a = int((vertical ? r.Bottom : r.Right) - reach);
            const int b = int((vertical ? r.Bottom : r.Right) - before);
            paint(i, bands - 1, vertical ? TRect{r.Left, a, r.Right, b} : TRect{a, r.Top, b, r.Bottom});
            before = reach;
        }
        break;
    }
    case gdFromTopLeft:
    case gdFromBottomLeft: {
        const bool fromTop = direction == gdFromTopLeft;
        const int64_t n = int64_t(w) + h;
        if (n <= 0) break;
        int i = 0, j = 0, y = fromTop ? r.Top : r.Bottom;
        // Each turn paints an L around the corner: a column at x and, while rows remain, a row at
        // y in the same colour. Both counters advance until the shorter side is used up, then one
        // goes on alone, so index rises by two a turn and later by one.
        for (;;) {
            const int64_t index = int64_t(i) + j;
            const int x = r.Left + i;
            paint(index, n, fromTop ? TRect{x, r.Top, x + 1, y} : TRect{x, y, x + 1, r.Bottom});
            if (j < h) {
                ++j;
                if (fromTop) {
                    paint(index, n, {r.Left, y, x + 1, y + 1});
                    if (y < r.Bottom) ++y;
                } else {
                    paint(index, n, {r.Left, y - 1, x + 1, y});
                    if (y > r.Top) --y;
                }
            }
            if (i < w) ++i;
            if (i >= w && j >= h) break;
        }
        break;
    }
    case gdFromCenter: {
        const int h2 = h / 2, w2 = w / 2;
        const int64_t n = int64_t(w2) + h2;
        int c = 0, d = 0;
        // Each turn paints a one-pixel frame of four strips, from the outer edge inwards. On a box
        // that isn't square one pair of sides stops moving first.
        for (;;) {
            const int64_t index = int64_t(c) + d;
            const int top = r.Top + c, bottom = r.Bottom - c, left = r.Left + d, right = r.Right - d;
            paint(index, n, {left, top, left + 1, bottom});
            paint(index, n, {right - 1, top, right, bottom});
            paint(index, n, {left, top, right, top + 1});
            paint(index, n, {left, bottom - 1, right, bottom});
            // The last step has both counters at their limits: an odd size
            // gets its middle strip.
            if (c >= h2 && d >= w2) break;
            if (c < h2) ++c;
            if (d < w2) ++d;
        }
        break;
    }
    case gdRadial: break;
    }
    if (selected) FDevice->SelectBrush(saved);
}

void TCustomPlotGradient::Draw(TPlotCanvas3D& canvas, const TRect& rect, int roundCornerSize) const {
    TColor start = FStartColor, end = FEndColor, mid = FMidColor;
    if (canvas.Monochrome()) {
        start = Grey(start);
        end = Grey(end);
        mid = Grey(mid);
    }
    if (roundCornerSize > 0) canvas.ClipRoundRect(rect, roundCornerSize);
    const TRect r = OrderedRect(ClampedRect(rect));
    if (FDirection == gdRadial) {
        DrawRadial(*this, canvas, r);
    } else if (FUseMiddle) {
        // The seam belongs to the lower or right half, so the halves touch without overlapping.
        // The sums are taken in 64 bits before halving.
        const int my = int((int64_t(r.Top) + r.Bottom) / 2), mx = int((int64_t(r.Left) + r.Right) / 2);
        const TRect upper{r.Left, r.Top, r.Right, my}, lower{r.Left, my, r.Right, r.Bottom};
        const TRect left{r.Left, r.Top, mx, r.Bottom}, right{mx, r.Top, r.Right, r.Bottom};
        // The colours are ordered so that both halves have the middle colour at the seam. For
        // gdTopBottom the lower half runs upwards from start to mid and the upper one from mid to
        // end. Each half is linear; FBalance counts only without a middle colour.
        switch (FDirection) {
        case gdTopBottom:
            canvas.GradientFill(upper, mid, end, FDirection, 50);
            canvas.GradientFill(lower, start, mid, FDirection, 50);
            break;
        case gdBottomTop:
            canvas.GradientFill(upper, start, mid, FDirection, 50);
            canvas.GradientFill(lower, mid, end, FDirection, 50);
            break;
        case gdLeftRight:
            canvas.GradientFill(left, mid, end, FDirection, 50);
            canvas.GradientFill(right, start, mid, FDirection, 50);
            break;
        case gdRightLeft:
            canvas.GradientFill(left, start, mid, FDirection, 50);
            canvas.GradientFill(right, mid, end, FDirection, 50);
            break;
        default: canvas.GradientFill(r, start, end, FDirection, 50); break;
        }
    } else {
        canvas.GradientFill(r, start, end, FDirection, FBalance);
    }
    if (roundCornerSize > 0) canvas.RemoveClip();
}

void GradientFillPolygon(const TCustomPlotGradient& gradient, TPlotCanvas3D& canvas,
                         const std::array<TPoint, 4>& points) {
    // The clip must go on first, since Draw fills the whole bounding rectangle. Corner size 0
    // keeps Draw from adding a clip of its own.
    canvas.ClipPolygon(points);
    gradient.Draw(canvas, BoundsOf(points), 0);
    canvas.RemoveClip();
}

void GradientFillPlane(const TCustomPlotGradient& gradient, TPlotCanvas3D& canvas,
                       const std::array<TPoint, 4>& points, int z) {
    std::array<TPoint, 4> projected;
    for (size_t i = 0; i < 4; ++i) projected[i] = canvas.ProjectPoint(points[i].X, points[i].Y, z);
    GradientFillPolygon(gradient, canvas, projected);
}

} // namespace sx
