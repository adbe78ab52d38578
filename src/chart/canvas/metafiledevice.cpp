/*
 * Turns drawing calls on a chart device into the records of an EMF or WMF file. Most calls go
 * straight to the writer, while a one-pixel Qt device, the shadow, measures text, follows arcs and
 * collects the figures of a path. WritePath later takes the path back as polygons and writes it in
 * the form the file type allows. TWritten remembers what the writer was last told, so that
 * unchanged objects, fill modes and mappings add no records. Clips are kept as a list of shapes
 * and written as rectangles when they change. WriteMetafile plays a recording through all this and
 * then finishes the writer.
 */
#include "chart/canvas/metafiledevice.h"

#include "chart/canvas/qpdevice.h"
#include "chart/canvas/recordcanvas.h"
#include "core/pxbitmap.h"
#include "io/metafile/mfwrite.h"
#include "io/metafile/mfwritecore.h"
#include "platform/exceptions.h"
#include "qtglue/canvas.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

namespace sx {

namespace mf = metafile;

namespace {

mf::TPointL ToMf(TPoint p) { return {p.X, p.Y}; }
mf::TRectL ToMf(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }
std::vector<mf::TPointL> ToMf(std::span<const TPoint> points) {
    std::vector<mf::TPointL> out;
    out.reserve(points.size());
    for (TPoint p : points) out.push_back({p.X, p.Y});
    return out;
}

// Only the low 24 bits of the colour are kept. A geometric pen carries its cap and join in the
// style; a dashed cosmetic pen of width 3 becomes a solid one of width 3.
mf::TMfLogPen PenOf(const TDevicePen& p) {
    mf::TMfLogPen out;
    out.Colour = uint32_t(p.Color) & 0xFFFFFF;
    out.Style = p.Style;
    if (p.Style == gdi::PS_ALTERNATE) {
        out.Width = 1;
    } else if (p.Geometric) {
        out.Style |= mf::PS_GEOMETRIC | p.Cap | p.Join;
        out.Width = p.Width;
    } else if (p.Width > 1) {
        // A wide cosmetic pen draws solid.
        if (p.Style != gdi::PS_NULL && p.Style != gdi::PS_INSIDEFRAME) out.Style = gdi::PS_SOLID;
        out.Width = p.Width;
    } else {
        // In GDI a pen of width 0 is one device pixel wide whatever the mapping, so a thin line
        // stays thin when the picture is scaled.
        out.Width = 0;
    }
    return out;
}

// Pixels are stored row by row without padding. The three low bytes go out lowest first, and the
// top byte is dropped.
void BitmapOf(const TDeviceImage& image, TPxBitmap& b) {
    b.Allocate(image.Width, image.Height, Pixel24RGB);
    for (int y = 0; y < image.Height; ++y) {
        uint8_t* row = b.Scanline<uint8_t>(y);
        for (int x = 0; x < image.Width; ++x) {
            const uint32_t c = image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)];
            row[3 * x] = uint8_t(c), row[3 * x + 1] = uint8_t(c >> 8), row[3 * x + 2] = uint8_t(c >> 16);
        }
    }
}

mf::TMfLogFont FontOf(const TDeviceFont& f) {
    mf::TMfLogFont out;
    out.Face = f.Name;
    out.Height = f.Height;
    out.Escapement = f.Escapement;
    out.Orientation = f.Orientation;
    out.Weight = f.Weight;
    out.Italic = f.Italic, out.Underline = f.Underline, out.StrikeOut = f.StrikeOut;
    out.CharSet = f.Charset;
    out.OutPrecision = f.OutPrecision;
    out.Quality = f.Quality;
    return out;
}

// A point of the ellipse of r on the ray through p, placed as the Qt canvas
// places an arc's ends.
TPoint ArcPoint(const TRect& r, TPoint p) {
    const double l = std::min(r.Left, r.Right), t = std::min(r.Top, r.Bottom);
    // The extents are one less than the box: a box from 0 to 101 gives a half-axis of 50 around
    // the centre 50.
    const double a = (std::abs(double(r.Right) - r.Left) - 1) / 2, e = (std::abs(double(r.Bottom) - r.Top) - 1) / 2;
    const double cx = l + a, cy = t + e;
    // Y grows downwards on the device, so it is negated to measure the angle counter-clockwise.
    const double ray = std::atan2(-(p.Y - cy), p.X - cx);
    // The angle of the ray isn't the parameter of the ellipse unless both axes are equal. With a =
    // 50 and e = 25 a ray at 45 degrees gives a parameter of about 63.4 degrees, and the point
    // lies about 22.4 across and 22.4 up, on the ray again.
    const double param = std::atan2(a * std::sin(ray), e * std::cos(ray));
    return {ClampPixel(cx + a * std::cos(param)), ClampPixel(cy - e * std::sin(param))};
}

// ---- Regions as rows of pixels

using TSpans = std::vector<std::pair<int, int>>;

// The pixels whose centres lie in [a, b).
std::pair<int, int> Pixels(double a, double b) {
    // Pixel x has its centre at x + 0.5. From 2.5 to 5.5 this gives {2, 5}, the pixels 2, 3 and 4.
    // As the right end is left out, spans that share an edge neither overlap nor leave a gap.
    return {ClampPixel(std::ceil(a - 0.5)), ClampPixel(std::ceil(b - 0.5))};
}

// Both lists must be sorted and free of overlaps, as RowSpans returns them. The span that ends
// first is passed over, since nothing later in the other list can meet it: {0, 10} with {2, 4},
// {6, 12} gives {2, 4}, {6, 10}.
TSpans IntersectSpans(const TSpans& a, const TSpans& b) {
    TSpans out;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        const int l = std::max(a[i].first, b[j].first), r = std::min(a[i].second, b[j].second);
        if (l < r) out.emplace_back(l, r);
        if (a[i].second < b[j].second) ++i;
        else ++j;
    }
    return out;
}

// Empty spans are dropped, and spans that overlap or touch are merged: {0, 3}, {3, 5}, {7, 8}
// gives {0, 5}, {7, 8}. The result is in the order IntersectSpans needs.
TSpans Union(TSpans s) {
    std::sort(s.begin(), s.end());
    TSpans out;
    for (const auto& p : s) {
        if (p.first >= p.second) continue;
        if (!out.empty() && p.first <= out.back().second) out.back().second = std::max(out.back().second, p.second);
        else out.push_back(p);
    }
    return out;
}

TRect Ordered(const TRect& r) {
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
}

// Crossings of the row y with the polygon's edges: x and direction.
void Crossings(const std::vector<TPoint>& poly, double y, std::vector<std::pair<double, int>>& out) {
    for (size_t i = 0; i < poly.size(); ++i) {
        // The modulo adds the closing edge from the last point to the first.
        const TPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        // A level edge has no single crossing and would divide by zero below.
        if (a.Y == b.Y) continue;
        const double lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y);
        // The lower end counts and the upper one doesn't, so a corner where the outline passes
        // through the row is counted once, not twice.
        if (y < lo || y >= hi) continue;
        out.emplace_back(a.X + (y - a.Y) * (double(b.X) - a.X) / (double(b.Y) - a.Y), b.Y > a.Y ? 1 : -1);
    }
}

// The pixels of one row inside the shape, where y is the height at which the row is sampled. The
// spans come back sorted and without overlaps.
TSpans RowSpans(const TClipShape& s, double y) {
    const TRect b = Ordered(s.Box);
    switch (s.Kind) {
    case TClipShape::Rect:
        if (y >= b.Top && y < b.Bottom && b.Left < b.Right) return {{b.Left, b.Right}};
        return {};
    case TClipShape::Ellipse: {
        const double rx = (double(b.Right) - b.Left) / 2, ry = (double(b.Bottom) - b.Top) / 2;
        if (rx <= 0 || ry <= 0) return {};
        // d is the distance from the centre as a share of the half-height. At d = 0.6 the
        // half-width is 0.8 of rx, so rx = 10 gives 8 pixels to each side.
        const double cx = b.Left + rx, d = (y - (b.Top + ry)) / ry;
        if (std::fabs(d) >= 1) return {};
        const double half = rx * std::sqrt(1 - d * d);
        return {Pixels(cx - half, cx + half)};
    }
    case TClipShape::RoundRect: {
        if (y < b.Top || y >= b.Bottom || b.Left >= b.Right) return {};
        // The corner sizes are whole ellipse diameters, hence the halving. A radius is held to
        // half the box: a corner width of 30 on a box 10 wide gives 5, not 15.
        const double rw = std::min(std::abs(s.CornerW) / 2.0, (double(b.Right) - b.Left) / 2);
        const double rh = std::min(std::abs(s.CornerH) / 2.0, (double(b.Bottom) - b.Top) / 2);
        double inset = 0;
        const double fromEdge = std::min(y - b.Top, b.Bottom - y);
        if (rw > 0 && rh > 0 && fromEdge < rh) {
            const double d = (rh - fromEdge) / rh;
            // How far the rounding cuts into the row: with both radii 10 and the row 4 from the
            // edge, d is 0.6 and the inset is 2. The max keeps rounding errors from putting a
            // negative number under the root.
            inset = rw * (1 - std::sqrt(std::max(0.0, 1 - d * d)));
        }
        return {Pixels(b.Left + inset, b.Right - inset)};
    }
    case TClipShape::PolygonSet: {
        std::vector<std::pair<double, int>> xs;
        if (!s.Winding) {
            // Alternately over all the polygons: each polygon's fill taken
            // by exclusive or.
            for (const auto& poly : s.Polygons) Crossings(poly, y, xs);
            std::sort(xs.begin(), xs.end());
            TSpans out;
            // Closed outlines cross a row an even number of times, so sorted crossings pair up as
            // entry and exit.
            for (size_t i = 0; i + 1 < xs.size(); i += 2) out.push_back(Pixels(xs[i].first, xs[i + 1].first));
            return Union(out);
        }
        TSpans all;
        for (const auto& poly : s.Polygons) {
            xs.clear();
            Crossings(poly, y, xs);
            std::sort(xs.begin(), xs.end());
            // The count starts afresh for each polygon, and the fills are joined afterwards. A
            // stretch between two neighbouring crossings is inside while the sum isn't zero.
            int winding = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                winding += xs[i].second;
                if (winding != 0) all.push_back(Pixels(xs[i].first, xs[i + 1].first));
            }
        }
        return Union(all);
    }
    }
    return {};
}

TRect BoxOfShape(const TClipShape& s) {
    if (s.Kind != TClipShape::PolygonSet) return Ordered(s.Box);
    // The box starts inside out. Without any points it stays so, and RegionRects then finds the
    // region empty.
    TRect b{kMaxPixel, kMaxPixel, -kMaxPixel, -kMaxPixel};
    for (const auto& poly : s.Polygons)
        for (TPoint p : poly)
            b = {std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X + 1), std::max(b.Bottom, p.Y + 1)};
    return b;
}

} // namespace

// The shapes of a region are intersected, and a region without shapes is the whole picture. The
// result is a list of rectangles in rows of up to step pixels, sampled once per row, so a larger
// step gives fewer rectangles and rougher edges.
std::vector<TRect> RegionRects(const TDeviceRegion& region, int width, int height, int step) {
    TRect box{0, 0, width, height};
    bool boxes = true;
    for (const TClipShape& s : region.Shapes) {
        const TRect b = BoxOfShape(s);
        box = {std::max(box.Left, b.Left), std::max(box.Top, b.Top), std::min(box.Right, b.Right),
               std::min(box.Bottom, b.Bottom)};
        boxes = boxes && s.Kind == TClipShape::Rect;
    }
    if (box.Left >= box.Right || box.Top >= box.Bottom) return {};
    // Rectangles alone intersect to a single rectangle, so no rows are needed.
    if (boxes) return {box};
    step = std::max(step, 1);
    std::vector<TRect> rects;
    for (int y = box.Top; y < box.Bottom; y += step) {
        const int bottom = int(std::min<int64_t>(int64_t(y) + step, box.Bottom));
        // The row is judged at its middle: 10.5 for row 10 with step 1, 12 for rows 10 to 13 with
        // step 4.
        const double middle = (double(y) + bottom) / 2;
        TSpans spans{{box.Left, box.Right}};
        for (const TClipShape& s : region.Shapes) {
            spans = IntersectSpans(spans, RowSpans(s, middle));
            if (spans.empty()) break;
        }
        for (const auto& [l, r] : spans) rects.push_back({l, y, r, bottom});
    }
    return rects;
}

// ---- The device

// What the writer holds: the selected objects, the fill mode and the mapping.
struct TMetafileDevice::TWritten {
    mf::TMfHandle Pen = 0, Brush = 0, Font = 0;
    int FillMode = mf::ALTERNATE;
    int Mode = gdi::MM_TEXT;
    TPoint WinOrg, WinExt{1, 1}, VpOrg, VpExt{1, 1};
};

// A text of a path in a WMF, with the state it was given in.
struct TMetafileDevice::TPathText {
    TPoint At;
    std::string Text;
    TDeviceFont Font;
    uint32_t Align = 0;
    int Extra = 0;
};

// Writes the default state out in full and keeps the handles, so that each later Select call has
// an old object to delete. The caller owns the writer and must keep it alive as long as the
// device.
TMetafileDevice::TMetafileDevice(mf::TMetafileWriter& writer)
    : FWriter(writer), FWritten(std::make_unique<TWritten>()), FShadow(std::make_unique<TQtDevice>(1, 1)) {
    TWritten& w = *FWritten;
    w.Pen = FWriter.CreatePen(PenOf(FPen));
    FWriter.SelectObject(w.Pen);
    w.Brush = FWriter.CreateBrush({mf::BS_SOLID, uint32_t(FBrush.Color) & 0xFFFFFF, FBrush.Hatch});
    FWriter.SelectObject(w.Brush);
    w.Font = FWriter.CreateFont(FontOf(FFont));
    FWriter.SelectObject(w.Font);
    FWriter.SetBkMode(FBkMode);
    FWriter.SetBkColor(uint32_t(FBkColor));
    FWriter.SetTextColor(uint32_t(FTextColor));
    FWriter.SetTextAlign(FTextAlign);
    FWriter.SetROP2(FRop2);
    FWriter.SetPolyFillMode(mf::ALTERNATE);
    // A WMF's window starts as the picture.
    if (!FWriter.HasPaths()) w.Mode = gdi::MM_ANISOTROPIC, w.WinExt = {FWriter.Width(), FWriter.Height()};
}

// Defined here because the unique_ptr needs the complete TWritten to delete it. It doesn't call
// Finish, which the owner of the device must do.
TMetafileDevice::~TMetafileDevice() = default;

void TMetafileDevice::Finish() { FWriter.Finish(); }

// A recording rather than a bitmap, so that CopyFrom can play it back into the file as records.
// The size is held to at least 1 each way.
std::unique_ptr<TPlotDevice> TMetafileDevice::CreateCompatible(int width, int height) {
    return std::make_unique<TRecordCanvas>(TRect{0, 0, std::max(width, 1), std::max(height, 1)}, true);
}

// ---- Objects and state

void TMetafileDevice::SelectPen(const TDevicePen& pen) {
    // The shadow gets the pen too, because WidenPath runs there.
    FShadow->SelectPen(pen);
    if (pen == FPen) return;
    FPen = pen;
    // The new pen is created and selected before the old one is deleted, as GDI doesn't delete an
    // object that is still selected. Brush and font follow the same order.
    const mf::TMfHandle old = FWritten->Pen;
    FWritten->Pen = FWriter.CreatePen(PenOf(pen));
    FWriter.SelectObject(FWritten->Pen);
    FWriter.DeleteObject(old);
}

void TMetafileDevice::SelectBrush(const TDeviceBrush& brush) {
    if (brush == FBrush) return;
    FBrush = brush;
    const mf::TMfHandle old = FWritten->Brush;
    const uint32_t colour = uint32_t(brush.Color) & 0xFFFFFF;
    // Just a pattern brush with an image becomes a bitmap brush. One without an image is written
    // as a null brush and fills nothing.
    if (brush.Style == gdi::BS_PATTERN && brush.Pattern && !brush.Pattern->Empty()) {
        TPxBitmap pattern;
        BitmapOf(*brush.Pattern, pattern);
        FWritten->Brush = FWriter.CreatePatternBrush(pattern);
    } else if (brush.Style == gdi::BS_PATTERN || brush.Style == gdi::BS_NULL)
        FWritten->Brush = FWriter.CreateBrush({mf::BS_NULL, colour, 0});
    else
        FWritten->Brush = FWriter.CreateBrush({brush.Style, colour, brush.Hatch});
    FWriter.SelectObject(FWritten->Brush);
    FWriter.DeleteObject(old);
}

void TMetafileDevice::SelectFont(const TDeviceFont& font) {
    // Text is measured with the shadow's font, so it must follow every change; alignment and
    // character spacing are passed on for the same reason.
    FShadow->SelectFont(font);
    if (font == FFont) return;
    FFont = font;
    const mf::TMfHandle old = FWritten->Font;
    FWritten->Font = FWriter.CreateFont(FontOf(font));
    FWriter.SelectObject(FWritten->Font);
    FWriter.DeleteObject(old);
}

void TMetafileDevice::SetTextColor(TColor colour) { FTextColor = colour, FWriter.SetTextColor(uint32_t(colour)); }

void TMetafileDevice::SetTextAlign(uint32_t flags) {
    FTextAlign = flags;
    FShadow->SetTextAlign(flags);
    FWriter.SetTextAlign(flags);
}

void TMetafileDevice::SetTextCharExtra(int extra) {
    FCharExtra = extra;
    FShadow->SetTextCharExtra(extra);
    FWriter.SetTextCharExtra(extra);
}

void TMetafileDevice::SetBkMode(int mode) { FBkMode = mode, FWriter.SetBkMode(mode); }
void TMetafileDevice::SetBkColor(TColor colour) { FBkColor = colour, FWriter.SetBkColor(uint32_t(colour)); }
void TMetafileDevice::SetROP2(int mode) { FRop2 = mode, FWriter.SetROP2(mode); }

void TMetafileDevice::SetFillMode(int mode) {
    // Polygon asks for its mode on each call, so an unchanged mode is filtered out here.
    if (FWritten->FillMode == mode) return;
    FWritten->FillMode = mode;
    FWriter.SetPolyFillMode(mode);
}

// ---- Mapping

void TMetafileDevice::SetMapMode(int mode) {
    FMapMode = mode;
    // MM_TEXT maps one unit to one pixel, so offsets and extents left from another mode are
    // cleared.
    if (mode == gdi::MM_TEXT) FWinOrg = {}, FWinExt = {1, 1}, FVpOrg = {}, FVpExt = {1, 1};
    WriteMapping();
}
void TMetafileDevice::SetWindowOrg(int x, int y) { FWinOrg = {x, y}, WriteMapping(); }
void TMetafileDevice::SetViewportOrg(int x, int y) { FVpOrg = {x, y}, WriteMapping(); }
void TMetafileDevice::SetWindowExt(int cx, int cy) {
    // As in GDI, extents are ignored unless the mode is anisotropic.
    if (FMapMode == gdi::MM_ANISOTROPIC) FWinExt = {cx, cy}, WriteMapping();
}
void TMetafileDevice::SetViewportExt(int cx, int cy) {
    if (FMapMode == gdi::MM_ANISOTROPIC) FVpExt = {cx, cy}, WriteMapping();
}

void TMetafileDevice::WriteMapping() {
    TWritten& w = *FWritten;
    const bool scaled = FMapMode == gdi::MM_ANISOTROPIC;
    if (!FWriter.HasPaths()) {
        // A WMF's players own the viewport: the whole mapping goes into the
        // window, which the picture's box shows.
        auto axis = [&](int org, int ext, int vpOrg, int vpExt, int size, int& outOrg, int& outExt) {
            // k is device pixels per logical unit, and the new origin is the logical coordinate at
            // the picture's edge. With window extent 200, viewport extent 100, viewport origin 50
            // and size 400, k is 0.5, the origin moves to -100 and the extent is 800.
            const double k = scaled && ext != 0 && vpExt != 0 ? double(vpExt) / ext : 1.0;
            outOrg = ClampPixel(org - vpOrg / k);
            outExt = ClampPixel(size / k);
            // A window extent of zero is no valid mapping, so the smallest one is used and the
            // direction of the axis kept.
            if (outExt == 0) outExt = k < 0 ? -1 : 1;
        };
        TPoint org, ext;
        axis(FWinOrg.X, FWinExt.X, FVpOrg.X, FVpExt.X, FWriter.Width(), org.X, ext.X);
        axis(FWinOrg.Y, FWinExt.Y, FVpOrg.Y, FVpExt.Y, FWriter.Height(), org.Y, ext.Y);
        if (!(org == w.WinOrg)) FWriter.SetWindowOrg(org.X, org.Y), w.WinOrg = org;
        if (!(ext == w.WinExt)) FWriter.SetWindowExt(ext.X, ext.Y), w.WinExt = ext;
        return;
    }
    const bool modeChanged = w.Mode != FMapMode;
    // The mode goes first, because a player accepts extents only in a scalable mode. After a
    // change of mode both extents are written again even if they look unchanged, since the old
    // ones no longer hold for the player.
    if (modeChanged) FWriter.SetMapMode(FMapMode), w.Mode = FMapMode;
    if (!(FWinOrg == w.WinOrg)) FWriter.SetWindowOrg(FWinOrg.X, FWinOrg.Y), w.WinOrg = FWinOrg;
    if (!(FVpOrg == w.VpOrg)) FWriter.SetViewportOrg(FVpOrg.X, FVpOrg.Y), w.VpOrg = FVpOrg;
    if (!scaled) return;
    if (modeChanged || !(FWinExt == w.WinExt)) FWriter.SetWindowExt(FWinExt.X, FWinExt.Y), w.WinExt = FWinExt;
    if (modeChanged || !(FVpExt == w.VpExt)) FWriter.SetViewportExt(FVpExt.X, FVpExt.Y), w.VpExt = FVpExt;
}

// ---- Clipping

void TMetafileDevice::WriteClip() {
    if (!FClip) {
        FWriter.RemoveClipRegion();
        return;
    }
    // A WMF region has a size limit: rows are grouped until it fits.
    for (int step = 1;; step *= 2) {
        const std::vector<TRect> rects = RegionRects(*FClip, FWriter.Width(), FWriter.Height(), step);
        std::vector<mf::TRectL> list;
        list.reserve(rects.size());
        for (const TRect& r : rects) list.push_back(ToMf(r));
        try {
            FWriter.SelectClipRegion(list);
            return;
        } catch (const EInvalidOperation&) {
            if (step >= FWriter.Height()) throw;
        }
    }
}

void TMetafileDevice::SelectClipRegion(const std::optional<TDeviceRegion>& region) {
    FClip = region;
    WriteClip();
}

void TMetafileDevice::IntersectClip(const TClipShape& shape) {
    // No FClip means no clipping. An empty region stands for the whole picture, so the first shape
    // can be added to it like any other.
    if (!FClip) FClip.emplace();
    FClip->Shapes.push_back(shape);
    WriteClip();
}

// ---- Drawing

void TMetafileDevice::MoveTo(int x, int y) {
    // The position is kept here as well, because ArcTo starts from it and WritePath returns to it.
    FPos = {x, y};
    if (FInPath) FShadow->MoveTo(x, y);
    else FWriter.MoveTo(x, y);
}

void TMetafileDevice::LineTo(int x, int y) {
    FPos = {x, y};
    if (FInPath) FShadow->LineTo(x, y);
    else FWriter.LineTo(x, y);
}

void TMetafileDevice::Polyline(std::span<const TPoint> points) {
    if (FInPath) FShadow->Polyline(points);
    else FWriter.Polyline(ToMf(points));
}

void TMetafileDevice::Polygon(std::span<const TPoint> points) {
    if (FInPath) return FShadow->Polygon(points);
    // A winding path drawn earlier may have left the other fill mode set.
    SetFillMode(mf::ALTERNATE);
    FWriter.Polygon(ToMf(points));
}

void TMetafileDevice::Rectangle(const TRect& r) {
    if (FInPath) FShadow->Rectangle(r);
    else FWriter.Rectangle(ToMf(r));
}

void TMetafileDevice::RoundRect(const TRect& r, int cornerW, int cornerH) {
    if (FInPath) FShadow->RoundRect(r, cornerW, cornerH);
    else FWriter.RoundRect(ToMf(r), cornerW, cornerH);
}

void TMetafileDevice::Ellipse(const TRect& r) {
    if (FInPath) FShadow->Ellipse(r);
    else FWriter.Ellipse(ToMf(r));
}

void TMetafileDevice::Arc(const TRect& r, TPoint start, TPoint end) {
    if (FInPath) FShadow->Arc(r, start, end);
    else FWriter.Arc(ToMf(r), ToMf(start), ToMf(end));
}

void TMetafileDevice::Pie(const TRect& r, TPoint start, TPoint end) {
    if (FInPath) FShadow->Pie(r, start, end);
    else FWriter.Pie(ToMf(r), ToMf(start), ToMf(end));
}

void TMetafileDevice::ArcTo(const TRect& r, TPoint start, TPoint end, TArcDirection direction) {
    // Outside a path the shadow hasn't seen the earlier moves, so it is put at the current
    // position first. It then works out where the arc ends.
    if (!FInPath) FShadow->MoveTo(FPos.X, FPos.Y);
    FShadow->ArcTo(r, start, end, direction);
    FPos = FShadow->CurrentPosition();
    if (FInPath) return;
    // No record draws it: a line to the arc's start, the arc (always
    // counter-clockwise in the file), then the position at its end.
    const TPoint from = ArcPoint(r, start);
    FWriter.LineTo(from.X, from.Y);
    // Swapping the ends makes the counter-clockwise record cover the same stretch as a clockwise
    // arc.
    if (direction == TArcDirection::Clockwise) FWriter.Arc(ToMf(r), ToMf(end), ToMf(start));
    else FWriter.Arc(ToMf(r), ToMf(start), ToMf(end));
    // Arc leaves the current position alone, so the next LineTo would otherwise start at the
    // beginning of the arc.
    FWriter.MoveTo(FPos.X, FPos.Y);
}

// In GDI neither this nor SetPixel belongs to a path, so both are written at once even while one
// is open.
void TMetafileDevice::PatBlt(const TRect& r) { FWriter.PatBlt(ToMf(r)); }
void TMetafileDevice::SetPixel(int x, int y, TColor colour) { FWriter.SetPixel(x, y, uint32_t(colour)); }

void TMetafileDevice::TextOut(int x, int y, std::string_view utf8) {
    if (!FInPath) {
        WritePlainText({{x, y}, std::string(utf8), FFont, FTextAlign, FCharExtra});
        return;
    }
    // For an EMF the text joins the path in the shadow. A WMF keeps it aside with its font,
    // alignment and spacing, since these may change before the path is used.
    if (FWriter.HasPaths()) FShadow->TextOut(x, y, utf8);
    else FPathTexts.push_back({{x, y}, std::string(utf8), FFont, FTextAlign, FCharExtra});
}

void TMetafileDevice::WritePlainText(const TPathText& t) {
    // A text from a path may carry an older state than the current one. That state is selected for
    // the one record and the present one put back afterwards; where nothing differs no records are
    // added.
    const TDeviceFont font = FFont;
    const uint32_t align = FTextAlign;
    const int extra = FCharExtra;
    if (!(t.Font == FFont)) SelectFont(t.Font);
    if (t.Align != FTextAlign) SetTextAlign(t.Align);
    if (t.Extra != FCharExtra) SetTextCharExtra(t.Extra);
    // Each character's advance as our font lays the text out (the prefix
    // widths, so kerning is kept), without the extra, which the writer adds.
    std::vector<int32_t> advances;
    const std::vector<uint32_t> cps = mf::CodePoints(t.Text);
    // Longer texts go out with an empty list of advances. Measuring every prefix grows with the
    // square of the length.
    if (cps.size() <= 512) {
        QFont f = FShadow->Canvas().Painter().font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        const QFontMetrics fm(f);
        QString prefix;
        int last = 0;
        for (uint32_t c : cps) {
            const char32_t one = char32_t(c);
            prefix += QString::fromUcs4(&one, 1);
            const int w = fm.horizontalAdvance(prefix);
            // The advance is the growth of the prefix: if "A" is 10 wide and "AV" 18, the advances
            // are 10 and 8, and their sum is the width of the whole text.
            advances.push_back(w - last);
            last = w;
        }
    }
    FWriter.TextOut(t.At.X, t.At.Y, t.Text, advances);
    if (!(font == FFont)) SelectFont(font);
    if (align != FTextAlign) SetTextAlign(align);
    if (extra != FCharExtra) SetTextCharExtra(extra);
}

TSize TMetafileDevice::TextExtent(std::string_view utf8) { return FShadow->TextExtent(utf8); }

void TMetafileDevice::StretchImage(const TRect& r, const TDeviceImage& image) {
    if (image.Empty()) return;
    TPxBitmap bitmap;
    BitmapOf(image, bitmap);
    FWriter.StretchDib(ToMf(r), bitmap);
}

void TMetafileDevice::CopyFrom(int x, int y, TPlotDevice& source) {
    // A recording is played back at its own size and so stays as separate records. A Qt device is
    // copied as a bitmap, and other sources draw nothing.
    if (auto* recorder = dynamic_cast<TRecordCanvas*>(&source)) {
        const TRecording& r = recorder->Recording();
        r.PlayBack(*this, {x, y, ClampPixel(double(x) + r.Width()), ClampPixel(double(y) + r.Height())});
        return;
    }
    if (auto* qt = dynamic_cast<TQtDevice*>(&source); qt && qt->Image()) {
        const TDeviceImage image = DeviceImageOf(*qt->Image());
        StretchImage({x, y, ClampPixel(double(x) + image.Width), ClampPixel(double(y) + image.Height)}, image);
    }
}

// ---- Paths

void TMetafileDevice::BeginPath() {
    FInPath = true;
    // A finished path that was never used is dropped here along with its texts.
    FPathReady = false;
    FPathTexts.clear();
    // The shadow is moved before its path begins, so a path that opens with LineTo starts at the
    // right point.
    FShadow->MoveTo(FPos.X, FPos.Y);
    FShadow->BeginPath();
}

void TMetafileDevice::EndPath() {
    if (!FInPath) return;
    FInPath = false;
    FPathReady = true;
    FShadow->EndPath();
}

void TMetafileDevice::StrokePath() { WritePath(TPathUse::Stroke); }
void TMetafileDevice::FillPath() { WritePath(TPathUse::Fill); }
void TMetafileDevice::StrokeAndFillPath() { WritePath(TPathUse::StrokeAndFill); }
void TMetafileDevice::SelectClipPath() { WritePath(TPathUse::Clip); }

// Changes the state of the shadow only. The fields of this device and the file stay as they are,
// and the shadow is set back to match them at the end.
void TMetafileDevice::AddGlyphs(const std::vector<TPathText>& texts) {
    const TDeviceFont font = FFont;
    const uint32_t align = FTextAlign;
    const int extra = FCharExtra;
    for (const TPathText& t : texts) {
        FShadow->SelectFont(t.Font);
        FShadow->SetTextAlign(t.Align);
        FShadow->SetTextCharExtra(t.Extra);
        FShadow->TextOut(t.At.X, t.At.Y, t.Text);
    }
    FShadow->SelectFont(font);
    FShadow->SetTextAlign(align);
    FShadow->SetTextCharExtra(extra);
}

void TMetafileDevice::WidenPath() {
    if (!FInPath && !FPathReady) return;
    AddGlyphs(FPathTexts); // the outline of the glyphs is widened
    // The glyphs are now part of the outline; left in the list, they would be drawn a second time
    // as plain text.
    FPathTexts.clear();
    FShadow->WidenPath();
}

// Uses up the finished path, ending it first if it is still open; a second call without a new path
// does nothing. The figures come back from the shadow as polygons, so curves are written as lines.
void TMetafileDevice::WritePath(TPathUse use) {
    if (FInPath) EndPath();
    if (!FPathReady) return;
    FPathReady = false;
    const bool emf = FWriter.HasPaths();
    std::vector<TPathText> texts = std::move(FPathTexts);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly.
    FPathTexts.clear();
    // Plain text can't clip, so here the glyphs have to become outlines.
    if (use == TPathUse::Clip) AddGlyphs(texts), texts.clear();
    const TClipShape shape = TakePathShape(*FShadow);
    std::vector<std::vector<mf::TPointL>> figures;
    for (const auto& poly : shape.Polygons)
        if (poly.size() >= 2) figures.push_back(ToMf(poly));
    // A figure counts as closed when it has more than two points and ends where it began.
    auto closed = [](const std::vector<mf::TPointL>& f) {
        return f.size() > 2 && f.front().X == f.back().X && f.front().Y == f.back().Y;
    };
    if (use == TPathUse::Clip) {
        // Clip shapes are kept in device pixels, as RegionRects works in pixels, so a later change
        // of mapping doesn't move them.
        TClipShape device = shape;
        for (auto& poly : device.Polygons)
            for (TPoint& p : poly) p = LogicalToDevice(p);
        if (!FClip) FClip.emplace();
        FClip->Shapes.push_back(device);
    }
    if (emf) {
        SetFillMode(shape.Winding ? mf::WINDING : mf::ALTERNATE);
        FWriter.BeginPath();
        for (const auto& f : figures) {
            if (use != TPathUse::Stroke || closed(f)) {
                // A closed figure; a fill closes an open one as well.
                FWriter.Polygon(closed(f) ? std::span(f).first(f.size() - 1) : std::span(f));
                continue;
            }
            // An open figure that is stroked goes out as single lines, because Polygon would add a
            // closing one.
            FWriter.MoveTo(f[0].X, f[0].Y);
            for (size_t i = 1; i < f.size(); ++i) FWriter.LineTo(f[i].X, f[i].Y);
        }
        FWriter.EndPath();
        switch (use) {
        case TPathUse::Stroke: FWriter.StrokePath(); break;
        case TPathUse::Fill: FWriter.FillPath(); break;
        case TPathUse::StrokeAndFill: FWriter.StrokeAndFillPath(); break;
        // The file narrows its clip in step with the shape added to FClip above, so a later
        // WriteClip can write the whole clip anew.
        case TPathUse::Clip: FWriter.SelectClipPath(mf::RGN_AND); break;
        }
    } else if (use == TPathUse::Clip) {
        WriteClip();
    } else if (!figures.empty()) {
        SetFillMode(shape.Winding ? mf::WINDING : mf::ALTERNATE);
        std::vector<mf::TPointL> points;
        std::vector<uint32_t> counts;
        for (const auto& f : figures) {
            points.insert(points.end(), f.begin(), f.end());
            counts.push_back(uint32_t(f.size()));
        }
        switch (use) {
        case TPathUse::Stroke:
            // Polyline neither closes nor fills, and each figure stays separate.
            for (const auto& f : figures) FWriter.Polyline(f);
            break;
        case TPathUse::Fill: {
            // PolyPolygon also draws an outline with the current pen, so a null pen stands in
            // during a plain fill. The device's own pen must be selected again before this one is
            // deleted.
            const mf::TMfHandle none = FWriter.CreatePen({mf::PS_NULL, 0, 0});
            FWriter.SelectObject(none);
            FWriter.PolyPolygon(points, counts);
            FWriter.SelectObject(FWritten->Pen);
            FWriter.DeleteObject(none);
            break;
        }
        // Only StrokeAndFill gets here, as Clip was dealt with above.
        default: FWriter.PolyPolygon(points, counts); break;
        }
    }
    // A WMF has no paths: its text is drawn plainly.
    for (const TPathText& t : texts) WritePlainText(t);
    // The players' position is where the figures left it.
    FWriter.MoveTo(FPos.X, FPos.Y);
}

// ---- Files

void WriteMetafile(const TRecording& recording, TStream& stream, bool enhanced) {
    std::unique_ptr<mf::TMetafileWriter> writer;
    if (enhanced) writer = std::make_unique<mf::TEmfWriter>(stream, recording.Width(), recording.Height());
    else writer = std::make_unique<mf::TWmfWriter>(stream, recording.Width(), recording.Height());
    // The device draws into the writer, so the writer is declared first and outlives it.
    TMetafileDevice device(*writer);
    // A WMF of more than 16 bits a side holds the picture scaled down.
    recording.PlayBack(device, {0, 0, writer->Width(), writer->Height()});
    // This comes after the whole playback, and nothing may be drawn once it has run.
    device.Finish();
}

} // namespace sx
