// The selection's plain geometry: mode rule, record, rectangles, grips,
// resizing and moving limits, without a view.
#include "view/selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sx {
namespace {

TEST(Selection, MouseInteractRule) {
    struct Case {
        TPxMouseInteract current, value, expected;
    };
    const Case cases[] = {
        {{}, {miSelect, miSelectPolygon}, {miSelect}},
        {{miScroll}, {miZoom, miScroll}, {miZoom, miScroll}},  // miZoom is new and keeps both
        {{miSelect}, {miSelect, miSelectPolygon}, {miSelectPolygon}},
        {{miSelect}, {miZoom, miSelect}, {miZoom, miSelect}},
        {{miZoom, miSelect}, {miSelect}, {miSelect}},  // nothing new: as given
        {{}, {miZoom, miSelectMagicWand}, {miZoom}},
        {{}, {miSelectMagicWand, miSelect}, {miSelect}},
        {{miSelect}, {miScroll, miSelect, miZoom}, {miZoom, miScroll}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MouseInteractRule(c.current, c.value).Bits(), c.expected.Bits())
            << int(c.current.Bits()) << " " << int(c.value.Bits());
}

TEST(Selection, RecordBoxSeparatorsAndTrimming) {
    TSelectionRecord r;
    r.Box = {1, 2, 3, 4};
    r.AddPoint(10, 20);
    EXPECT_EQ(r.Box, (TSelectionBox{1, 2, 3, 4}));  // one point does not set the box
    r.AddPoint(5, 30);
    EXPECT_EQ(r.Box, (TSelectionBox{5, 20, 10, 30}));
    r.AddSeparator();
    r.AddSeparator();  // never twice
    r.AddPoint(40, 1);
    r.AddPoint(41, 2);
    EXPECT_EQ(r.Count(), 5);
    EXPECT_EQ(r.Box, (TSelectionBox{5, 1, 41, 30}));  // widened; the separator leaves it alone
    r.RemoveLastPolygon();
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r.Points.back().X, 5);
    r.RemoveLastPolygon();  // no separator left: everything goes
    EXPECT_EQ(r.Count(), 0);
    r.AddSeparator();  // nor as the first point
    EXPECT_EQ(r.Count(), 0);
    EXPECT_EQ(r.Box, (TSelectionBox{5, 1, 41, 30}));  // clearing keeps the box

    // Closing a clicked polygon: its last point and the separators before it go.
    r.Points = {{1, 1}, {2, 2}, {PxPolygonSeparator, PxPolygonSeparator}, {3, 3}};
    r.RemoveTrailingPoint();
    EXPECT_EQ(r.Count(), 2);
    r.RemoveTrailingPoint();
    r.RemoveTrailingPoint();
    r.RemoveTrailingPoint();  // nothing left: nothing happens
    EXPECT_EQ(r.Count(), 0);

    int phases = 0;
    for (int i = 0; i < 10; ++i, r.AdvancePhase()) phases += r.Phase;
    EXPECT_EQ(phases, 45);
    EXPECT_EQ(r.Phase, 0);  // 0..9, then 0
}

TEST(Selection, EllipsePoints) {
    struct Case {
        int cx, cy, rx, ry;
        std::vector<TPxPoint> points;
    };
    const Case cases[] = {
        // The smaller radius 1: a quarter of 2 pi is less than 3, so a triangle.
        {20, 10, 7, 1, {{27, 10}, {16, 10}, {16, 9}}},
        {20, 10, 0, 0, {{20, 10}, {20, 10}, {20, 10}}},
        // Radius 5: Trunc(31.4) div 4 = 7 points.
        {20, 20, 5, 5, {{25, 20}, {23, 23}, {18, 24}, {15, 22}, {15, 17}, {18, 15}, {23, 16}}},
        // The same clamped into a 30 x 25 image.
        {2, 22, 5, 5, {{7, 22}, {5, 25}, {0, 25}, {0, 24}, {0, 19}, {0, 17}, {5, 18}}},
    };
    for (const Case& c : cases) {
        const std::vector<TPxPoint> got = EllipsePoints(c.cx, c.cy, c.rx, c.ry, 30, 25);
        ASSERT_EQ(got.size(), c.points.size()) << c.cx << "," << c.cy;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].X, c.points[i].X) << c.cx << "," << c.cy << " point " << i;
            EXPECT_EQ(got[i].Y, c.points[i].Y) << c.cx << "," << c.cy << " point " << i;
        }
    }
    // The count follows the smaller radius: Trunc(r 2 pi) div 4.
    EXPECT_EQ(EllipsePoints(100, 100, 50, 20, 500, 500).size(), 31u);
    EXPECT_EQ(EllipsePoints(100, 100, 20, 50, 500, 500).size(), 31u);
}

TEST(Selection, RectangleTest) {
    struct Case {
        std::vector<TPxPoint> points;
        bool rectangle;
    };
    const int s = PxPolygonSeparator;
    const Case cases[] = {
        {{{0, 0}, {5, 0}, {5, 3}, {0, 3}}, true},
        {{{0, 0}, {0, 3}, {5, 3}, {5, 0}}, true},   // the other winding
        {{{5, 0}, {10, 5}, {5, 10}, {0, 5}}, false},  // rhombus
        {{{0, 0}, {5, 0}, {5, 3}}, false},
        {{{0, 0}, {5, 0}, {5, 0}, {0, 0}}, false},  // zero-length edges
        {{{0, 0}, {5, 0}, {s, s}, {0, 3}}, false},
        {{{0, 0}, {5, 0}, {5, 3}, {0, 3}, {0, 0}}, false},
    };
    for (const Case& c : cases) {
        TSelectionRecord r;
        r.Points = c.points;
        EXPECT_EQ(r.IsRectangle(), c.rectangle) << c.points.size() << " " << c.points[1].X;
    }
}

TEST(Selection, MakeSelectionRect) {
    struct Case {
        int x1, y1, x2, y2;
        bool square;
        TSelectionBox box;
    };
    const Case cases[] = {
        {20, 20, 10, 10, false, {10, 10, 21, 21}},  // ordered, right and bottom exclusive
        {-5, 3, 500, 400, false, {0, 3, 100, 50}},  // clamped into 100 x 50
        {10, 10, 20, 40, true, {10, 10, 21, 21}},   // square: y2 := x2 + y1 - x1
        {30, 30, 20, 0, true, {20, 20, 31, 31}},
        {7, 8, 8, 9, false, {7, 8, 9, 10}},          // a one-pixel drag: 2 x 2
    };
    for (const Case& c : cases) {
        int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        MakeSelectionRect(x1, y1, x2, y2, c.square, 100, 50);
        EXPECT_EQ((TSelectionBox{x1, y1, x2, y2}), c.box) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(Selection, GripHitTest) {
    // Rectangle with client corners (100, 50) and (200, 120), grips of half side 5.
    struct Case {
        int x, y, grip;
    };
    const Case cases[] = {
        {100, 50, 0}, {205, 45, 1}, {196, 124, 2}, {95, 125, 3},  // corners, edges of the square included
        {106, 50, 6}, {100, 56, 4},                               // just beyond the corner square
        {102, 80, 4}, {198, 80, 5}, {150, 52, 6}, {150, 118, 7},  // closer than 3 to an edge
        {103, 80, -1}, {150, 47, -1},                             // 3 away
        {150, 80, -1}, {80, 80, -1}, {102, 130, -1},              // inside; outside; beyond the edge's end
    };
    for (const Case& c : cases) EXPECT_EQ(GripAt(100, 50, 200, 120, c.x, c.y, 5), c.grip) << c.x << "," << c.y;
    // A tiny rectangle: corners overlap and the first in point order wins.
    EXPECT_EQ(GripAt(100, 50, 102, 52, 101, 51, 5), 0);
}

TEST(Selection, ResizeByGrip) {
    const TSelectionBox start{50, 20, 101, 61};  // columns 50..100, rows 20..60
    struct Case {
        int grip, cx, cy;
        TSelectionBox box;
        int next;
    };
    const Case cases[] = {
        {0, 40, 10, {40, 10, 101, 61}, 0},
        {1, 120, 10, {50, 10, 121, 61}, 1},   // right edge exclusive: the column under the point is in
        {2, 120, 70, {50, 20, 121, 71}, 2},
        {3, 40, 70, {40, 20, 101, 71}, 3},
        {4, 60, 0, {60, 20, 101, 61}, 4},     // edges keep the other axis
        {5, 80, 99, {50, 20, 81, 61}, 5},
        {6, 0, 30, {50, 30, 101, 61}, 6},
        {7, 0, 30, {50, 20, 101, 31}, 7},
        {5, 49, 40, {49, 20, 50, 61}, 4},     // right edge onto the left one: one pixel beyond, mirrored
        {5, 30, 40, {31, 20, 50, 61}, 4},     // past the left edge
        {5, 50, 40, {50, 20, 51, 61}, 5},     // one column wide, still the right edge
        {6, 0, 61, {50, 61, 101, 62}, 7},     // top onto the bottom: mirrored vertically
        {2, 10, 5, {11, 6, 50, 20}, 0},       // bottom-right past both: top-left
        {0, 300, 300, {101, 61, 200, 100}, 2},  // clamped into 200 x 100
    };
    for (const Case& c : cases) {
        TSelectionBox box = start;
        EXPECT_EQ(ResizeByGrip(box, start, c.grip, c.cx, c.cy, false, 200, 100), c.next) << c.grip << " " << c.cx;
        EXPECT_EQ(box, c.box) << c.grip << " " << c.cx << "," << c.cy;
    }
}

TEST(Selection, ProportionalGripsKeepTheAspect) {
    const TSelectionBox start{400, 300, 440, 320};  // 40 x 20
    for (int grip = 0; grip < 8; ++grip) {
        for (int step : {-7, 9, 23}) {
            // Points that drag the grip outward.
            const int cx = grip == 0 || grip == 3 || grip == 4 ? 400 - step : 439 + step;
            const int cy = grip == 0 || grip == 1 || grip == 6 ? 300 - step : 319 + step;
            TSelectionBox box = start;
            ResizeByGrip(box, start, grip, cx, cy, true, 1000, 1000);
            const double w = box.X2 - box.X1, h = box.Y2 - box.Y1;
            EXPECT_NEAR(w / h, 2.0, 2.0 / h + 0.01) << "grip " << grip << " step " << step << ": " << w << " x " << h;
            EXPECT_NE(box, start) << grip;
        }
    }
    // The opposite corner stays where it was.
    TSelectionBox box = start;
    ResizeByGrip(box, start, 3, 380, 0, true, 1000, 1000);
    EXPECT_EQ(box.X2, 440);
    EXPECT_EQ(box.Y1, 300);
}

TEST(Selection, MoveLimits) {
    const TSelectionBox box{150, 20, 181, 41};
    struct Case {
        int dx, dy;
        bool cut;
        int limitedX, limitedY;
        bool kept;
    };
    const Case cases[] = {
        {50, 0, false, 19, 0, true},     // stops with the box touching the right edge
        {-200, -30, false, -150, -20, true},
        {49, 0, true, 49, 0, true},      // cut at the border instead
        {50, 0, true, 50, 0, false},     // wholly outside: dropped
        {0, -41, true, 0, -41, false},
        {0, -40, true, 0, -40, true},
    };
    for (const Case& c : cases) {
        int dx = c.dx, dy = c.dy;
        EXPECT_EQ(LimitSelectionMove(box, dx, dy, c.cut, 200, 100), c.kept) << c.dx << "," << c.dy;
        EXPECT_EQ(dx, c.limitedX);
        EXPECT_EQ(dy, c.limitedY);
    }
}

TEST(Selection, LineStopsBeforeItsEnd) {
    struct Case {
        int x1, y1, x2, y2, pixels;
    };
    const Case cases[] = {{0, 0, 10, 0, 10}, {3, 3, 3, 3, 0}, {0, 0, -4, 9, 9}, {5, 5, 0, 0, 5}};
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> px;
        LineDDA(c.x1, c.y1, c.x2, c.y2, [&](int x, int y) { px.emplace_back(x, y); });
        ASSERT_EQ(static_cast<int>(px.size()), c.pixels);
        if (c.pixels == 0) continue;
        EXPECT_EQ(px.front(), std::make_pair(c.x1, c.y1));
        // Each step moves one pixel, and the last one is next to the end.
        for (size_t i = 1; i < px.size(); ++i)
            EXPECT_LE(std::max(std::abs(px[i].first - px[i - 1].first), std::abs(px[i].second - px[i - 1].second)), 1);
        EXPECT_EQ(std::max(std::abs(px.back().first - c.x2), std::abs(px.back().second - c.y2)), 1);
    }
}

} // namespace
} // namespace sx
