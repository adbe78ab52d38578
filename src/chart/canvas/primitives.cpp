// The canvas operations that do more than one device call: text with shadow
// and outline, rotated text, bevel frames, ring sectors, arrows, clips, and
// the faces and lines at a depth.
#include "chart/canvas/plotcanvas3d.h"

#include "chart/canvas/blend.h"
#include "chart/canvas/pixelvalues.h"
#include "core/pxhelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace sx {

namespace {

// The one clip region saved by the last clip, for RemoveClip.
std::optional<TDeviceRegion>& SavedClip() {
    // One slot serves every canvas, so clips do not nest: a second clip before RemoveClip
    // overwrites the region saved by the first.
    static std::optional<TDeviceRegion> saved;
    return saved;
}

// Font angles are in tenths of a degree, so 45 becomes 450. The clamp to 360000 degrees either way
// comes before the narrowing to int.
int Tenths(double degrees) { return int(std::clamp<int64_t>(Round(degrees * 10), -3600000, 3600000)); }

} // namespace

// ---- Text

TRect TPlotCanvas3D::TextBounds(int x, int y, const std::string& text) {
    // Widths and sums are held in 64 bits, so an x near the int limit plus a long text does not
    // overflow.
    const int64_t w = TextWidth(text), h = TextHeight(text);
    uint32_t align = FDevice->TextAlign();
    // Taken before the next line changes align, which removes the bottom flag that this mask looks
    // for.
    const uint32_t vertical = align & gdi::TA_VERT_MASK;
    // Strips TA_BOTTOM (8) so that the horizontal part can be compared by itself: bottom and right
    // together are 10, which becomes 2, TA_RIGHT.
    if (align > 7) align -= 8;
    int64_t left = x;
    if (align == gdi::TA_RIGHT) left = x - w;
    else if (align == gdi::TA_CENTER) left = x - w / 2;
    // Bottom and baseline text stands above y.
    const int64_t top = vertical == gdi::TA_TOP ? y : y - h;
    return {Px(left), Px(top), Px(left + w), Px(top + h)};
}

// Draws the shadow first and the text over it. Without a shown outline or gradient the text is one
// device call; otherwise FancyTextOut draws it through a path.
void TPlotCanvas3D::TextOut(int x, int y, const std::string& text) {
    int64_t tx = Px(x), ty = Px(y);
    const TPlotShadow* shadow = FLastFont ? FLastFont->ShadowIfAny() : nullptr;
    if (shadow && (shadow->HorizSize() != 0 || shadow->VertSize() != 0)) {
        // A negative size leaves the shadow at the point and moves the text.
        int64_t sx = tx, sy = ty;
        // With x at 100, a size of 3 puts the shadow at 103 and the text at 100; a size of -3 puts
        // the shadow at 100 and the text at 103.
        if (shadow->HorizSize() >= 0) sx += shadow->HorizSize();
        else tx -= shadow->HorizSize();
        if (shadow->VertSize() >= 0) sy += shadow->VertSize();
        else ty -= shadow->VertSize();
        std::unique_ptr<TPlotBlend> blend;
        // The blend covers the shadow's own bounds, not the text's, and ends before the text is
        // drawn, so only the shadow becomes transparent. With zero transparency blend stays null.
        if (shadow->Transparency() > 0)
            blend = BeginBlending(TextBounds(Px(sx), Px(sy), text), shadow->Transparency());
        FDevice->SetTextColor(ResolvedRgb(shadow->Color()));
        FDevice->TextOut(Px(sx), Px(sy), text);
        if (blend) EndBlending(std::move(blend));
    }
    // Set after the shadow, which left its own colour on the device.
    FDevice->SetTextColor(ResolvedRgb(FFontColor));
    const TChartHiddenPen* outline = FLastFont ? FLastFont->OutLineIfAny() : nullptr;
    const TPlotFontGradient* gradient = FLastFont ? FLastFont->GradientIfAny() : nullptr;
    if ((outline && outline->Visible()) || (gradient && gradient->Visible())) {
        // A hidden outline or gradient is passed as null, so FancyTextOut only has to test the
        // pointers.
        FancyTextOut(Px(tx), Px(ty), text, outline && outline->Visible() ? outline : nullptr,
                     gradient && gradient->Visible() ? gradient : nullptr);
        return;
    }
    FDevice->TextOut(Px(tx), Px(ty), text);
}

// Turns the glyphs into a device path, then uses that path as a clip for the gradient, as a shape
// to stroke and fill for the outline, or as both in turn.
void TPlotCanvas3D::FancyTextOut(int x, int y, const std::string& text, const TChartHiddenPen* outline,
                                 const TPlotFontGradient* gradient) {
    // The pen is chosen before any path work because WidenPath and the stroke calls use the pen
    // selected at that moment.
    if (outline) {
        SelectPen(*outline);
    } else {
        TDevicePen clear = FDevice->Pen();
        clear.Style = gdi::PS_NULL;
        FDevice->SelectPen(clear);
    }
    // This brush fills the letters in the font colour when StrokeAndFillPath runs without a
    // gradient.
    TDeviceBrush b;
    b.Color = ResolvedRgb(FFontColor);
    SetDeviceBrush(b);
    // With an opaque background the text's box would join the path along with the letters;
    // transparent mode keeps the path to the glyph shapes.
    FDevice->SetBkMode(gdi::TRANSPARENT);
    auto glyphs = [&] {
        FDevice->BeginPath();
        FDevice->TextOut(x, y, text);
        FDevice->EndPath();
    };
    glyphs();
    if (gradient) {
        // Widening replaces the letter shapes with the area their stroke would cover, so the
        // gradient then colours the outline and leaves the insides alone.
        if (gradient->Outline()) FDevice->WidenPath();
        // Selecting the path as a clip uses it up. RemoveClip must follow the drawing, or later
        // output would stay cut to the letters.
        ClipPath();
        gradient->Draw(*this, TextBounds(x, y, text), 0);
        RemoveClip();
        if (gradient->Outline()) return;
        // The path went into the clip, so it is built again for the outline. The brush is cleared
        // so that the fill below does not cover the gradient.
        if (outline) {
            glyphs();
            ClearBrush();
        }
    }
    if (!outline) return;
    // With no font colour only the contour is drawn and the insides of the letters stay as they
    // were.
    if (FFontColor == clNone) FDevice->StrokePath();
    else FDevice->StrokeAndFillPath();
}

// Draws through TextOut with a turned copy of the current font, so shadow, outline and gradient
// still apply. The font is put back at the end; the ClearBrush call is not undone here.
void TPlotCanvas3D::RotatedTextOut(int x, int y, const std::string& text, double angle) {
    ClearBrush();
    // Takes off one turn at most: 405 becomes 45, but 800 becomes 440. Negative angles pass
    // unchanged.
    if (angle > 360) angle -= 360;
    const TDeviceFont old = FDevice->Font();
    TDeviceFont f = old;
    // GDI expects escapement and orientation to be equal in its default graphics mode, so both get
    // the same angle.
    f.Escapement = f.Orientation = Tenths(angle);
    // Bitmap fonts generally cannot be turned, so the font mapper is held to TrueType.
    f.OutPrecision = gdi::OUT_TT_ONLY_PRECIS;
    f.Quality = gdi::ANTIALIASED_QUALITY;
    if (FZoomText && FZoomFactor != 1) {
        // The lower limit of 1 matters because a height of zero would make GDI pick a default
        // size.
        const int size = int(std::clamp<int64_t>(Round(FontSize() * FZoomFactor), 1, 32767));
        // A negative height asks for character height rather than cell height. Size 10 at zoom 1.5
        // is 15 points, which at 96 pixels per inch gives -20.
        f.Height = -MulDiv(size, FontPpi(), 72);
    }
    FDevice->SelectFont(f);
    TextOut(x, y, text);
    FDevice->SelectFont(old);
}

void TPlotCanvas3D::TextOutAtDepth(int x, int y, int z, const std::string& text) {
    // ProjectXYZ changes x and y in place, so from here on they are the projected position.
    ProjectXYZ(x, y, z);
    if (!FZoomText || FZoomFactor == 1) {
        TextOut(x, y, text);
        return;
    }
    const int size = int(std::clamp<int64_t>(Round(FontSize() * FZoomFactor), 1, 32767));
    // A small zoom can round back to the same size, as 10 times 1.02 does, and then no font needs
    // to be swapped.
    if (size == FontSize()) {
        TextOut(x, y, text);
        return;
    }
    const TDeviceFont old = FDevice->Font();
    TDeviceFont f = old;
    f.Height = -MulDiv(size, FontPpi(), 72);
    FDevice->SelectFont(f);
    TextOut(x, y, text);
    FDevice->SelectFont(old);
}

void TPlotCanvas3D::RotatedTextAtDepth(int x, int y, int z, const std::string& text, double angle) {
    ProjectXYZ(x, y, z);
    // Only the position is projected here; RotatedTextOut applies the zoom to the font itself.
    RotatedTextOut(x, y, text, angle);
}

// ---- Flat shapes

void TPlotCanvas3D::BevelFrame(TRect& r, TColor topLeft, TColor bottomRight, int width) {
    // The rectangle is both input and result: it comes back as the area inside the frame. From 0,
    // 0, 10, 10 with width 2, rings run at 0 to 9 and 1 to 8, and the result is 2, 2, 8, 8.
    r = Px(r);
    // The style and width are forced on a copy of the current pen. That pen, in the last colour
    // used, is still selected on return.
    TDevicePen pen = FDevice->Pen();
    pen.Style = gdi::PS_SOLID;
    pen.Width = 1;
    pen.Geometric = false;
    FDevice->SelectPen(pen);
    // Right and bottom are exclusive on entry; these steps make them the last pixels inside, and
    // the final assignment adds the 1 back.
    --r.Right;
    --r.Bottom;
    // Once the rings meet in the middle nothing is left to frame (a further
    // ring would paint across the others and out of the rectangle): the loop
    // ends there, and the rectangle still shrinks by the whole width.
    int rings = 0;
    for (; rings < width && r.Left <= r.Right && r.Top <= r.Bottom; ++rings) {
        pen.Color = ResolvedRgb(topLeft);
        FDevice->SelectPen(pen);
        FDevice->MoveTo(r.Left, r.Bottom);
        FDevice->LineTo(r.Left, r.Top);
        FDevice->LineTo(r.Right, r.Top);
        pen.Color = ResolvedRgb(bottomRight);
        FDevice->SelectPen(pen);
        FDevice->LineTo(r.Right, r.Bottom);
        // LineTo leaves out its end pixel, so the line aims one past the left edge to cover the
        // bottom left corner.
        FDevice->LineTo(Px(int64_t(r.Left) - 1), r.Bottom);
        ++r.Left, ++r.Top, --r.Right, --r.Bottom;
    }
    // The width not drawn as rings is still taken off. A 4 by 4 rectangle with width 3 draws two
    // rings, rest is 1, and the result is 3, 3, 1, 1, so callers can get an inverted rectangle.
    const int64_t rest = std::max<int64_t>(int64_t(width) - rings, 0);
    r = {Px(r.Left + rest), Px(r.Top + rest), Px(r.Right - rest + 1), Px(r.Bottom - rest + 1)};
}

void TPlotCanvas3D::DonutSlice(int xc, int yc, int xRadius, int yRadius, double startAngle, double endAngle,
                               double holePercent) {
    xc = Px(xc), yc = Px(yc), xRadius = Px(xRadius), yRadius = Px(yRadius);
    // Angles are in radians and grow counterclockwise; the sine is subtracted because y grows
    // downward. With radius 100, angle 0 lies 100 to the right of the centre and half pi lies 100
    // above it.
    auto at = [&](double rx, double ry, double a) {
        return TPoint{Px(xc + PixelOffset(rx * std::cos(a))), Px(yc - PixelOffset(ry * std::sin(a)))};
    };
    const double irx = xRadius * holePercent / 100, iry = yRadius * holePercent / 100;
    const TPoint outerStart = at(xRadius, yRadius, startAngle), outerEnd = at(xRadius, yRadius, endAngle);
    const TPoint innerStart = at(irx, iry, startAngle), innerEnd = at(irx, iry, endAngle);
    const TRect outer{Px(int64_t(xc) - xRadius), Px(int64_t(yc) - yRadius), Px(int64_t(xc) + xRadius),
                      Px(int64_t(yc) + yRadius)};
    const int64_t ix = PixelOffset(irx), iy = PixelOffset(iry);
    const TRect inner{Px(xc - ix), Px(yc - iy), Px(xc + ix), Px(yc + iy)};
    // The outline is one closed loop: outer arc forward, line inward, inner arc backward, line
    // outward. The two arcs must run in opposite directions for the loop to join up.
    FDevice->BeginPath();
    FDevice->MoveTo(outerStart.X, outerStart.Y);
    FDevice->ArcTo(outer, outerStart, outerEnd, TArcDirection::CounterClockwise);
    FDevice->LineTo(innerEnd.X, innerEnd.Y);
    // With no hole both inner points fall on the centre. An arc with equal start and end would
    // mean a whole ellipse, so it is skipped and the slice is a plain pie wedge.
    if (!(innerEnd == innerStart)) FDevice->ArcTo(inner, innerEnd, innerStart, TArcDirection::Clockwise);
    FDevice->LineTo(outerStart.X, outerStart.Y);
    FDevice->EndPath();
    FDevice->StrokeAndFillPath();
}

void TPlotCanvas3D::Arrow(bool filled, TPoint from, TPoint to, int headWidth, int headHeight, int z) {
    from = Px(from), to = Px(to);
    const double dx = double(to.X) - from.X, dy = double(to.Y) - from.Y;
    const double length = std::hypot(dx, dy);
    // An arrow without length has no direction, and the divisions below would be by zero.
    if (length == 0) return;
    // The head is never longer than the arrow, so its base cannot fall behind the starting point.
    const double head = double(std::min<int64_t>(headHeight, Round(length)));
    const double c = dx / length, s = dy / length;
    // A point of the arrow's frame: along the arrow from `from`, across it.
    auto point = [&](double along, double across) {
        return ProjectPoint(Px(from.X + PixelOffset(along * c - across * s)), Px(from.Y + PixelOffset(along * s + across * c)),
                            z);
    };
    // headHeight runs along the arrow and headWidth across it. For length 100, height 20 and width
    // 10, the head starts at 80 and reaches 5 to each side, while the filled shaft reaches 2.5.
    const double base = length - head, half = headWidth / 2.0, quarter = headWidth / 4.0;
    if (!filled) {
        const TPoint tail = point(0, 0), tip = point(length, 0);
        const TPoint left = point(base, -half), right = point(base, half);
        FDevice->MoveTo(tail.X, tail.Y);
        FDevice->LineTo(tip.X, tip.Y);
        FDevice->MoveTo(tip.X, tip.Y);
        FDevice->LineTo(left.X, left.Y);
        FDevice->MoveTo(tip.X, tip.Y);
        FDevice->LineTo(right.X, right.Y);
        return;
    }
    // Walks round the outline from the tail along one side to the tip and back along the other, so
    // the polygon does not cross itself.
    const TPoint points[] = {point(0, quarter), point(0, -quarter), point(base, -quarter), point(base, -half),
                             point(length, 0),  point(base, half),  point(base, quarter)};
    FDevice->Polygon(points);
}

// ---- Clipping

void TPlotCanvas3D::Clip(const TClipShape& shape) {
    // Saved before the intersection, since RemoveClip has to bring back the region as it was
    // without this shape.
    SavedClip() = FDevice->GetClipRegion();
    FDevice->IntersectClip(shape);
}

void TPlotCanvas3D::ClipPath() {
    // The caller must have finished a path with EndPath, as FancyTextOut does, before this selects
    // it.
    SavedClip() = FDevice->GetClipRegion();
    FDevice->SelectClipPath();
}

void TPlotCanvas3D::ClipToRect(const TRect& r) {
    TClipShape shape;
    // Clip regions are in device units, unlike drawing coordinates, so both corners are converted
    // first.
    const TPoint a = FDevice->LogicalToDevice({Px(r.Left), Px(r.Top)}),
                 b = FDevice->LogicalToDevice({Px(r.Right), Px(r.Bottom)});
    shape.Box = {a.X, a.Y, b.X, b.Y};
    Clip(shape);
}

void TPlotCanvas3D::ClipEllipse(const TRect& r) {
    TClipShape shape;
    shape.Kind = TClipShape::Ellipse;
    const TPoint a = FDevice->LogicalToDevice({Px(r.Left), Px(r.Top)}),
                 b = FDevice->LogicalToDevice({Px(r.Right), Px(r.Bottom)});
    shape.Box = {a.X, a.Y, b.X, b.Y};
    Clip(shape);
}

void TPlotCanvas3D::ClipRoundRect(const TRect& r, int cornerSize) {
    TClipShape shape;
    shape.Kind = TClipShape::RoundRect;
    const TPoint a = FDevice->LogicalToDevice({Px(r.Left), Px(r.Top)}),
                 b = FDevice->LogicalToDevice({Px(r.Right), Px(r.Bottom)});
    // The corner is converted as a point and the converted left top is subtracted, which cancels
    // the origin and leaves the scaled size. At scale 2, left 10 and size 5 give 30 - 20 = 10.
    const TPoint corner = FDevice->LogicalToDevice({Px(int64_t(Px(r.Left)) + cornerSize),
                                                    Px(int64_t(Px(r.Top)) + cornerSize)});
    shape.Box = {a.X, a.Y, b.X, b.Y};
    shape.CornerW = corner.X - a.X;
    shape.CornerH = corner.Y - a.Y;
    Clip(shape);
}

void TPlotCanvas3D::ClipPolygon(std::span<const TPoint> points) {
    TClipShape shape;
    shape.Kind = TClipShape::PolygonSet;
    // With the winding rule, the middle of a star drawn in one stroke counts as inside; the
    // alternate rule would leave it out.
    shape.Winding = true;
    std::vector<TPoint> device;
    for (TPoint p : points) device.push_back(FDevice->LogicalToDevice(Px(p)));
    shape.Polygons.push_back(std::move(device));
    Clip(shape);
}

void TPlotCanvas3D::RemoveClip() {
    // Puts back the whole saved region instead of undoing one shape, then empties the slot.
    FDevice->SelectClipRegion(SavedClip());
    SavedClip().reset();
}

// ---- At a depth

TColor TPlotCanvas3D::GetPixelAtDepth(int x, int y, int z) {
    ProjectXYZ(x, y, z);
    return FDevice->GetPixel(x, y);
}

void TPlotCanvas3D::PixelAtDepth(int x, int y, int z, TColor colour) {
    ProjectXYZ(x, y, z);
    // A wider pen draws a dot as a line of no length, which takes its size and colour from the
    // pen; the colour argument counts only at width 1.
    if (FDevice->Pen().Width == 1) {
        FDevice->SetPixel(x, y, ResolvedRgb(colour));
    } else {
        FDevice->MoveTo(x, y);
        FDevice->LineTo(x, y);
    }
}

void TPlotCanvas3D::MoveToAtDepth(int x, int y, int z) {
    // The device keeps this position, and the next LineToAtDepth starts from it, so no other
    // drawing should come between the two.
    ProjectXYZ(x, y, z);
    FDevice->MoveTo(x, y);
}

void TPlotCanvas3D::LineToAtDepth(int x, int y, int z) {
    ProjectXYZ(x, y, z);
    FDevice->LineTo(x, y);
}

void TPlotCanvas3D::LineAtDepth(int x0, int y0, int x1, int y1, int z) {
    MoveToAtDepth(x0, y0, z);
    LineToAtDepth(x1, y1, z);
}

void TPlotCanvas3D::HorizLineAtDepth(int x0, int x1, int y, int z) { LineAtDepth(x0, y, x1, y, z); }
void TPlotCanvas3D::VertLineAtDepth(int x, int y0, int y1, int z) { LineAtDepth(x, y0, x, y1, z); }

void TPlotCanvas3D::DepthLine(int x, int y, int z0, int z1) {
    MoveToAtDepth(x, y, z0);
    LineToAtDepth(x, y, z1);
}

void TPlotCanvas3D::EllipseAtDepth(int left, int top, int right, int bottom, int z) {
    if (!FIs3D) {
        // The device ellipse takes right and bottom as inside.
        FDevice->Ellipse(Px(TRect{left, top, Px(int64_t(right) + 1), Px(int64_t(bottom) + 1)}));
        return;
    }
    // Here the projected box is still upright, so two opposite corners are enough for the device
    // ellipse.
    if (FIsOrthogonal) {
        const TPoint a = ProjectPoint(left, top, z), b = ProjectPoint(right, bottom, z);
        FDevice->Ellipse(TRect{a.X, a.Y, b.X, b.Y});
        return;
    }
    // Rotated: 64 projected points, 40 to a turn (so 1.6 turns), filled as
    // a fan of triangles about the centre and outlined by a polyline.
    const int xc = int((int64_t(left) + right) / 2), yc = int((int64_t(top) + bottom) / 2);
    // Half sizes drop the remainder: a width of 11 gives a radius of 5.
    const int64_t rx = (int64_t(right) - left) / 2, ry = (int64_t(bottom) - top) / 2;
    constexpr int kPoints = 64;
    std::array<TPoint, kPoints> p;
    // The first point uses bottom itself rather than yc + ry, which can be one less: top 0 and
    // bottom 11 give 10.
    p[0] = ProjectPoint(xc, bottom, z);
    for (int i = 1; i < kPoints; ++i) {
        // Each step is 9 degrees. The points start at the bottom and, before projection, reach the
        // right side at i = 10.
        const double a = i * std::numbers::pi / 20;
        p[size_t(i)] = ProjectPoint(Px(xc + PixelOffset(std::trunc(double(rx) * std::sin(a)))),
                                    Px(yc + PixelOffset(std::trunc(double(ry) * std::cos(a)))), z);
    }
    if (FDevice->Brush().Style != gdi::BS_NULL) {
        // The fan is drawn without a pen, or the edges between its triangles would show as spokes.
        // The pen is put back before the outline.
        const TDevicePen pen = FDevice->Pen();
        TDevicePen clear = pen;
        clear.Style = gdi::PS_NULL;
        FDevice->SelectPen(clear);
        const TPoint centre = ProjectPoint(xc, yc, z);
        for (int i = 0; i + 1 < kPoints; ++i) {
            const TPoint t[] = {centre, p[size_t(i)], p[size_t(i + 1)]};
            FDevice->Polygon(t);
        }
        FDevice->SelectPen(pen);
    }
    if (FDevice->Pen().Style != gdi::PS_NULL) FDevice->Polyline(p);
}

void TPlotCanvas3D::SolidCircle(int x, int y, int z, double radius) {
    const int64_t r = PixelOffset(radius);
    EllipseAtDepth(Px(x - r), Px(y - r), Px(x + r), Px(y + r), z);
}

// FFour is shared by the four-cornered faces below: set corners 0 to 3, in order round the edge,
// before PolygonFour draws them. The index is not checked.
void TPlotCanvas3D::SetFourPoint(int i, int x, int y, int z) { FFour[size_t(i)] = ProjectPoint(x, y, z); }

void TPlotCanvas3D::PolygonFour() { FDevice->Polygon(FFour); }

void TPlotCanvas3D::RectangleAtDepth(const TRect& r, int z) {
    SetFourPoint(0, r.Left, r.Top, z);
    SetFourPoint(1, r.Right, r.Top, z);
    SetFourPoint(2, r.Right, r.Bottom, z);
    SetFourPoint(3, r.Left, r.Bottom, z);
    PolygonFour();
}

void TPlotCanvas3D::RectangleXZ(int left, int y, int right, int z0, int z1) {
    SetFourPoint(0, left, y, z0);
    SetFourPoint(1, right, y, z0);
    SetFourPoint(2, right, y, z1);
    SetFourPoint(3, left, y, z1);
    PolygonFour();
}

// The corners go round through the depth first, top at z0 and z1, then bottom at z1 and z0.
// Pairing them in another order could make the face cross itself.
void TPlotCanvas3D::RectangleYZ(int x, int top, int bottom, int z0, int z1) {
    SetFourPoint(0, x, top, z0);
    SetFourPoint(1, x, top, z1);
    SetFourPoint(2, x, bottom, z1);
    SetFourPoint(3, x, bottom, z0);
    PolygonFour();
}

// Sweeps the line from p0 to p1 through the depth; the far edge is set from p1 back to p0 to keep
// the corners in order.
void TPlotCanvas3D::PlaneBetweenDepths(TPoint p0, TPoint p1, int z0, int z1) {
    SetFourPoint(0, p0.X, p0.Y, z0);
    SetFourPoint(1, p1.X, p1.Y, z0);
    SetFourPoint(2, p1.X, p1.Y, z1);
    SetFourPoint(3, p0.X, p0.Y, z1);
    PolygonFour();
}

void TPlotCanvas3D::PlaneFourPoints(TPoint p0, TPoint p1, TPoint p2, TPoint p3, int z) {
    SetFourPoint(0, p0.X, p0.Y, z);
    SetFourPoint(1, p1.X, p1.Y, z);
    SetFourPoint(2, p2.X, p2.Y, z);
    SetFourPoint(3, p3.X, p3.Y, z);
    PolygonFour();
}

// The first two points lie at z0 and the last two at z1, so the edges from 1 to 2 and from 3 to 0
// cross the depth.
void TPlotCanvas3D::QuadAcrossDepths(const std::array<TPoint, 4>& p, int z0, int z1) {
    SetFourPoint(0, p[0].X, p[0].Y, z0);
    SetFourPoint(1, p[1].X, p[1].Y, z0);
    SetFourPoint(2, p[2].X, p[2].Y, z1);
    SetFourPoint(3, p[3].X, p[3].Y, z1);
    PolygonFour();
}

void TPlotCanvas3D::PolygonAtDepth(std::span<const TPoint> points, int z) {
    std::vector<TPoint> p;
    for (TPoint q : points) p.push_back(ProjectPoint(q.X, q.Y, z));
    // The device joins the last point to the first and fills the shape; PolylineAtDepth leaves its
    // line open.
    FDevice->Polygon(p);
}

void TPlotCanvas3D::PolylineAtDepth(std::span<const TPoint> points, int z) {
    std::vector<TPoint> p;
    for (TPoint q : points) p.push_back(ProjectPoint(q.X, q.Y, z));
    FDevice->Polyline(p);
}

void TPlotCanvas3D::TriangleAtDepth(TPoint p0, TPoint p1, TPoint p2, int z) {
    const TPoint p[] = {ProjectPoint(p0.X, p0.Y, z), ProjectPoint(p1.X, p1.Y, z), ProjectPoint(p2.X, p2.Y, z)};
    FDevice->Polygon(p);
}

void TPlotCanvas3D::Triangle3D(const std::array<TPoint3D, 3>& points, const std::array<TColor, 3>& colours) {
    // A hollow brush is left alone, so the triangle stays unfilled. Otherwise the face gets one
    // flat colour from the first entry, and that brush stays set afterwards.
    if (FDevice->Brush().Style != gdi::BS_NULL) {
        TDeviceBrush b = FDevice->Brush();
        b.Color = ResolvedRgb(colours[0]);
        SetDeviceBrush(b);
    }
    TPoint p[3];
    // Unlike TriangleAtDepth, every corner has its own depth.
    for (size_t i = 0; i < 3; ++i) p[i] = ProjectPoint(points[i].X, points[i].Y, points[i].Z);
    FDevice->Polygon(p);
}

} // namespace sx
