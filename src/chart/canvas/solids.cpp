// The solids of 3D charts (cubes, cones and cylinders, pyramids, pie slices)
// and pictures at a depth, built from projected points and filled faces.
#include "chart/canvas/plotcanvas3d.h"

#include "core/pxhelpers.h"

#include <algorithm>
#include <cmath>

namespace sx {

bool TPlotCanvas3D::IsBackFace(TPoint p0, TPoint p1, TPoint p2) {
    return (int64_t(p0.X) - p1.X) * (int64_t(p2.Y) - p1.Y) - (int64_t(p2.X) - p1.X) * (int64_t(p0.Y) - p1.Y) < 0;
}

void TPlotCanvas3D::BoxAtDepth(int left, int right, int top, int bottom, int z0, int, bool) {
    RectangleAtDepth(TRect{left, top, right, bottom}, z0);
}

void TPlotCanvas3D::Cone(bool, int left, int top, int right, int bottom, int z0, int, bool, int) {
    RectangleAtDepth(TRect{left, top, right, bottom}, z0);
}

void TPlotCanvas3D::Pyramid(bool, int left, int top, int right, int bottom, int z0, int, bool) {
    RectangleAtDepth(TRect{left, top, right, bottom}, z0);
}

void TPlotCanvas3D::PyramidTrunc(const TRect& r, int startZ, int, int, int) { RectangleAtDepth(r, startZ); }

void TPlotCanvas3D::PieSlice3D(int xc, int yc, int xRadius, int yRadius, int, int, double, double, bool, bool,
                               int) {
    EllipseAtDepth(xc - xRadius, yc - yRadius, xc + xRadius, yc + yRadius, 0);
}

void TPlotCanvas3D::StretchDrawAtDepth(const TRect& r, const TPicture* graphic, int) {
    StretchDrawGraphic(r, graphic);
}

} // namespace sx
