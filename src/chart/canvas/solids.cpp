// The solids of 3D charts (cubes, cones and cylinders, pyramids, pie slices),
// the clip to the chart box and pictures at a depth. Every solid is built
// from projected points and filled faces; a hidden face is skipped by the
// sign of a cross product on the device instead of a depth buffer, and side
// faces are shaded by darkening the face colour.
#include "chart/canvas/plotcanvas3d.h"

#include "chart/canvas/pixelvalues.h"
#include "chart/canvas/qpdevice.h"
#include "core/pxhelpers.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace sx {

namespace {

// The cross product about pivot; positive when p, pivot, r turn
// counter-clockwise on the device (y down).
int64_t Turn(TPoint p, TPoint pivot, TPoint r) {
    return (int64_t(r.X) - pivot.X) * (int64_t(p.Y) - pivot.Y) - (int64_t(p.X) - pivot.X) * (int64_t(r.Y) - pivot.Y);
}

// Halves truncating toward zero, in 64 bits.
int Half(int64_t v) { return int(v / 2); }

constexpr int kMaxRasterSide = 4096;

int Clamped(int64_t v) { return int(std::clamp<int64_t>(v, -kMaxPixel, kMaxPixel)); }

} // namespace

bool TPlotCanvas3D::IsBackFace(TPoint p0, TPoint p1, TPoint p2) {
    return (int64_t(p0.X) - p1.X) * (int64_t(p2.Y) - p1.Y) - (int64_t(p2.X) - p1.X) * (int64_t(p0.Y) - p1.Y) < 0;
}

TColor TPlotCanvas3D::FaceColor() const {
    return FDevice->Brush().Style == gdi::BS_SOLID ? FDevice->Brush().Color : FDevice->BkColor();
}

void TPlotCanvas3D::Triangle(TPoint p0, TPoint p1, TPoint p2) {
    const TPoint p[] = {p0, p1, p2};
    FDevice->Polygon(p);
}

// ---- Cube

void TPlotCanvas3D::BoxAtDepth(int left, int right, int top, int bottom, int z0, int z1, bool darkSides) {
    const TColor face = FaceColor();
    auto P = [&](int x, int y, int z) { return ProjectPoint(x, y, z); };
    auto quad = [&](std::array<TPoint3D, 4> q) {
        for (int i = 0; i < 4; ++i) SetFourPoint(i, q[size_t(i)].X, q[size_t(i)].Y, q[size_t(i)].Z);
        PolygonFour();
    };
    // A front-face test of exactly 0 (an edge-on face) draws the back face.
    if (Turn(P(right, top, z0), P(right, bottom, z0), P(left, bottom, z0)) > 0)
        RectangleAtDepth(TRect{left, top, right, bottom}, z0);
    else
        RectangleAtDepth(TRect{left, top, right, bottom}, z1);
    if (Turn(P(right, top, z1), P(right, bottom, z1), P(right, bottom, z0)) > 0) {
        if (darkSides) ApplyDarkBrush(face, kDarkSide);
        quad({TPoint3D{right, top, z0}, {right, top, z1}, {right, bottom, z1}, {right, bottom, z0}});
    }
    if (Turn(P(left, top, z1), P(left, top, z0), P(left, bottom, z0)) > 0) {
        if (darkSides) ApplyDarkBrush(face, kDarkSide);
        quad({TPoint3D{left, top, z0}, {left, top, z1}, {left, bottom, z1}, {left, bottom, z0}});
    }
    if (Turn(P(right, top, z1), P(right, top, z0), P(left, top, z0)) > 0) {
        if (darkSides) ApplyDarkBrush(face, kDarkTopBottom);
        quad({TPoint3D{left, top, z0}, {right, top, z0}, {right, top, z1}, {left, top, z1}});
    }
    if (Turn(P(left, bottom, z1), P(right, bottom, z1), P(right, bottom, z0)) < 0) {
        if (darkSides) ApplyDarkBrush(face, kDarkTopBottom);
        quad({TPoint3D{left, bottom, z0}, {left, bottom, z1}, {right, bottom, z1}, {right, bottom, z0}});
    }
}

// ---- Cone and cylinder

void TPlotCanvas3D::Cone(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool darkSides,
                         int conePercent) {
    const TColor face = FaceColor();
    if (conePercent == 0) conePercent = kDefaultConePercent;
    // Signed halving: a negative depth (a series of negative Depth) stays
    // a small negative radius.
    const int depthRadius = Half(int64_t(z1) - z0), depthCentre = Half(int64_t(z1) + z0);
    // The cross section: centre and radius across the axis; the axis
    // positions of the wide and the narrow end.
    int centre, radius, wideAt, narrowAt;
    if (vertical) {
        centre = Half(int64_t(left) + right);
        radius = Half(int64_t(right) - left);
        wideAt = std::max(top, bottom);
        narrowAt = std::min(top, bottom);
    } else {
        centre = Half(int64_t(top) + bottom);
        radius = Half(int64_t(bottom) - top);
        wideAt = std::min(left, right);
        narrowAt = std::max(left, right);
    }
    const double share = conePercent / 100.0;
    const int64_t narrowRadius = PixelOffset(radius * share), narrowDepthRadius = PixelOffset(depthRadius * share);
    constexpr int kPoints = 16;
    const int offset = vertical ? -4 : -5;
    // (across, depth) of each angle on both ends.
    std::array<TPoint, kPoints> wide{}, narrow{};
    for (int k = 0; k < kPoints; ++k) {
        const double a = (k + offset) * std::numbers::pi / 8, s = std::sin(a), c = std::cos(a);
        wide[size_t(k)] = {Clamped(centre + PixelOffset(s * radius)), Clamped(depthCentre - PixelOffset(c * depthRadius))};
        narrow[size_t(k)] = {Clamped(centre + PixelOffset(s * double(narrowRadius))),
                             Clamped(depthCentre - PixelOffset(c * double(narrowDepthRadius)))};
    }
    // A point of the solid at an axis position.
    auto P = [&](TPoint section, int at) {
        return vertical ? ProjectPoint(section.X, at, section.Y) : ProjectPoint(at, section.X, section.Y);
    };
    // The face between two angles unless it turns away; darkened first by
    // dark (when at least 0).
    auto side = [&](int i, int j, int dark) {
        FFour = {P(wide[size_t(i)], wideAt), P(wide[size_t(j)], wideAt), P(narrow[size_t(j)], narrowAt),
                 P(narrow[size_t(i)], narrowAt)};
        if (IsBackFace(FFour[0], FFour[1], FFour[2])) return;
        if (dark >= 0) ApplyDarkBrush(face, dark);
        PolygonFour();
    };
    // Faces past the eighth keep the last darkening.
    for (int i = 0; i < kPoints - 1; ++i) side(i, i + 1, darkSides && i <= 8 ? i * kDarkConeStep : -1);
    if (conePercent == 100) side(kPoints - 1, 0, -1);
    // The cap: the narrow end, or for a horizontal solid seen from its
    // left the narrow section at the left edge.
    int capAt = narrowAt;
    if (!vertical && IsBackFace(ProjectPoint(0, 0, 0), ProjectPoint(0, 10, 0), ProjectPoint(0, 10, 10)))
        capAt = left;
    if (darkSides) ApplyDarkBrush(face, kDarkTopBottom);
    std::array<TPoint, kPoints> cap{};
    for (int k = 0; k < kPoints; ++k) cap[size_t(k)] = P(narrow[size_t(k)], capAt);
    FDevice->Polygon(cap);
}

// ---- Pyramids

void TPlotCanvas3D::Pyramid(bool vertical, int left, int top, int right, int bottom, int z0, int z1,
                            bool darkSides) {
    const TColor face = FaceColor();
    // Along the axis (u) from the base to the apex, across it (v).
    const int vLow = vertical ? left : top, vHigh = vertical ? right : bottom;
    const int base = vertical ? bottom : left, apexAt = vertical ? top : right;
    const int sideDark = vertical ? kDarkSide : kDarkTopBottom, baseDark = vertical ? kDarkTopBottom : kDarkSide;
    auto P = [&](int v, int u, int z) { return vertical ? ProjectPoint(v, u, z) : ProjectPoint(u, v, z); };
    const bool up = vertical ? top < bottom : left < right;
    const TPoint apex = P(Half(int64_t(vLow) + vHigh), apexAt, Half(int64_t(z0) + z1));
    if (apexAt != base) {
        const TPoint frontLow = P(vLow, base, z0), frontHigh = P(vHigh, base, z0), backLow = P(vLow, base, z1),
                     backHigh = P(vHigh, base, z1);
        Triangle(frontLow, apex, frontHigh);
        if (IsBackFace(frontLow, apex, backLow) != up) Triangle(frontLow, apex, backLow);
        if (darkSides) ApplyDarkBrush(face, sideDark);
        if (IsBackFace(frontHigh, apex, backHigh) != !up) Triangle(frontHigh, apex, backHigh);
        if (up && IsBackFace(apex, backLow, backHigh)) Triangle(apex, backLow, backHigh);
    }
    if (IsBackFace(P(vLow, base, z0), P(vHigh, base, z0), P(vLow, base, z1)) == up) {
        if (darkSides) ApplyDarkBrush(face, baseDark);
        if (vertical) RectangleXZ(left, bottom, right, z0, z1);
        else RectangleYZ(left, top, bottom, z0, z1);
    }
}

void TPlotCanvas3D::PyramidTrunc(const TRect& r, int startZ, int endZ, int truncX, int truncZ) {
    const int xm = Half(int64_t(r.Left) + r.Right), zm = Half(int64_t(startZ) + endZ);
    const int topLeft = Clamped(int64_t(xm) - truncX), topRight = Clamped(int64_t(xm) + truncX);
    const int topFront = Clamped(int64_t(zm) - truncZ), topBack = Clamped(int64_t(zm) + truncZ);
    auto topFace = [&] {
        if (truncX != 0) RectangleXZ(topLeft, r.Top, topRight, topFront, topBack);
    };
    auto bottomFace = [&] { RectangleXZ(r.Left, r.Bottom, r.Right, startZ, endZ); };
    auto face = [&](std::array<TPoint3D, 4> q) {
        for (int i = 0; i < 4; ++i) SetFourPoint(i, q[size_t(i)].X, q[size_t(i)].Y, q[size_t(i)].Z);
    };
    const bool up = r.Top < r.Bottom;
    if (up) bottomFace();
    else topFace();
    face({TPoint3D{topLeft, r.Top, topBack}, {topRight, r.Top, topBack}, {r.Right, r.Bottom, endZ},
          {r.Left, r.Bottom, endZ}});
    PolygonFour();
    face({TPoint3D{topLeft, r.Top, topFront}, {topLeft, r.Top, topBack}, {r.Left, r.Bottom, endZ},
          {r.Left, r.Bottom, startZ}});
    if (Turn(FFour[1], FFour[2], FFour[3]) < 0) PolygonFour();
    face({TPoint3D{topLeft, r.Top, topFront}, {topRight, r.Top, topFront}, {r.Right, r.Bottom, startZ},
          {r.Left, r.Bottom, startZ}});
    PolygonFour();
    face({TPoint3D{topRight, r.Top, topFront}, {topRight, r.Top, topBack}, {r.Right, r.Bottom, endZ},
          {r.Right, r.Bottom, startZ}});
    if (Turn(FFour[1], FFour[2], FFour[3]) > 0) PolygonFour();
    if (up) topFace();
    else bottomFace();
}

// ---- 3D pie slice

void TPlotCanvas3D::PieSlice3D(int xc, int yc, int xRadius, int yRadius, int z0, int z1, double startAngle,
                               double endAngle, bool darkSides, bool drawSides, int donutPercent) {
    const TColor face = FaceColor();
    const double span = endAngle - startAngle;
    const int n = int(std::min<int64_t>(Round(std::abs(span) * 180 / std::numbers::pi / 10), 30)) + 2;
    const bool ring = donutPercent > 0;
    const double innerX = xRadius * (donutPercent / 100.0), innerY = yRadius * (donutPercent / 100.0);
    auto arcPoint = [&](double rx, double ry, int i) {
        const double a = startAngle + i * span / (n - 1);
        return TPoint{Clamped(xc + PixelOffset(rx * std::cos(a))), Clamped(yc - PixelOffset(ry * std::sin(a)))};
    };
    std::vector<TPoint> front(static_cast<size_t>(n)), back(static_cast<size_t>(n)), innerFront, innerBack;
    for (int i = 0; i < n; ++i) {
        const TPoint p = arcPoint(xRadius, yRadius, i);
        front[size_t(i)] = ProjectPoint(p.X, p.Y, z1);
        back[size_t(i)] = ProjectPoint(p.X, p.Y, z0);
    }
    if (ring) {
        for (int i = 0; i < n; ++i) {
            const TPoint p = arcPoint(innerX, innerY, i);
            innerFront.push_back(ProjectPoint(p.X, p.Y, z1));
            innerBack.push_back(ProjectPoint(p.X, p.Y, z0));
        }
    }
    // Points of front[from..to] then back[to..from]: a wall between the depths.
    auto wall = [&](const std::vector<TPoint>& f, const std::vector<TPoint>& b, int from, int to) {
        std::vector<TPoint> p(f.begin() + from, f.begin() + to + 1);
        for (int i = to; i >= from; --i) p.push_back(b[size_t(i)]);
        FDevice->Polygon(p);
    };
    if (ring) {
        if (darkSides) ApplyDarkBrush(face, kDarkPieWall);
        wall(innerFront, innerBack, 0, n - 1);
    }
    // The centre, or on a ring the inner point, at an end of the arc.
    auto hub = [&](int i, int z) {
        if (!ring) return ProjectPoint(xc, yc, z);
        const TPoint p = arcPoint(innerX, innerY, i);
        return ProjectPoint(p.X, p.Y, z);
    };
    if (drawSides) {
        auto cut = [&](int i) {
            if (darkSides) ApplyDarkBrush(face, kDarkPieWall);
            FFour = {hub(i, z1), front[size_t(i)], back[size_t(i)], hub(i, z0)};
            PolygonFour();
        };
        if (front[size_t(n - 1)].X < FXOrigin) cut(n - 1);
        if (front[0].X > FXOrigin) cut(0);
    }
    ApplyDarkBrush(face, 0);
    {
        std::vector<TPoint> top;
        if (ring) {
            top = front;
            top.insert(top.end(), innerFront.rbegin(), innerFront.rend());
        } else {
            top.push_back(hub(0, z1));
            top.insert(top.end(), front.begin(), front.end());
        }
        FDevice->Polygon(top);
    }
    // The outer wall where the arc runs left to right on the device.
    int first = 1;
    while (first < n && front[size_t(first)].X <= front[size_t(first - 1)].X) ++first;
    if (first >= n) return;
    int end = first;
    while (end + 1 < n && front[size_t(end + 1)].X >= front[size_t(end)].X) ++end;
    if (darkSides) ApplyDarkBrush(face, kDarkPieWall);
    wall(front, back, first - 1, end);
    if (end < n - 1 && front[size_t(n - 1)].X > front[size_t(n - 2)].X) {
        int from = n - 1;
        while (from > 1 && front[size_t(from - 1)].X < front[size_t(from)].X) --from;
        wall(front, back, from, n - 1);
    }
}

// ---- Clip to the chart box

void TPlotCanvas3D::ClipCube(const TRect& r, int z0, int z1) {
    if (!FIs3D) {
        ClipToRect(TRect{Clamped(int64_t(r.Left) + 1), Clamped(int64_t(r.Top) + 1), r.Right,
                         Clamped(int64_t(r.Bottom) - 1)});
        return;
    }
    auto P = [&](int x, int y, int z) { return ProjectPoint(x, y, z); };
    const int rotation = FView3DOptions ? FView3DOptions->Rotation() : 0;
    if (!FIsOrthogonal) {
        const int elevation = FView3DOptions ? FView3DOptions->Elevation() : 0;
        // Seen from straight above: the top face's box.
        if (elevation == 270 && (rotation == 270 || rotation == 360)) {
            const TPoint a = P(r.Left, r.Top, z0), b = P(r.Right, r.Top, z1);
            ClipToRect(TRect{a.X, a.Y, b.X, b.Y});
            return;
        }
        if (rotation < 270) return;
    }
    if (FIsOrthogonal && FView3DOptions && FView3DOptions->OrthoAngle() > 90) {
        const TPoint p[] = {P(r.Left, r.Bottom, z0), P(r.Left, r.Bottom, z1), P(r.Left, r.Top, z1),
                            P(r.Right, r.Top, z1),   P(r.Right, r.Top, z0),   P(r.Right, r.Bottom, z0)};
        ClipPolygon(p);
        return;
    }
    const TPoint rightTopFront = P(r.Right, r.Top, z0), leftTopBack = P(r.Left, r.Top, z1),
                 rightBottomBack = P(r.Right, r.Bottom, z1), rightBottomFront = P(r.Right, r.Bottom, z0);
    TPoint p[] = {P(r.Left, r.Bottom, z0),
                  P(r.Left, r.Top, z0),
                  rightTopFront.Y < leftTopBack.Y ? rightTopFront : leftTopBack,
                  P(r.Right, r.Top, z1),
                  rightBottomBack.X > rightTopFront.X ? rightBottomBack : rightTopFront,
                  rightBottomFront};
    if (rightBottomFront.X < p[0].X) {
        p[0].X = rightBottomFront.X;
        if (rightTopFront.Y < p[0].Y) p[0].Y = rightTopFront.Y;
    }
    ClipPolygon(p);
}

// ---- Picture at a depth

int TPlotCanvas3D::PictureTiles(const TRect& r, int z) const {
    if (!FIs3D || FIsOrthogonal || !FIsPerspective) return 1;
    using P = std::array<double, 2>;
    // Distances alone count: where the origin lies does not matter.
    auto at = [&](double x, double y) { return ProjectedOffset(x, y, z); };
    const double l = r.Left, t = r.Top, rt = r.Right, b = r.Bottom, mx = (l + rt) / 2, my = (t + b) / 2;
    const std::array<P, 4> c{at(l, t), at(rt, t), at(rt, b), at(l, b)};
    auto cross = [](P o, P a, P b) { return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]); };
    auto length = [](P a, P b) { return std::hypot(b[0] - a[0], b[1] - a[1]); };
    // How far the middles of the edges lie off the straight edges.
    double off = 0;
    const std::array<P, 4> middles{at(mx, t), at(rt, my), at(mx, b), at(l, my)};
    for (size_t i = 0; i < 4; ++i) {
        const P a = c[i], e = c[(i + 1) % 4];
        if (length(a, e) > 0) off = std::max(off, std::abs(cross(a, e, middles[i])) / length(a, e));
    }
    // How far the middle lies from the crossing of the diagonals, where a
    // projective map puts it.
    const double d = cross(c[0], c[2], c[1]) - cross(c[0], c[2], c[3]);
    if (d != 0) {
        const double s = cross(c[0], c[2], c[1]) / d;
        const P meet{c[1][0] + s * (c[3][0] - c[1][0]), c[1][1] + s * (c[3][1] - c[1][1])};
        off = std::max(off, length(meet, at(mx, my)));
    }
    // The distances shrink with the square of the tiles per side.
    return int(std::clamp(std::ceil(std::sqrt(4 * off)), 1.0, 16.0));
}

void TPlotCanvas3D::StretchDrawAtDepth(const TRect& r, const TPicture* graphic, int z) {
    if (!graphic || !graphic->HasGraphic()) return;
    TDevicePen clear = FDevice->Pen();
    clear.Style = gdi::PS_NULL;
    FDevice->SelectPen(clear);
    // No more pixels than the device pixels the rectangle covers at this
    // depth (and never past the raster bound): a device without its own
    // image transform draws a face per pixel.
    const std::array<TPoint, 4> corners = ProjectRectCorners(r, z);
    int64_t coverW = 0, coverH = 0;
    {
        int64_t x0 = corners[0].X, x1 = corners[0].X, y0 = corners[0].Y, y1 = corners[0].Y;
        for (const TPoint& p : corners) {
            x0 = std::min<int64_t>(x0, p.X), x1 = std::max<int64_t>(x1, p.X);
            y0 = std::min<int64_t>(y0, p.Y), y1 = std::max<int64_t>(y1, p.Y);
        }
        coverW = std::clamp<int64_t>(x1 - x0 + 1, 1, kMaxRasterSide);
        coverH = std::clamp<int64_t>(y1 - y0 + 1, 1, kMaxRasterSide);
    }
    // A metafile is played back into a bitmap of at most that size first.
    const int sizeW = int(std::min<int64_t>(std::max(graphic->Width(), 0), coverW)),
              sizeH = int(std::min<int64_t>(std::max(graphic->Height(), 0), coverH));
    if (sizeW == 0 || sizeH == 0) return;
    const bool whole = !graphic->Metafile() && sizeW == graphic->Width() && sizeH == graphic->Height();
    TDeviceImage own;
    if (whole) own = DeviceImageOf(graphic->Image());
    // Each cell takes its pixel's colour, whatever the picture's transparency.
    const TDeviceImage& pixels = whole ? own : ReducedPicture(*graphic, sizeW, sizeH, false);
    const int pw = pixels.Width, ph = pixels.Height;
    if (pw <= 0 || ph <= 0) return;
    // The picture's column and row edges where its cells have them: each
    // pixel (column, row) covers the rectangle between these edges.
    const double w = double(r.Right) - r.Left, h = double(r.Bottom) - r.Top;
    auto columnEdge = [&](int column) { return Clamped(r.Left + PixelOffset(double(column) * w / pw)); };
    auto rowEdge = [&](int row) { return Clamped(r.Top + PixelOffset(double(row) * h / ph)); };
    // Tiles of whole pixels, each drawn by one projective map.
    const int tiles = PictureTiles(r, z), tilesX = std::min(tiles, pw), tilesY = std::min(tiles, ph);
    for (int j = 0; j < tilesY; ++j) {
        const int top = int(int64_t(j) * ph / tilesY), bottom = int(int64_t(j + 1) * ph / tilesY);
        for (int i = 0; i < tilesX; ++i) {
            const int left = int(int64_t(i) * pw / tilesX), right = int(int64_t(i + 1) * pw / tilesX);
            const TRect cells{columnEdge(left), rowEdge(top), columnEdge(right), rowEdge(bottom)};
            FDevice->StretchImageToQuad(ProjectRectCorners(cells, z), pixels, TRect{left, top, right, bottom});
        }
    }
}

} // namespace sx
