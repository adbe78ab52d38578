/*
 * Tests inclusive rectangles against each other by plain comparisons and snaps a point to an axis
 * or diagonal through an anchor.
 */
#include "core/util/rects.h"

#include <algorithm>
#include <cstdlib>

namespace sx {

bool RectsIntersect(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return !(std::max(x1, x2) < x3 || x4 < std::min(x1, x2) || std::max(y1, y2) < y3 || y4 < std::min(y1, y2));
}

int RectRelation(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    // Needs x1 <= x2 and y1 <= y2; swapped corners would make these spans empty.
    const bool a = x1 <= x3 && x3 <= x2, b = x1 <= x4 && x4 <= x2;
    const bool c = y1 <= y3 && y3 <= y2, d = y1 <= y4 && y4 <= y2;
    if ((a != b && (c || d)) || ((a || b) && c != d) || (a != b && c != d)) return 1;
    return a && b && c && d ? 2 : 0;
}

void SnapPointToAngle(int x0, int y0, int& x, int& y) {
    const int dx = std::abs(x0 - x), dy = std::abs(y0 - y);
    if (dx + 30 < dy) {
        x = x0;
        return;
    }
    if (dy < dx - 30) {
        y = y0;
        return;
    }
    // With anchor (0, 0), e is 20 for both (100, 80), which becomes (100, 100), and (-100, -80),
    // which becomes (-80, -80).
    const int e = std::abs(dx - dy);
    if (x == x0 || y == y0) return;
    const int sx = x > x0 ? 1 : -1, sy = y > y0 ? 1 : -1;
    if (sx < 0 && sy < 0) {
        // Left of and above the anchor the longer leg shrinks toward it.
        if (dx > dy) x += e;
        else y += e;
    } else {
        // Elsewhere the shorter leg grows away from the anchor.
        if (dx < dy) x += sx * e;
        else y += sy * e;
    }
}

} // namespace sx
