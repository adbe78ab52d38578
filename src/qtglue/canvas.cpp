/*
 * Draws GDI-style lines, shapes, text and images through a QPainter that is open on one paint
 * device from construction to destruction. Setters keep the state in the object and pass it on to
 * the painter, and the drawing calls read both. Lines and outlines go one of three ways: into
 * FPath while FInPath is set, through CollectPixelLine and DrawPixels for a one-pixel cosmetic
 * pen, or through Shape as a QPainterPath. The pixel way maps its points itself and paints with
 * the painter's transform reset, while Shape works in logical units under the mapping. Line and
 * shape painting under FRop2 sits between BeginRop and EndRop, and EndRop is due only after
 * BeginRop returned true.
 */
#include "qtglue/canvas.h"

#include "core/pxhelpers.h"

#include <QFontMetrics>
#include <QPainterPathStroker>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace sx {

// Red is taken from the low byte, green from the next and blue from the third, so 0x0000FF from
// ColorToRGB becomes pure red and 0xFF0000 pure blue.
QColor QColorOf(TColor colour) {
    const TColor rgb = ColorToRGB(colour);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

namespace {

// GDI's screen patterns of one-pixel styled lines, pixels on and off.
std::vector<int> PixelPattern(TCanvasPenStyle style) {
    // Runs alternate on and off, starting with on, and their sum is the period: Dash lights 18
    // pixels, skips 6 and repeats after 24. An empty list gives callers a period of 0, which they
    // take as every pixel lit.
    switch (style) {
    case TCanvasPenStyle::Dash: return {18, 6};
    case TCanvasPenStyle::Dot: return {3, 3};
    case TCanvasPenStyle::DashDot: return {9, 6, 3, 6};
    case TCanvasPenStyle::DashDotDot: return {9, 3, 3, 3, 3, 3};
    case TCanvasPenStyle::Alternate: return {1, 1};
    default: return {};
    }
}

// Relies on Qt numbering its line hatches in one unbroken run; solid, dense and texture brushes
// lie outside it.
bool IsHatch(Qt::BrushStyle s) { return s >= Qt::HorPattern && s <= Qt::DiagCrossPattern; }

// The composition of a binary raster operation on the pen or brush colour.
struct TRop {
    QPainter::CompositionMode Mode = QPainter::CompositionMode_SourceOver;
    QColor Forced;  // R2_BLACK, R2_WHITE
    // False when the operation leaves the destination as it is; BeginRop then tells its caller to
    // skip the drawing.
    bool Draws = true;
};

// Codes 1 and 16 ignore both the source and the destination, so they become a plain copy of a
// forced black or white. Code 13 and values out of range reach the default, a plain copy of the
// pen or brush colour.
TRop RopOf(int code) {
    using C = QPainter::CompositionMode;
    switch (code) {
    case 1: return {C::CompositionMode_SourceOver, Qt::black, true};
    case 2: return {C::RasterOp_NotSourceAndNotDestination, {}, true};
    case 3: return {C::RasterOp_NotSourceAndDestination, {}, true};
    case 4: return {C::RasterOp_NotSource, {}, true};
    case 5: return {C::RasterOp_SourceAndNotDestination, {}, true};
    case 6: return {C::RasterOp_NotDestination, {}, true};
    case 7: return {C::RasterOp_SourceXorDestination, {}, true};
    case 8: return {C::RasterOp_NotSourceOrNotDestination, {}, true};
    case 9: return {C::RasterOp_SourceAndDestination, {}, true};
    case 10: return {C::RasterOp_NotSourceXorDestination, {}, true};
    case 11: return {C::CompositionMode_SourceOver, {}, false};
    case 12: return {C::RasterOp_NotSourceOrDestination, {}, true};
    case 14: return {C::RasterOp_SourceOrNotDestination, {}, true};
    case 15: return {C::RasterOp_SourceOrDestination, {}, true};
    case 16: return {C::CompositionMode_SourceOver, Qt::white, true};
    default: return {};
    }
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3.
QPoint Rounded(const QPointF& p) { return QPoint(int(std::lround(p.x())), int(std::lround(p.y()))); }

} // namespace

TCanvas::TCanvas(QPaintDevice* device) : FPainter(device), FBrush(Qt::white) {
    FPainter.setRenderHint(QPainter::Antialiasing, false);
    FPainter.setPen(QtPen());
    FPainter.setBrush(FBrush);
    // Starting from the painter's own font lets SetTextCharExtra work before any SetFont call.
    FFont = FPainter.font();
}

// Destroying FPainter ends the painting, so the device must outlive the canvas.
TCanvas::~TCanvas() = default;

// Rebuilds the whole Qt pen from FGdiPen, because colour, width, style and kind together decide
// the result. The painter's own pen, StrokeOutline and WidenPath all take it from here.
QPen TCanvas::QtPen() const {
    const TCanvasPen& g = FGdiPen;
    if (g.Style == TCanvasPenStyle::Clear) return QPen(Qt::NoPen);
    QPen p(g.Color);
    p.setCapStyle(g.Cap);
    p.setJoinStyle(g.Join);
    if (!g.Geometric && g.Width <= 1) {
        p.setWidth(1);
        // Cosmetic keeps the line one device pixel wide however the mapping scales.
        p.setCosmetic(true);
        const std::vector<int> dashes = PixelPattern(g.Style);
        // Qt counts dash lengths in pen widths; with a width of 1 the pattern's numbers are
        // pixels.
        if (!dashes.empty()) p.setDashPattern(QList<qreal>(dashes.begin(), dashes.end()));
        return p;
    }
    // Qt takes widths below 2^15 only (a wider one is ignored and drawn a
    // pixel wide); 32767 pixels cover any picture a chart draws.
    p.setWidth(std::clamp(g.Width, 1, 32767));
    if (g.Geometric) {
        switch (g.Style) {
        case TCanvasPenStyle::Dash: p.setStyle(Qt::DashLine); break;
        case TCanvasPenStyle::Dot: p.setStyle(Qt::DotLine); break;
        case TCanvasPenStyle::DashDot: p.setStyle(Qt::DashDotLine); break;
        case TCanvasPenStyle::DashDotDot: p.setStyle(Qt::DashDotDotLine); break;
        // Solid, InsideFrame and Alternate keep the solid style the pen was made with.
        default: break;
        }
    }
    return p;
}

// Chooses between the two ways of drawing an outline. A clear pen is left out, so its shapes go
// through Shape, where StrokeOutline finds no pen and draws nothing.
bool TCanvas::PixelPen() const {
    return !FGdiPen.Geometric && FGdiPen.Width <= 1 && FGdiPen.Style != TCanvasPenStyle::Clear;
}

void TCanvas::SetPen(const TCanvasPen& pen) {
    FGdiPen = pen;
    FPainter.setPen(QtPen());
}
void TCanvas::SetPenColor(QColor c) { FGdiPen.Color = c, FPainter.setPen(QtPen()); }
void TCanvas::SetPenWidth(int w) { FGdiPen.Width = w, FPainter.setPen(QtPen()); }
void TCanvas::SetBrushColor(QColor c) { FBrush = QBrush(c); FPainter.setBrush(FBrush); }
void TCanvas::SetBrushClear() { FBrush = QBrush(Qt::NoBrush); FPainter.setBrush(FBrush); }
void TCanvas::SetBrushHatch(QColor c, Qt::BrushStyle hatch) { FBrush = QBrush(c, hatch), FPainter.setBrush(FBrush); }
void TCanvas::SetBrushPattern(const QImage& pattern) { FBrush = QBrush(pattern), FPainter.setBrush(FBrush); }

void TCanvas::SetFont(const QFont& f) {
    FFont = f;
    // FCharExtra replaces any spacing the given font brings. The second test is for going back to
    // none: after 4 extra pixels FFont still holds 4, so a new value of 0 must be written too.
    if (FCharExtra != 0 || FFont.letterSpacing() != 0) FFont.setLetterSpacing(QFont::AbsoluteSpacing, FCharExtra);
    FPainter.setFont(FFont);
}

void TCanvas::SetTextCharExtra(int extra) {
    FCharExtra = extra;
    SetFont(FFont);
}

void TCanvas::SetTransform(const QTransform& t) {
    // Kept beside the painter's copy because the pixel drawing maps its points by hand and SetClip
    // has to put the mapping back.
    FTransform = t;
    FPainter.setWorldTransform(t);
}

void TCanvas::SetClip(const std::optional<QRegion>& region) {
    FClip = region;
    if (!region) {
        // Not setClipping(false): the raster engine keeps the old clip and a
        // later complex region is then not applied to every fill.
        FPainter.setClipRegion(QRegion(), Qt::NoClip);
        return;
    }
    // Regions are in device pixels: set without the mapping.
    FPainter.resetTransform();
    FPainter.setClipRegion(*region);
    FPainter.setWorldTransform(FTransform);
}

// With no clip set, the region alone becomes the clip.
void TCanvas::IntersectClip(const QRegion& region) { SetClip(FClip ? FClip->intersected(region) : region); }

// On return of true, a valid forced colour must replace the pen, brush and background colours; an
// invalid one means they are used as they are. On false neither forced nor the composition mode
// has been touched.
bool TCanvas::BeginRop(QColor& forced) {
    const TRop rop = RopOf(FRop2);
    if (!rop.Draws) return false;
    forced = rop.Forced;
    FPainter.setCompositionMode(rop.Mode);
    return true;
}

// Text, images and SetPixel do not use FRop2 and count on finding the painter in source-over.
void TCanvas::EndRop() { FPainter.setCompositionMode(QPainter::CompositionMode_SourceOver); }

QRectF TCanvas::Box(int l, int t, int r, int b) const {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    // One less than the exclusive size, because an unsmoothed one-pixel outline covers both the
    // first and the last coordinate: edges 10 and 20 give a width of 9 and outline columns 10 to
    // 19.
    return QRectF(l, t, r - l - 1, b - t - 1);
}

void TCanvas::MoveTo(int x, int y) {
    FPos = QPoint(x, y);
    if (FInPath) FPath.moveTo(x, y);
}

// Draws one line at once. When CollectPixelLine has filled the line itself, on and off stay empty
// and DrawPixels returns without painting.
void TCanvas::PixelLine(QPoint from, QPoint to, int& step) {
    const std::vector<int> pattern = PixelPattern(FGdiPen.Style);
    int period = 0;
    for (int n : pattern) period += n;
    QPolygon on, off;
    CollectPixelLine(from, to, step, pattern, period, on, off, true);
    DrawPixels(on, off);
}

// Maps the ends to device pixels, cuts the line to the device, then either fills it as a rectangle
// or appends its pixels to on and off. The entries of pattern must add up to period, and a period
// of 0 means a solid line.
void TCanvas::CollectPixelLine(QPoint from, QPoint to, int& step, const std::vector<int>& pattern, int period,
                               QPolygon& on, QPolygon& off, bool fillRowsAndColumns) {
    if (!FTransform.isIdentity()) {
        from = Rounded(FTransform.map(QPointF(from)));
        to = Rounded(FTransform.map(QPointF(to)));
    }
    // A line reaching far beyond the device is cut to it (with a margin, so
    // that a cut end is never a visible pixel) before it is stepped through.
    if (const QPaintDevice* device = FPainter.device()) {
        // For a device 100 pixels wide this reaches from column -2 to column 101.
        const QRect area = QRect(0, 0, device->width(), device->height()).adjusted(-2, -2, 2, 2);
        if (!area.contains(from) || !area.contains(to)) {
            const double x0 = from.x(), y0 = from.y(), ddx = double(to.x()) - x0, ddy = double(to.y()) - y0;
            double t0 = 0, t1 = 1;
            // Liang-Barsky clipping, with t running from 0 to 1 along the line. A negative p means
            // the line enters past that side and raises t0; a positive p means it leaves and
            // lowers t1. A line parallel to the side has p 0 and passes only if it lies within.
            // From (-50,10) to (50,10), the left side gives -48 / -100, so t0 is 0.48 and the line
            // starts at column -2.
            auto cut = [&](double p, double q) {
                if (p == 0) return q >= 0;
                const double r = q / p;
                if (p < 0) t0 = std::max(t0, r);
                else t1 = std::min(t1, r);
                return t0 <= t1;
            };
            const bool visible = cut(-ddx, x0 - area.left()) && cut(ddx, area.right() - x0) &&
                                 cut(-ddy, y0 - area.top()) && cut(ddy, area.bottom() - y0);
            // The longer axis gives the number of pixels the line steps through, and so how far it
            // moves the dash pattern.
            const double length = std::max(std::abs(ddx), std::abs(ddy));
            if (!visible) {
                // A hidden line still advances the pattern, so the next segment's dashes fall
                // where they would if it had been drawn. The cap keeps the conversion to int in
                // range.
                step += int(std::min(length, 1e9));
                return;
            }
            // The part cut off at the start counts as stepped through: 0.48 of a length of 100
            // advances the pattern by 48.
            step += int(std::min(std::round(t0 * length), 1e9));
            const QPointF a(x0 + t0 * ddx, y0 + t0 * ddy), b(x0 + t1 * ddx, y0 + t1 * ddy);
            from = Rounded(a);
            // An end that was not cut keeps its exact value, as the stepping loop stops on
            // reaching precisely that point.
            to = t1 < 1 ? Rounded(b) : to;
        }
    }
    // A solid line along a row or column is one rectangle of its pixels:
    // a rubber band's edges cost a fill each, not a point per pixel.
    if (fillRowsAndColumns && period == 0 && from != to && (from.x() == to.x() || from.y() == to.y())) {
        QColor forced;
        if (!BeginRop(forced)) return;
        // The end pixel is left out in both directions, so a line running left or up starts its
        // rectangle one past the end: from 10 to 5 gives x0 = 6 and w = 5, columns 10 down to 6.
        const int x0 = std::min(from.x(), to.x() + (to.x() < from.x() ? 1 : 0));
        const int y0 = std::min(from.y(), to.y() + (to.y() < from.y() ? 1 : 0));
        const int w = from.y() == to.y() ? std::abs(to.x() - from.x()) : 1;
        const int h = from.x() == to.x() ? std::abs(to.y() - from.y()) : 1;
        const QColor colour = forced.isValid() ? forced : FGdiPen.Color;
        // The inverting modes of a rubber band go straight onto the image's
        // pixels: Qt hands a fill under a raster operation to its thread
        // pool, which costs far more than a line's few hundred pixels.
        auto* image = FPainter.device() && FPainter.device()->devType() == QInternal::Image
                          ? static_cast<QImage*>(FPainter.device())
                          : nullptr;
        const int rop = FRop2;
        // Writing to the scan lines bypasses the painter, so this way is taken only with no
        // clipping; the intersection below keeps the writes inside the image.
        if (image && image->format() == QImage::Format_RGB32 && !FPainter.hasClipping() &&
            (rop == 6 || rop == 7 || rop == 10)) {
            const QRect r = QRect(x0, y0, w, h).intersected(image->rect());
            const uint32_t src = colour.rgb() & 0xFFFFFFu;
            for (int y = r.top(); y <= r.bottom() && !r.isEmpty(); ++y) {
                auto* row = reinterpret_cast<uint32_t*>(image->scanLine(y));
                for (int x = r.left(); x <= r.right(); ++x) {
                    const uint32_t d = row[x];
                    const uint32_t mixed = rop == 6 ? ~d : rop == 7 ? src ^ d : ~(src ^ d);
                    // RGB32 expects 0xFF in its top byte, which inverting would clear. XOR of
                    // 0xFF0000 onto 0xFFFFFF gives 0x00FFFF, and a second pass brings white back.
                    row[x] = 0xFF000000u | (mixed & 0xFFFFFFu);
                }
            }
            EndRop();
            return;
        }
        FPainter.save();
        // The rectangle is already in device pixels, and the mapping would be applied twice.
        FPainter.resetTransform();
        FPainter.fillRect(QRect(x0, y0, w, h), colour);
        FPainter.restore();
        EndRop();
        return;
    }
    // Bresenham's steps, the end point left out.
    const int dx = std::abs(to.x() - from.x()), dy = -std::abs(to.y() - from.y());
    const int sx = from.x() < to.x() ? 1 : -1, sy = from.y() < to.y() ? 1 : -1;
    // dy is held negative, so err balances the two axes. From (0,0) to (3,1), dx is 3, dy is -1
    // and err starts at 2; the pixels are (0,0), (1,0) and (2,1), and the loop stops at (3,1).
    int err = dx + dy;
    for (QPoint p = from; p != to;) {
        bool lit = true;
        if (period > 0) {
            // Walks the runs to find the one that holds this step; even runs are lit. With Dash,
            // step 20 passes the run of 18, leaving 2 in the run of 6, which is a gap, and step 24
            // wraps to 0 and is lit.
            int k = step % period;
            for (size_t i = 0; i < pattern.size(); ++i) {
                if (k < pattern[i]) {
                    lit = i % 2 == 0;
                    break;
                }
                k -= pattern[i];
            }
            ++step;
        }
        (lit ? on : off) << p;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p.rx() += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.ry() += sy;
        }
    }
}

bool TCanvas::SetPixelsDirectly(const QPolygon& pixels) {
    // Only an opaque pen copied onto a 32-bit image that nobody shares, with
    // no clip or a rectangular one: then each pixel is one store, where the
    // painter would blend a span per point.
    auto* image = dynamic_cast<QImage*>(FPainter.device());
    // Each refusal comes before the first store, so on false the caller can give the full set of
    // points to the painter. A shared image is refused because bits() would first copy it.
    if (!image || !image->isDetached() || FGdiPen.Color.alpha() != 255 || FPainter.opacity() != 1.0 ||
        FPainter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return false;
    QRect area = image->rect();
    QRegion clip;
    if (FPainter.hasClipping()) {
        // In device pixels: the painter's transform is identity here.
        clip = FPainter.clipRegion();
        area &= clip.boundingRect();
    }
    // At alpha 255 the straight and premultiplied values are equal, so one word suits all three
    // formats.
    const uint32_t colour = FGdiPen.Color.rgba();
    uchar* bits = image->bits();
    const qsizetype line = image->bytesPerLine();
    // With no clip, or a single rectangle, area is already the complete test. An empty clip makes
    // area empty: nothing is stored, and that counts as drawn.
    if (clip.rectCount() <= 1) {
        for (const QPoint& p : pixels)
            if (area.contains(p)) reinterpret_cast<uint32_t*>(bits + p.y() * line)[p.x()] = colour;
        return true;
    }
    // A region of many rectangles (the slanted chart box of a 3D chart):
    // its rectangles lie in bands from top to bottom, each band's of one
    // height, so a pixel's band is found by halving and then its few
    // rectangles are tried; a line's pixels come row after row, so the last
    // band found is tried first.
    const QRect* first = clip.begin();
    const QRect* last = clip.end();
    const QRect* band = first;
    for (const QPoint& p : pixels) {
        const int x = p.x(), y = p.y();
        if (x < area.left() || x > area.right() || y < area.top() || y > area.bottom()) continue;
        // Finds the first rectangle whose bottom is not above y, which is the leftmost of its
        // band; the loop below only walks forward, so starting further in would miss some. If y
        // falls in a gap between bands, the rectangle found starts below y and the loop stores
        // nothing.
        if (band == last || y < band->top() || y > band->bottom())
            band = std::partition_point(first, last, [y](const QRect& b) { return b.bottom() < y; });
        for (const QRect* r = band; r != last && r->top() <= y; ++r)
            if (x >= r->left() && x <= r->right()) {
                reinterpret_cast<uint32_t*>(bits + y * line)[x] = colour;
                break;
            }
    }
    return true;
}

// Paints collected device pixels, on in the pen colour and off in the background colour. Gaps are
// ignored unless the background is opaque.
void TCanvas::DrawPixels(const QPolygon& on, const QPolygon& off) {
    if (on.isEmpty() && (off.isEmpty() || !FBkOpaque)) return;
    QColor forced;
    if (!BeginRop(forced)) return;
    // Stored straight into the image, the painter's state is not touched:
    // no saving it for each of a chart's thousands of outlines.
    if (!forced.isValid() && (off.isEmpty() || !FBkOpaque) && FPainter.worldTransform().isIdentity() &&
        SetPixelsDirectly(on)) {
        EndRop();
        return;
    }
    FPainter.save();
    FPainter.resetTransform();
    // Worth trying directly here too, since the transform has just become identity. A forced
    // colour has to go through the painter, because SetPixelsDirectly stores the pen's colour.
    if (!on.isEmpty() && (forced.isValid() || !SetPixelsDirectly(on))) {
        FPainter.setPen(QPen(forced.isValid() ? forced : FGdiPen.Color, 1));
        FPainter.drawPoints(on);
    }
    // Gaps come second, so when copying, a gap covers a lit pixel at the same place within one
    // call.
    if (FBkOpaque && !off.isEmpty()) {
        FPainter.setPen(QPen(forced.isValid() ? forced : FBkColor, 1));
        FPainter.drawPoints(off);
    }
    FPainter.restore();
    EndRop();
}

void TCanvas::LineTo(int x, int y) {
    const QPoint end(x, y);
    if (FInPath) {
        FPath.lineTo(end);
    } else if (PixelPen()) {
        // Dashes start afresh with each LineTo, whereas Polyline carries the step across its
        // joints.
        int step = 0;
        PixelLine(FPos, end, step);
    } else if (FGdiPen.Style != TCanvasPenStyle::Clear) {
        QColor forced;
        if (BeginRop(forced)) {
            QPainterPath line;
            line.moveTo(FPos);
            line.lineTo(end);
            StrokeOutline(line, forced);
            EndRop();
        }
    }
    // The position moves on even when a clear pen or a no-op raster operation drew nothing.
    FPos = end;
}

void TCanvas::FillArea(const QPainterPath& area, const QColor& forced) {
    // Tested before the forced colour, so the black and white operations do not fill a shape that
    // has no brush.
    if (FBrush.style() == Qt::NoBrush) return;
    if (forced.isValid()) {
        FPainter.fillPath(area, forced);
        return;
    }
    if (IsHatch(FBrush.style()) && FBkOpaque) FPainter.fillPath(area, FBkColor);
    FPainter.fillPath(area, FBrush);
}

// Strokes with a pen made for this call, so a forced colour never reaches the painter's own pen.
void TCanvas::StrokeOutline(const QPainterPath& outline, const QColor& forced) {
    QPen pen = QtPen();
    if (pen.style() == Qt::NoPen) return;
    if (forced.isValid()) pen.setColor(forced);
    FPainter.strokePath(outline, pen);
}

void TCanvas::Shape(const QPainterPath& area, const QPainterPath& outline, bool fill, bool stroke) {
    QColor forced;
    if (!BeginRop(forced)) return;
    // The fill goes first, otherwise it would cover the inner half of the outline.
    if (fill) FillArea(area, forced);
    if (stroke) StrokeOutline(outline, forced);
    EndRop();
}

// Corners may come in either order, and an empty box draws nothing. The size is the full r - l,
// unlike Box, as there is no outline to allow for: 10 to 20 fills columns 10 to 19.
void TCanvas::FillRect(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    if (r == l || b == t) return;
    // The painter rests in source-over between calls, so this fill copies whatever FRop2 says,
    // like the path version below.
    if (FBrush.style() == Qt::SolidPattern && !FInPath) {
        // The same pixels as the path below, without building one (the
        // gradient bands come here hundreds at a time).
        FPainter.fillRect(QRectF(l, t, r - l, b - t), FBrush.color());
        return;
    }
    QPainterPath area;
    area.addRect(QRectF(l, t, r - l, b - t));
    const int rop = FRop2;
    FRop2 = 13; // a brush blit copies
    Shape(area, area, true, false);
    FRop2 = rop;
}

bool TCanvas::Order(int& l, int& t, int& r, int& b, bool insideFrame) const {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    if (r - l < 1 || b - t < 1) return false;
    if (insideFrame && FGdiPen.Style == TCanvasPenStyle::InsideFrame && FGdiPen.Width > 1) {
        // A stroke is centred on its outline, so half of it would lie outside the box. A pen 5
        // wide gives 2, and edges 0 and 20 become 2 and 18.
        const int in = FGdiPen.Width / 2;
        l += in, t += in, r -= in, b -= in;
    }
    return true;
}

// A return of true tells the caller that the shape is recorded and must not be drawn now.
bool TCanvas::AddToPath(const QPainterPath& shape) {
    if (FInPath) FPath.addPath(shape);
    return FInPath;
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
    if (!Order(l, t, r, b, true)) return;
    QPainterPath path;
    path.addRect(Box(l, t, r, b));
    if (AddToPath(path)) return;
    if (!PixelPen()) {
        Shape(path, path, true, true);
        return;
    }
    // Under a mode that inverts (XOR, NOT) a pixel painted twice would come
    // back: the fill keeps off the outline's pixels.
    const bool inverts = FRop2 == 6 || FRop2 == 7 || FRop2 == 10;
    if (!inverts) {
        Shape(path, path, true, false);
    } else if (r - l > 2 && b - t > 2) {
        QPainterPath inner;
        inner.addRect(Box(l + 1, t + 1, r - 1, b - 1));
        Shape(inner, inner, true, false);
    }
    int step = 0;
    // Each edge leaves out its end, which the next edge starts with, so each corner is painted
    // once. A box 4 wide and 3 high at the origin has corners (0,0), (3,0), (3,2) and (0,2), and
    // its edges paint 3 + 2 + 3 + 2 = 10 pixels.
    const QPoint corners[] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
    if (r - l == 1 || b - t == 1) {
        // One pixel wide or high: the line with its end.
        PixelLine(corners[0], corners[2] + QPoint(r - l == 1 ? 0 : 1, b - t == 1 ? 0 : 1), step);
        return;
    }
    for (int i = 0; i < 4; ++i) PixelLine(corners[i], corners[(i + 1) % 4], step);
}

void TCanvas::RoundRect(int l, int t, int r, int b, int cornerW, int cornerH) {
    if (!Order(l, t, r, b, false)) return;
    QPainterPath path;
    // The corner sizes are the whole ellipse's width and height, while Qt takes radii: a cornerW
    // of 10 gives 5.
    path.addRoundedRect(Box(l, t, r, b), std::abs(cornerW) / 2.0, std::abs(cornerH) / 2.0);
    if (!AddToPath(path)) Shape(path, path, true, true);
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
    if (!Order(l, t, r, b, true)) return;
    QPainterPath path;
    path.addEllipse(Box(l, t, r, b));
    if (!AddToPath(path)) Shape(path, path, true, true);
}

QPainterPath TCanvas::ArcPath(int l, int t, int r, int b, int x1, int y1, int x2, int y2, bool clockwise,
                              bool pie) const {
    const QRectF box = Box(l, t, r, b);
    const QPointF c = box.center();
    const double a = box.width() / 2, e = box.height() / 2;
    // Qt's angles are the ellipse's parameter; GDI's points give rays.
    auto param = [&](int x, int y) {
        const double ray = std::atan2(-(y - c.y()), x - c.x());
        // Stretches the ray's angle to the ellipse's parameter. With half axes 20 and 10, a ray at
        // 45 degrees becomes atan2(20, 10), about 63.4 degrees, and that point of the ellipse does
        // lie on the ray. The minus in the line above turns y upwards.
        return std::atan2(a * std::sin(ray), e * std::cos(ray)) * 180 / std::numbers::pi;
    };
    const double from = param(x1, y1), to = param(x2, y2);
    double sweep = to - from;
    // Brings the sweep to the side asked for. From 170 to -170 the difference is -340:
    // counter-clockwise it becomes 20, clockwise it stays -340. The small tolerance makes equal
    // rays a full turn despite rounding.
    if (!clockwise) {
        while (sweep <= 1e-9) sweep += 360;
    } else {
        while (sweep >= -1e-9) sweep -= 360;
    }
    QPainterPath path;
    if (pie) {
        path.moveTo(c);
        path.arcTo(box, from, sweep);
        path.closeSubpath();
    } else {
        // Without this move, arcTo would first draw a line from the new path's origin to the arc's
        // start.
        path.arcMoveTo(box, from);
        path.arcTo(box, from, sweep);
    }
    return path;
}

void TCanvas::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    const QPainterPath path = ArcPath(l, t, r, b, x1, y1, x2, y2, false, false);
    if (!AddToPath(path)) Shape(path, path, false, true);
}

void TCanvas::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    const QPainterPath path = ArcPath(l, t, r, b, x1, y1, x2, y2, false, true);
    if (!AddToPath(path)) Shape(path, path, true, true);
}

void TCanvas::ArcTo(int l, int t, int r, int b, int x1, int y1, int x2, int y2, bool clockwise) {
    const QPainterPath arc = ArcPath(l, t, r, b, x1, y1, x2, y2, clockwise, false);
    // The first element of the arc is the point arcMoveTo went to, which is where the joining line
    // has to end.
    const QPointF start = arc.elementCount() > 0 ? QPointF(arc.elementAt(0)) : QPointF(FPos);
    if (FInPath) {
        FPath.lineTo(start);
        // connectPath continues the same figure; addPath would begin a new one at the arc's start.
        FPath.connectPath(arc);
    } else {
        QPainterPath path;
        path.moveTo(FPos);
        path.lineTo(start);
        path.connectPath(arc);
        Shape(path, path, false, true);
    }
    FPos = Rounded(arc.currentPosition());
}

void TCanvas::Polyline(const QPolygon& points) {
    // A single point draws nothing. The current position is neither read nor moved by this call.
    if (points.size() < 2) return;
    if (FInPath) {
        FPath.moveTo(points[0]);
        for (qsizetype i = 1; i < points.size(); ++i) FPath.lineTo(points[i]);
        return;
    }
    if (PixelPen()) {
        // Every segment's pixels, then one drawing: long polylines (a chart
        // line of many thousands of points) pay the painter's set-up once.
        const std::vector<int> pattern = PixelPattern(FGdiPen.Style);
        int period = 0;
        for (int n : pattern) period += n;
        // Kept outside the loop so that dashes run on around the joints.
        int step = 0;
        constexpr qsizetype Piece = 65536;
        QPolygon on, off;
        on.reserve(std::min(Piece + 1024, points.size() * 4));
        for (qsizetype i = 1; i < points.size(); ++i) {
            // Each segment leaves out its end, so a joint is collected once, by the segment that
            // starts there, and the last point of the polyline stays unpainted.
            CollectPixelLine(points[i - 1], points[i], step, pattern, period, on, off);
            // In pieces, so that long steep lines never hold millions of pixels
            // (resize keeps the room for the next piece).
            if (on.size() + off.size() >= Piece) {
                DrawPixels(on, off);
                on.resize(0);
                off.resize(0);
            }
        }
        DrawPixels(on, off);
        return;
    }
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    Shape(path, path, false, true);
}

void TCanvas::Polygon(const QPolygon& points) {
    if (points.size() < 2) return;
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    if (AddToPath(path)) return;
    if (!PixelPen()) {
        Shape(path, path, true, true);
        return;
    }
    // The fill is painted first and the pixel edges after it, so the outline stays on top.
    Shape(path, path, true, false);
    const std::vector<int> pattern = PixelPattern(FGdiPen.Style);
    int period = 0;
    for (int n : pattern) period += n;
    int step = 0;
    // With a copying pen whose pixels all take one colour, the order of the
    // edges cannot show: every edge's pixels, then one drawing (a 3D bar
    // chart outlines thousands of faces). Otherwise edge by edge, so that
    // where edges cross the later one wins as before.
    if (FRop2 == 13 && (period == 0 || !FBkOpaque)) {
        QPolygon on, off;
        for (qsizetype i = 0; i < points.size(); ++i)
            CollectPixelLine(points[i], points[(i + 1) % points.size()], step, pattern, period, on, off);
        DrawPixels(on, off);
        return;
    }
    for (qsizetype i = 0; i < points.size(); ++i) PixelLine(points[i], points[(i + 1) % points.size()], step);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    const QString s = QString::fromStdString(text);
    const QFontMetrics fm(FPainter.font());
    const int w = fm.horizontalAdvance(s), h = fm.height(), ascent = fm.ascent();
    int dx = 0, top = 0;
    // Each pair of bits is read as one field. Flags of 30 mean centre with baseline: a text 41
    // wide gets dx = -20, and top = -ascent puts the baseline exactly on y.
    if ((FTextAlign & 6) == 6) dx = -(w / 2);
    else if ((FTextAlign & 6) == 2) dx = -w;
    if ((FTextAlign & 24) == 24) top = -ascent;
    else if ((FTextAlign & 24) == 8) top = -h;
    if (FInPath) {
        QPainterPath glyphs;
        glyphs.addText(QPointF(dx, top + ascent), FPainter.font(), s);
        QTransform place;
        place.translate(x, y);
        // Qt turns clockwise for positive angles with y pointing down, hence the minus. The glyphs
        // are turned about the reference point first and then moved to (x, y).
        place.rotate(-FTextAngle);
        FPath.addPath(place.map(glyphs));
        return;
    }
    const QColor colour = FTextColor.isValid() ? FTextColor : FPainter.pen().color();
    FPainter.save();
    FPainter.translate(x, y);
    if (FTextAngle != 0) FPainter.rotate(-FTextAngle);
    if (FBkOpaque) FPainter.fillRect(QRect(dx, top, w, h), FBkColor);
    FPainter.setPen(colour);
    FPainter.drawText(QPoint(dx, top + ascent), s);
    FPainter.restore();
}

// Measured with the painter's font, so the spacing set by SetTextCharExtra is included.
int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(FPainter.font()).horizontalAdvance(QString::fromStdString(text));
}

// One line's height of the current font, whatever the text, even when it is empty.
int TCanvas::TextHeight(const std::string&) const { return QFontMetrics(FPainter.font()).height(); }

void TCanvas::SetPixel(int x, int y, QColor c) {
    FPainter.save();
    FPainter.setPen(QPen(c, 1));
    FPainter.drawPoint(x, y);
    FPainter.restore();
}

QColor TCanvas::Pixel(int x, int y) const {
    QPaintDevice* device = FPainter.device();
    // The type is checked before the cast below, as only an image has pixels to read back.
    if (!device || device->devType() != QInternal::Image) return Qt::black;
    const QImage* image = static_cast<const QImage*>(device);
    // Uses the same mapping and rounding as the pixel lines, so it reads the pixel that such a
    // line starting at (x, y) would set.
    const QPoint p = Rounded(FTransform.map(QPointF(x, y)));
    if (!image->rect().contains(p)) return Qt::black;
    return image->pixelColor(p);
}

void TCanvas::StretchImage(int l, int t, int r, int b, const QImage& image) {
    if (image.isNull() || r == l || b == t) return;
    // A QRect made from two points includes both, hence the minus one: 0 to 10 becomes 0 to 9, ten
    // pixels. A reversed box is put in order by normalized, and the image is not mirrored.
    FPainter.drawImage(QRect(QPoint(l, t), QPoint(r - 1, b - 1)).normalized(), image);
}

bool TCanvas::StretchImageToQuad(const QPolygonF& quad, const QImage& image) {
    // A null image leaves nothing to draw and counts as success; false is kept for a quadrilateral
    // that cannot be mapped.
    if (image.isNull()) return true;
    const double w = image.width(), h = image.height();
    QTransform map;
    if (quad.size() != 4 || !QTransform::quadToQuad(QPolygonF({{0, 0}, {w, 0}, {w, h}, {0, h}}), quad, map))
        return false;
    // The map before the mapping; the clip, in device pixels, stays.
    FPainter.setWorldTransform(map * FTransform);
    FPainter.drawImage(QPointF(0, 0), image);
    FPainter.setWorldTransform(FTransform);
    return true;
}

void TCanvas::BeginPath() {
    FInPath = true;
    FPath = QPainterPath();
    // Lets a path that opens with LineTo start from the current position.
    FPath.moveTo(FPos);
}

// Also ends the recording, so EndPath need not come first. FPath is emptied only afterwards,
// because Shape draws from a reference to it.
void TCanvas::StrokePath() {
    FInPath = false;
    Shape(FPath, FPath, false, true);
    FPath = QPainterPath();
}

void TCanvas::FillPath() {
    FInPath = false;
    // Open figures are filled as though closed by a straight line; the path itself gains no edge.
    Shape(FPath, FPath, true, false);
    FPath = QPainterPath();
}

void TCanvas::StrokeAndFillPath() {
    FInPath = false;
    Shape(FPath, FPath, true, true);
    FPath = QPainterPath();
}

// Replaces the path with the area the pen would cover along it, keeping cap, join and dashes. The
// result stays in FPath for a later fill or for TakePathArea.
void TCanvas::WidenPath() {
    QPainterPathStroker stroker(QtPen());
    // At least one logical unit, so a pen of width 0 still gives an area.
    stroker.setWidth(std::max(FGdiPen.Width, 1));
    FPath = stroker.createStroke(FPath);
}

QPainterPath TCanvas::TakePathArea() {
    FInPath = false;
    // Mapped while FPath still holds the figure; the result is in the same device pixels that
    // SetClip expects.
    QPainterPath area = FTransform.map(FPath);
    FPath = QPainterPath();
    return area;
}

} // namespace sx
