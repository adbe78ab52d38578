#pragma once
// Rectangles and points; every coordinate is inclusive.
namespace sx {

// Whether rectangle (x3, y3)-(x4, y4) touches or overlaps (x1, y1)-(x2, y2),
// whose corners may come in any order.
bool RectsIntersect(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

// Where (x3, y3)-(x4, y4) lies against (x1, y1)-(x2, y2): 2 with all its
// corners inside, 1 with some, 0 with none (so also for a rectangle that
// crosses or encloses the other).
int RectRelation(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

inline bool PointInRect(int px, int py, int x1, int y1, int x2, int y2) {
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

// Moves (x, y) onto the vertical, horizontal or 45-degree line through
// (x0, y0), whichever the point is nearest to (30 pixels of slack decide
// between the axes and the diagonal).
void SnapPointToAngle(int x0, int y0, int& x, int& y);

} // namespace sx
