/*
 * Turns GDI-style device calls into calls on a TCanvas that paints with Qt. Setters store each
 * value in the device's fields before passing it on, converted to Qt's terms, so the whole state
 * can be pushed to a new canvas at construction. The mapping fields are folded into one QTransform
 * and the clip shapes into one QRegion, both rebuilt from the stored state when it changes.
 * Drawing calls hand their logical coordinates over as they are and leave the scaling to that
 * transform. Images change form at this border too, through QImageOf and DeviceImageOf.
 */
#include "chart/canvas/qpdevice.h"

#include "chart/canvas/recordcanvas.h"
#include "qtglue/canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sx {

namespace {

// TColor keeps red in the low byte, so 0x0000FF is pure red, while image pixels keep red in bits
// 16 to 23. A colour therefore has to pass through here and cannot be used as a QRgb.
QColor RawQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QPoint Q(TPoint p) { return QPoint(p.X, p.Y); }

QPolygon PolygonOf(std::span<const TPoint> points) {
    QPolygon q;
    q.reserve(qsizetype(points.size()));
    for (TPoint p : points) q << Q(p);
    return q;
}

// A style that is not listed draws solid.
TCanvasPenStyle StyleOf(uint32_t style) {
    switch (style) {
    case gdi::PS_DASH: return TCanvasPenStyle::Dash;
    case gdi::PS_DOT: return TCanvasPenStyle::Dot;
    case gdi::PS_DASHDOT: return TCanvasPenStyle::DashDot;
    case gdi::PS_DASHDOTDOT: return TCanvasPenStyle::DashDotDot;
    case gdi::PS_NULL: return TCanvasPenStyle::Clear;
    case gdi::PS_INSIDEFRAME: return TCanvasPenStyle::InsideFrame;
    case gdi::PS_ALTERNATE: return TCanvasPenStyle::Alternate;
    default: return TCanvasPenStyle::Solid;
    }
}

// The table is indexed by the hatch number, 0 for horizontal to 5 for the diagonal cross. A larger
// number is held at 5, so it cannot read past the table.
Qt::BrushStyle HatchOf(uint32_t hatch) {
    static constexpr Qt::BrushStyle Styles[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return Styles[std::min<uint32_t>(hatch, 5)];
}

// TRect's right and bottom lie just outside the box, but the two-point QRect includes its second
// corner, hence the -1: {0, 0, 10, 10} becomes the pixels 0 to 9 each way, 10 wide.
QRect BoxOf(const TRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)).normalized(); }

QRegion RegionOf(const TClipShape& s) {
    switch (s.Kind) {
    case TClipShape::Rect: {
        // The edges are sorted first because a negative width would give an empty region: Left 10
        // and Right 0 become l = 0, r = 10 and a width of 10.
        const int l = std::min(s.Box.Left, s.Box.Right), r = std::max(s.Box.Left, s.Box.Right);
        const int t = std::min(s.Box.Top, s.Box.Bottom), b = std::max(s.Box.Top, s.Box.Bottom);
        return QRegion(l, t, r - l, b - t);
    }
    case TClipShape::Ellipse: return QRegion(BoxOf(s.Box), QRegion::Ellipse);
    case TClipShape::RoundRect: {
        QPainterPath path;
        // The corner sizes are full diameters and Qt wants radii. Dividing by 2.0 keeps the half
        // of an odd size, so 5 gives 2.5, and the sign of a size does not matter.
        path.addRoundedRect(QRectF(BoxOf(s.Box)), std::abs(s.CornerW) / 2.0, std::abs(s.CornerH) / 2.0);
        return QRegion(path.toFillPolygon().toPolygon());
    }
    case TClipShape::PolygonSet: {
        // Several polygons combine as their fill rule does: alternately by
        // exclusive or, by winding as their union.
        QRegion all;
        const Qt::FillRule rule = s.Winding ? Qt::WindingFill : Qt::OddEvenFill;
        for (const auto& poly : s.Polygons) {
            // The rule also applies inside a single polygon, where its outline crosses itself.
            // Between polygons, a small square within a large one leaves a hole under the
            // alternate rule and vanishes into the large one under winding.
            const QRegion one(PolygonOf(poly), rule);
            all = s.Winding ? all.united(one) : all.xored(one);
        }
        return all;
    }
    }
    return {};
}

} // namespace

QImage QImageOf(const TDeviceImage& image) { return QImageOf(image, {0, 0, image.Width, image.Height}); }

QImage QImageOf(const TDeviceImage& image, const TRect& part) {
    // The part must lie within the image, since the rows below are read from its offsets without a
    // check.
    const int w = part.Right - part.Left, h = part.Bottom - part.Top;
    QImage q(w, h, image.Transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A transparent image's see-through colour is that of its bottom-left pixel.
    const uint32_t clear =
        image.Transparent && !image.Empty() ? image.Pixels[size_t(image.Height - 1) * image.Width] : 0xFFFFFFFFu;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(q.scanLine(y));
        const uint32_t* from = image.Pixels.data() + size_t(part.Top + y) * image.Width + size_t(part.Left);
        // Pixels have a zero top byte, so for an opaque image the value 0xFFFFFFFF matches none of
        // them and all stay visible. In a transparent image a match becomes 0, fully clear, and
        // the others get full alpha: 0x00123456 turns into 0xFF123456.
        for (int x = 0; x < w; ++x) row[x] = from[x] == clear ? 0u : 0xFF000000u | from[x];
    }
    return q;
}

TDeviceImage DeviceImageOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    TDeviceImage out;
    out.Width = rgb.width();
    out.Height = rgb.height();
    out.Pixels.resize(size_t(out.Width) * size_t(out.Height));
    for (int y = 0; y < out.Height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // RGB32 rows carry 0xFF in the top byte. Masking it off restores the form that QImageOf
        // expects when it compares pixels with the clear colour.
        for (int x = 0; x < out.Width; ++x) out.Pixels[size_t(y) * out.Width + x] = row[x] & 0xFFFFFFu;
    }
    return out;
}

// The inherited state fields are initialised before this body runs. The setters reached from here
// are virtual, but the class is final, so they resolve to the ones below even during construction.
TQtDevice::TQtDevice(TCanvas& canvas) : FCanvas(&canvas) { ApplyAll(); }

TQtDevice::TQtDevice(int width, int height)
    : FImage(std::make_unique<QImage>(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32)) {
    // A new QImage has undefined pixels until it is filled. Its size is held at 1 or more because
    // a null image cannot be painted on.
    FImage->fill(Qt::white);
    // The canvas keeps painting on FImage, so the image must outlive it. FOwnCanvas is declared
    // after FImage and is therefore destroyed first.
    FOwnCanvas = std::make_unique<TCanvas>(FImage.get());
    FCanvas = FOwnCanvas.get();
    ApplyAll();
}

// Defined here because the header only forward-declares QImage and TCanvas, and the unique_ptr
// members need the complete types to delete them.
TQtDevice::~TQtDevice() = default;

// The setters get the very fields they assign, which leaves those unchanged. Mapping and clip go
// through their Apply helpers instead, since SetMapMode would reset the origins and extents under
// MM_TEXT. A new state field has to be added here too, or a new canvas will not receive it.
void TQtDevice::ApplyAll() {
    SelectPen(FPen);
    SelectBrush(FBrush);
    SelectFont(FFont);
    SetTextColor(FTextColor);
    SetTextAlign(FTextAlign);
    SetTextCharExtra(FCharExtra);
    SetBkMode(FBkMode);
    SetBkColor(FBkColor);
    SetROP2(FRop2);
    ApplyMapping();
    ApplyClip();
}

int TQtDevice::PixelsPerInch() const {
    const QPaintDevice* device = FCanvas->Painter().device();
    // 96 is the fallback while the painter has no device.
    return device ? device->logicalDpiY() : 96;
}

std::unique_ptr<TPlotDevice> TQtDevice::CreateCompatible(int width, int height) {
    return std::make_unique<TQtDevice>(width, height);
}

void TQtDevice::SelectPen(const TDevicePen& pen) {
    FPen = pen;
    TCanvasPen p;
    p.Color = RawQColor(pen.Color);
    p.Width = pen.Width;
    p.Style = StyleOf(pen.Style);
    p.Geometric = pen.Geometric;
    // Cap and join are read from the pen only when it is geometric; in both choices an unlisted
    // value means round.
    if (pen.Geometric) {
        p.Cap = pen.Cap == gdi::PS_ENDCAP_FLAT ? Qt::FlatCap : pen.Cap == gdi::PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                                                                : Qt::RoundCap;
        p.Join = pen.Join == gdi::PS_JOIN_MITER ? Qt::MiterJoin : pen.Join == gdi::PS_JOIN_BEVEL ? Qt::BevelJoin
                                                                                                 : Qt::RoundJoin;
    } else {
        // A wide cosmetic pen ends and joins round.
        p.Cap = Qt::RoundCap;
        p.Join = Qt::RoundJoin;
    }
    FCanvas->SetPen(p);
}

void TQtDevice::SelectBrush(const TDeviceBrush& brush) {
    FBrush = brush;
    switch (brush.Style) {
    case gdi::BS_NULL: FCanvas->SetBrushClear(); break;
    case gdi::BS_HATCHED: FCanvas->SetBrushHatch(RawQColor(brush.Color), HatchOf(brush.Hatch)); break;
    case gdi::BS_PATTERN:
        // A pattern brush without pixels paints nothing, rather than falling through to a solid
        // colour.
        if (brush.Pattern && !brush.Pattern->Empty()) FCanvas->SetBrushPattern(QImageOf(*brush.Pattern));
        else FCanvas->SetBrushClear();
        break;
    default: FCanvas->SetBrushColor(RawQColor(brush.Color)); break;
    }
}

void TQtDevice::SelectFont(const TDeviceFont& font) {
    FFont = font;
    QFont f;
    if (!font.Name.empty()) f.setFamily(QString::fromStdString(font.Name));
    // A weight of 0 leaves the choice open and becomes 400, the normal weight.
    f.setWeight(QFont::Weight(std::clamp(font.Weight ? font.Weight : 400, 100, 900)));
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    f.setStyleStrategy(QFont::NoAntialias);
    // Negative heights give the em, positive ones the whole cell.
    const int pixels = font.Height == 0 ? 16 : std::clamp(std::abs(font.Height), 1, 32767);
    f.setPixelSize(pixels);
    // The cell height is known only once a font exists, so the font is first made with the wanted
    // height as its em and then scaled. For Height 20 and a measured cell of 25, the em becomes 20
    // * 20 / 25 = 16, whose cell is about 20.
    if (font.Height > 0) {
        const int cell = QFontMetrics(f).height();
        if (cell > 0) f.setPixelSize(std::max(1, int(Round(double(pixels) * pixels / cell))));
    }
    FCanvas->SetFont(f);
    // Escapement counts tenths of a degree, so 900 is 90 degrees.
    FCanvas->SetTextAngle(font.Escapement / 10.0);
}

void TQtDevice::SetTextColor(TColor colour) { FTextColor = colour, FCanvas->SetTextColor(RawQColor(colour)); }
void TQtDevice::SetTextAlign(uint32_t flags) { FTextAlign = flags, FCanvas->SetTextAlign(flags); }
void TQtDevice::SetTextCharExtra(int extra) { FCharExtra = extra, FCanvas->SetTextCharExtra(extra); }
void TQtDevice::SetBkMode(int mode) { FBkMode = mode, FCanvas->SetBkOpaque(mode == gdi::OPAQUE); }
void TQtDevice::SetBkColor(TColor colour) { FBkColor = colour, FCanvas->SetBkColor(RawQColor(colour)); }
void TQtDevice::SetROP2(int mode) { FRop2 = mode, FCanvas->SetRop2(mode); }

void TQtDevice::SetMapMode(int mode) {
    FMapMode = mode;
    // Going back to MM_TEXT drops every origin and extent, so no older scale survives. Other modes
    // keep what is set.
    if (mode == gdi::MM_TEXT) FWinOrg = {}, FWinExt = {1, 1}, FVpOrg = {}, FVpExt = {1, 1};
    ApplyMapping();
}
void TQtDevice::SetWindowOrg(int x, int y) { FWinOrg = {x, y}, ApplyMapping(); }
void TQtDevice::SetViewportOrg(int x, int y) { FVpOrg = {x, y}, ApplyMapping(); }
void TQtDevice::SetWindowExt(int cx, int cy) {
    // Extents count only under MM_ANISOTROPIC, so the mode has to be set first; otherwise the call
    // changes nothing.
    if (FMapMode == gdi::MM_ANISOTROPIC) FWinExt = {cx, cy}, ApplyMapping();
}
void TQtDevice::SetViewportExt(int cx, int cy) {
    if (FMapMode == gdi::MM_ANISOTROPIC) FVpExt = {cx, cy}, ApplyMapping();
}

// Solves (v - WinOrg) * VpExt / WinExt + VpOrg for scale and offset. With WinOrg 100, WinExt 200,
// VpOrg 10 and VpExt 100 the scale is 0.5 and the offset 10 - 100 * 0.5 = -40, so 300 lands on
// 110. A zero window extent gives scale 1 instead of a division by zero.
void TQtDevice::ApplyMapping() {
    const double sx = FWinExt.X ? double(FVpExt.X) / FWinExt.X : 1;
    const double sy = FWinExt.Y ? double(FVpExt.Y) / FWinExt.Y : 1;
    FCanvas->SetTransform(QTransform(sx, 0, 0, sy, FVpOrg.X - FWinOrg.X * sx, FVpOrg.Y - FWinOrg.Y * sy));
}

void TQtDevice::ApplyClip() {
    // An unset clip removes the canvas's clip altogether, which differs from a region that is set
    // but whose shapes leave nothing.
    if (!FClip) {
        FCanvas->SetClip(std::nullopt);
        return;
    }
    // No shape leaves the whole device visible.
    QRegion area(-kMaxPixel, -kMaxPixel, 2 * kMaxPixel, 2 * kMaxPixel);
    for (const TClipShape& s : FClip->Shapes) area = area.intersected(RegionOf(s));
    FCanvas->SetClip(area);
}

void TQtDevice::SelectClipRegion(const std::optional<TDeviceRegion>& region) {
    FClip = region;
    ApplyClip();
}

void TQtDevice::IntersectClip(const TClipShape& shape) {
    if (!FClip) FClip.emplace();
    // The shape is also kept in FClip, so that ApplyClip can rebuild the same area later; the
    // canvas itself is only narrowed by the new shape.
    FClip->Shapes.push_back(shape);
    FCanvas->IntersectClip(RegionOf(shape));
}

void TQtDevice::MoveTo(int x, int y) { FPos = {x, y}, FCanvas->MoveTo(x, y); }
void TQtDevice::LineTo(int x, int y) { FPos = {x, y}, FCanvas->LineTo(x, y); }
void TQtDevice::Polyline(std::span<const TPoint> points) { FCanvas->Polyline(PolygonOf(points)); }
void TQtDevice::Polygon(std::span<const TPoint> points) { FCanvas->Polygon(PolygonOf(points)); }
void TQtDevice::Rectangle(const TRect& r) { FCanvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
void TQtDevice::RoundRect(const TRect& r, int cornerW, int cornerH) {
    FCanvas->RoundRect(r.Left, r.Top, r.Right, r.Bottom, cornerW, cornerH);
}
void TQtDevice::Ellipse(const TRect& r) { FCanvas->Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
void TQtDevice::Arc(const TRect& r, TPoint start, TPoint end) {
    FCanvas->Arc(r.Left, r.Top, r.Right, r.Bottom, start.X, start.Y, end.X, end.Y);
}
void TQtDevice::Pie(const TRect& r, TPoint start, TPoint end) {
    FCanvas->Pie(r.Left, r.Top, r.Right, r.Bottom, start.X, start.Y, end.X, end.Y);
}
void TQtDevice::ArcTo(const TRect& r, TPoint start, TPoint end, TArcDirection direction) {
    FCanvas->ArcTo(r.Left, r.Top, r.Right, r.Bottom, start.X, start.Y, end.X, end.Y,
                   direction == TArcDirection::Clockwise);
    // The arc ends where the canvas puts it, not at the given end point, so the position is read
    // back. TRecordCanvas::ArcTo relies on this through its shadow device.
    FPos = {FCanvas->Position().x(), FCanvas->Position().y()};
}
void TQtDevice::PatBlt(const TRect& r) { FCanvas->FillRect(r.Left, r.Top, r.Right, r.Bottom); }
void TQtDevice::SetPixel(int x, int y, TColor colour) { FCanvas->SetPixel(x, y, RawQColor(colour)); }

// Packs the channels in the reverse of RawQColor, red lowest.
TColor TQtDevice::GetPixel(int x, int y) {
    const QColor c = FCanvas->Pixel(x, y);
    return TColor(c.red() | c.green() << 8 | c.blue() << 16);
}

void TQtDevice::TextOut(int x, int y, std::string_view utf8) { FCanvas->TextOut(x, y, std::string(utf8)); }

TSize TQtDevice::TextExtent(std::string_view utf8) {
    const std::string text(utf8);
    return {FCanvas->TextWidth(text), FCanvas->TextHeight(text)};
}

void TQtDevice::StretchImage(const TRect& r, const TDeviceImage& image) {
    if (image.Empty()) return;
    FCanvas->StretchImage(r.Left, r.Top, r.Right, r.Bottom, QImageOf(image));
}

void TQtDevice::StretchImageToQuad(const TQuad& quad, const TDeviceImage& image, const TRect& source) {
    const std::optional<TRect> part = ImagePart(image, source);
    if (!part) return;
    QPolygonF q;
    for (TPoint p : quad) q << QPointF(p.X, p.Y);
    // Convexity is tested first, so a quadrilateral that fails it costs no image conversion. The
    // base class also takes over when the canvas reports failure, and gets the original image and
    // source rather than the cut part.
    if (!IsConvexQuad(quad) || !FCanvas->StretchImageToQuad(q, QImageOf(image, *part)))
        TPlotDevice::StretchImageToQuad(quad, image, source);
}

void TQtDevice::CopyFrom(int x, int y, TPlotDevice& source) {
    if (auto* recorder = dynamic_cast<TRecordCanvas*>(&source)) {
        const TRecording& r = recorder->Recording();
        // The far edges are summed as double, so a large x plus the width cannot overflow an int
        // before it is clamped.
        r.PlayBack(*this, {x, y, ClampPixel(double(x) + r.Width()), ClampPixel(double(y) + r.Height())});
        return;
    }
    const auto* other = dynamic_cast<TQtDevice*>(&source);
    // A device that draws through a caller's canvas has no image of its own, and nothing is copied
    // from it.
    if (!other || !other->Image()) return;
    const QImage& image = *other->Image();
    FCanvas->StretchImage(x, y, x + image.width(), y + image.height(), image);
}

std::optional<TDeviceImage> TQtDevice::ReadPixels(const TRect& r) {
    const QPaintDevice* device = FCanvas->Painter().device();
    // The type check must come before the cast below, which is valid only when the paint device
    // really is a QImage. Scaled mappings are turned away, since r is used directly as image
    // pixels.
    if (FMapMode != gdi::MM_TEXT || !device || device->devType() != QInternal::Image) return std::nullopt;
    const auto* image = static_cast<const QImage*>(device);
    TDeviceImage out;
    out.Width = std::max(0, r.Right - r.Left);
    out.Height = std::max(0, r.Bottom - r.Top);
    // Pixels of r that fall outside the image stay white. An inverted r gives an empty result, and
    // the loops below do not run.
    out.Pixels.assign(size_t(out.Width) * size_t(out.Height), 0xFFFFFFu);
    const QImage rgb = image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32
                           ? *image
                           : image->convertToFormat(QImage::Format_RGB32);
    // The loops cover only the overlap, while writes stay relative to r: with r.Left = -2, x
    // starts at 0 and fills column 2, leaving columns 0 and 1 white.
    const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, rgb.width());
    const int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, rgb.height());
    for (int y = y0; y < y1; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uint32_t* out_row = out.Pixels.data() + size_t(y - r.Top) * out.Width;
        for (int x = x0; x < x1; ++x) out_row[x - r.Left] = row[x] & 0xFFFFFFu;
    }
    return out;
}

void TQtDevice::BeginPath() { FCanvas->BeginPath(); }
void TQtDevice::EndPath() { FCanvas->EndPath(); }
void TQtDevice::StrokePath() { FCanvas->StrokePath(); }
void TQtDevice::FillPath() { FCanvas->FillPath(); }
void TQtDevice::StrokeAndFillPath() { FCanvas->StrokeAndFillPath(); }
void TQtDevice::WidenPath() { FCanvas->WidenPath(); }

// Turns the path into an ordinary clip shape with curves flattened to line segments, so that it is
// stored and reapplied like the others. TakePathShape in the recorder reads the shape back from
// the clip list.
void TQtDevice::SelectClipPath() {
    const QPainterPath area = FCanvas->TakePathArea();
    TClipShape shape;
    shape.Kind = TClipShape::PolygonSet;
    // The fill rule travels with the shape, because RegionOf needs it to combine the subpaths as
    // the path would fill.
    shape.Winding = area.fillRule() == Qt::WindingFill;
    for (const QPolygonF& poly : area.toSubpathPolygons()) {
        std::vector<TPoint> points;
        for (const QPointF& p : poly) points.push_back({ClampPixel(p.x()), ClampPixel(p.y())});
        shape.Polygons.push_back(std::move(points));
    }
    IntersectClip(shape);
}

} // namespace sx
