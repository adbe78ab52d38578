/*
 * Computes mouse mode changes, edits the point list of a selection, and does the arithmetic for
 * drawing, resizing and moving its rectangle. The functions hold no state between calls:
 * rectangles and move distances are changed through reference parameters, and the image size is
 * passed in as the limit. Rectangles have exclusive right and bottom edges, so an edge may equal
 * the width or height while a pixel may not.
 */
#include "view/selection.h"

#include "view/viewgeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace sx {

TPxMouseInteract MouseInteractRule(TPxMouseInteract current, TPxMouseInteract value) {
    struct Rule {
        TPxMouseInteractItems item;
        TPxMouseInteract keeps;
    };
    static constexpr TPxMouseInteract kAll = TPxMouseInteract::FromBits(0xFF);
    static constexpr Rule kRules[] = {
        {miScroll, {miZoom, miScroll}},
        {miSelect, {miZoom, miSelect}},
        {miSelectPolygon, {miSelectPolygon}},
        {miSelectCircle, {miZoom, miSelectCircle}},
        {miSelectLasso, {miZoom, miSelectLasso}},
        {miSelectZoom, {miZoom, miSelectZoom}},
        {miZoom, kAll - TPxMouseInteract{miSelectPolygon, miSelectMagicWand}},
        {miSelectMagicWand, {miSelectMagicWand}},
    };
    // Table order sets the priority, and only the first new item counts. Going from {miZoom,
    // miScroll} to {miZoom, miScroll, miSelect}, miScroll is not new but miSelect is, so {miZoom,
    // miSelect} remains.
    for (const Rule& r : kRules)
        if (value.Has(r.item) && !current.Has(r.item)) return value & r.keeps;
    return value;
}

void TSelectionRecord::AddPoint(int x, int y) {
    Points.push_back({x, y});
    // A single point leaves the box as it was. After (5, 9) and (2, 12) the box is 2, 9, 5, 12.
    if (Points.size() == 2) {
        Box = {std::min(Points[0].X, x), std::min(Points[0].Y, y), std::max(Points[0].X, x),
               std::max(Points[0].Y, y)};
    } else if (Points.size() > 2) {
        Box.X1 = std::min(Box.X1, x);
        Box.Y1 = std::min(Box.Y1, y);
        Box.X2 = std::max(Box.X2, x);
        Box.Y2 = std::max(Box.Y2, y);
    }
}

void TSelectionRecord::AddSeparator() {
    if (Points.empty() || Points.back().X == PxPolygonSeparator) return;
    Points.push_back({PxPolygonSeparator, PxPolygonSeparator});
}

void TSelectionRecord::RemoveLastPolygon() {
    auto sep = std::find_if(Points.rbegin(), Points.rend(), [](const TPxPoint& p) { return p.X == PxPolygonSeparator; });
    // base() of a reverse iterator lies one past its element, so stepping back once includes the
    // separator in the erased range. Without a separator the whole list goes.
    Points.erase(sep == Points.rend() ? Points.begin() : std::prev(sep.base()), Points.end());
}

void TSelectionRecord::RemoveTrailingPoint() {
    if (!Points.empty()) Points.pop_back();
    while (!Points.empty() && Points.back().X == PxPolygonSeparator) Points.pop_back();
}

bool TSelectionRecord::IsRectangle() const {
    if (Points.size() != 4) return false;
    bool lastVertical = false;
    for (size_t i = 0; i < 4; ++i) {
        const TPxPoint& a = Points[i];
        const TPxPoint& b = Points[(i + 1) % 4];
        if (a.X == PxPolygonSeparator || b.X == PxPolygonSeparator) return false;
        const bool vertical = a.X == b.X && a.Y != b.Y;
        const bool horizontal = a.Y == b.Y && a.X != b.X;
        if (!vertical && !horizontal) return false;
        // The first edge has no predecessor to compare with. Four alternating edges that close on
        // the first point can only form an axis-parallel rectangle.
        if (i > 0 && vertical == lastVertical) return false;
        lastVertical = vertical;
    }
    return true;
}

void MakeSelectionRect(int& x1, int& y1, int& x2, int& y2, bool square, int width, int height) {
    // Uses the signed width, so (10, 20) to (30, 25) gets y2 = 40. This precedes the clamping, so
    // the image border can still shorten one side.
    if (square) y2 = x2 + y1 - x1;
    // The inner max keeps the upper bound from falling below zero for an empty image, which
    // std::clamp does not allow.
    x1 = std::clamp(x1, 0, std::max(width - 1, 0));
    x2 = std::clamp(x2, 0, std::max(width - 1, 0));
    y1 = std::clamp(y1, 0, std::max(height - 1, 0));
    y2 = std::clamp(y2, 0, std::max(height - 1, 0));
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Done after ordering, so that the larger corner is the one extended; two equal corners give a
    // box of one pixel.
    ++x2;
    ++y2;
}

std::vector<TPxPoint> EllipsePoints(int cx, int cy, int rx, int ry, int width, int height) {
    constexpr double kPi = 3.14159265358979323846;
    // A smaller radius of 10 gives a circumference of about 62.8 and so 15 points; tiny radii fall
    // back to a triangle.
    const int n = std::max(TruncInt(std::min(rx, ry) * 2 * kPi) / 4, 3);
    std::vector<TPxPoint> points;
    points.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi / n * i;
        points.push_back({std::clamp(TruncInt(cx + std::cos(a) * rx), 0, width),
                          std::clamp(TruncInt(cy + std::sin(a) * ry), 0, height)});
    }
    return points;
}

int GripAt(int left, int top, int right, int bottom, int x, int y, int gripSize) {
    const int cx[4] = {left, right, right, left};
    const int cy[4] = {top, top, bottom, bottom};
    // Corners are tested before edges, as a point near a corner is also near two edges. Where the
    // squares of a small box overlap, the lowest index wins.
    for (int i = 0; i < 4; ++i)
        if (std::abs(x - cx[i]) <= gripSize && std::abs(y - cy[i]) <= gripSize) return i;
    const bool alongY = y >= top && y <= bottom;
    const bool alongX = x >= left && x <= right;
    if (alongY && std::abs(x - left) < 3) return 4;
    if (alongY && std::abs(x - right) < 3) return 5;
    if (alongX && std::abs(y - top) < 3) return 6;
    if (alongX && std::abs(y - bottom) < 3) return 7;
    return -1;
}

int ResizeByGrip(TSelectionBox& box, const TSelectionBox& boxAtPress, int grip, int cx, int cy, bool proportional,
                 int width, int height) {
    const int pressHeight = boxAtPress.Y2 - boxAtPress.Y1 + 1;
    // The height is the divisor of the aspect below, so zero ends the drag step with the box
    // untouched.
    if (proportional && pressHeight == 0) return grip;
    int g = grip;
    if (proportional) {
        // The corner opposite the grip stays; the point moves onto the line
        // through it with the aspect of the box at press.
        const double r = static_cast<double>(boxAtPress.X2 - boxAtPress.X1 + 1) / pressHeight;
        const TSelectionBox& b = box;
        switch (grip) {
        // Edge grips turn into corner grips here, because keeping the aspect moves both
        // dimensions: left and top become 0, right and bottom become 2. With a box of 0, 0, 19, 9
        // at press, r is 20 / 10 = 2; dragging grip 2 to cx = 29 gives cy = 14, and the exclusive
        // edges then become 30 and 15.
        case 0: case 4: cy = RoundEven(b.Y2 + 1 + (cx - b.X2 - 1) / r); g = 0; break;
        case 1: cy = RoundEven(b.Y2 + (b.X1 - cx - 1) / r); break;
        case 2: case 5: cy = RoundEven(b.Y1 - 1 + (cx - b.X1 + 1) / r); g = 2; break;
        case 3: cy = RoundEven(b.Y1 - 1 + (b.X2 - cx) / r); break;
        case 6: cx = RoundEven(b.X2 + 1 + r * (cy - b.Y2 - 1)); g = 0; break;
        case 7: cx = RoundEven(b.X1 - 1 + r * (cy - b.Y1 + 1)); g = 2; break;
        default: break;
        }
    }
    // Right and bottom edges are exclusive.
    if (g == 1 || g == 2 || g == 5) ++cx;
    if (g == 2 || g == 3 || g == 7) ++cy;

    // Work goes on in a copy, so a rejected result leaves the caller's box intact.
    TSelectionBox n = box;
    // An edge landing on its opposite one goes one pixel beyond it.
    if (g == 0 || g == 3 || g == 4) n.X1 = cx == n.X2 ? n.X2 + 1 : cx;
    // With X1 = 10, dragging the right edge to pixel 9 makes cx 10, equal to X1, so X2 becomes 9.
    // The swap below then yields 9..10, one pixel wide, with the drag continuing on the left edge.
    if (g == 1 || g == 2 || g == 5) n.X2 = cx == n.X1 ? n.X1 - 1 : cx;
    if (g == 0 || g == 1 || g == 6) n.Y1 = cy == n.Y2 ? n.Y2 + 1 : cy;
    if (g == 2 || g == 3 || g == 7) n.Y2 = cy == n.Y1 ? n.Y1 - 1 : cy;

    // Indexed by grip: crossing horizontally exchanges left and right grips, crossing vertically
    // top and bottom ones. Both may apply, taking corner 0 through 1 to 2.
    static constexpr int kMirrorX[8] = {1, 0, 3, 2, 5, 4, 6, 7};
    static constexpr int kMirrorY[8] = {3, 2, 1, 0, 4, 5, 7, 6};
    if (n.X2 < n.X1) {
        g = kMirrorX[g];
        std::swap(n.X1, n.X2);
    }
    if (n.Y2 < n.Y1) {
        g = kMirrorY[g];
        std::swap(n.Y1, n.Y2);
    }
    n.X1 = std::clamp(n.X1, 0, width);
    n.X2 = std::clamp(n.X2, 0, width);
    n.Y1 = std::clamp(n.Y1, 0, height);
    n.Y2 = std::clamp(n.Y2, 0, height);
    // Clamping collapses a box lying wholly outside the image. The original grip is returned,
    // since the unchanged box was not mirrored.
    if (n.X1 == n.X2 || n.Y1 == n.Y2) return grip;
    box = n;
    return g;
}

bool LimitSelectionMove(const TSelectionBox& box, int& dx, int& dy, bool cutBorders, int width, int height) {
    if (!cutBorders) {
        // A box at 80..95 in an image 100 wide has dx = 10 cut to 5. The right limit is applied
        // last, so a box wider than the image ends aligned to the right border.
        if (box.X1 + dx < 0) dx = -box.X1;
        if (box.X2 + dx > width) dx = width - box.X2;
        if (box.Y1 + dy < 0) dy = -box.Y1;
        if (box.Y2 + dy > height) dy = height - box.Y2;
    }
    return box.X2 + dx > 0 && box.X1 + dx < width && box.Y2 + dy > 0 && box.Y1 + dy < height;
}

void LineDDA(int x1, int y1, int x2, int y2, const std::function<void(int, int)>& pixel) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // Bresenham's error term, which decides at each pixel whether to step in x, in y or in both.
    // From (0, 0) to (3, 1) it reports (0, 0), (1, 0) and (2, 1).
    int err = dx - dy;
    int x = x1, y = y1;
    // Equal end points report nothing, and joined segments don't report their shared corner twice.
    while (x != x2 || y != y2) {
        pixel(x, y);
        // Saved before err changes, so that both tests judge the same position.
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace sx
