// Polygons, lassos, ellipses and magic-wand regions drawn with the mouse:
// the points they leave, the mask filled from them, the rubber line while a
// polygon is drawn, and the wand's three modes on a two-colour fixture.
#include "view/imagingview.h"

#include "viewtestutil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sx::viewshapes_test {
namespace {

using test::Mouse;
using test::SetImage;
using test::ViewHost;

// The colour differs clearly from its inverse, 0xCC9933, so a pixel under the rubber line can be
// told from an untouched one.
constexpr uint32_t kImage = 0x3366CC;
// A separator carries the marker in both coordinates, and whole points are compared in the tests
// below.
constexpr TPxPoint kSep{PxPolygonSeparator, PxPolygonSeparator};

// The points are copied out of the view's own array, so the result stays valid when the selection
// changes. Separators are part of the count.
std::vector<TPxPoint> Points(TImagingView& v) {
    const TPxPoint* p = v.GetSelectionPolygon();
    return std::vector<TPxPoint>(p, p + v.GetSelectionPolygonCount());
}

// The mask that filling these polygons gives, row by row.
std::vector<std::string> Rows(const TPxMask& m) {
    // One string per row lets a failed comparison print the rows as a picture of the mask.
    std::vector<std::string> rows;
    for (int y = 0; y < m.Height(); ++y) {
        std::string r;
        for (int x = 0; x < m.Width(); ++x) r += m.IsPointInside(x, y) ? '1' : '.';
        rows.push_back(std::move(r));
    }
    return rows;
}

// This builds the reference mask apart from the view, with the same fill routine. The outlines
// need not repeat their first point, and an empty list leaves the mask empty.
std::vector<std::string> Filled(const std::vector<TPxPoint>& points, int w, int h) {
    TPxMask m;
    m.Allocate(w, h, 1);
    m.FillPolygons(1, points.data(), static_cast<int>(points.size()));
    return Rows(m);
}

TSelectionBox MaskBox(TImagingView& v) {
    const TPxMask& m = *v.GetSelectionMask();
    return {m.X1, m.Y1, m.X2, m.Y2};
}

// A 200 x 100 image filling a 200 x 100 client at zoom 100: client and
// bitmap coordinates are the same.
struct ShapeHost : ViewHost {
    // The host takes the drawing mode as an argument, since each test here works with a different
    // tool.
    explicit ShapeHost(TPxMouseInteract mode) : ViewHost(200, 100) {
        SetImage(*view, 200, 100, [](int, int) { return kImage; });
        view->SetMouseInteract(mode);
    }
    void SelectBitmapRect(int x1, int y1, int x2, int y2) {
        view->SelectionBase = pxsbBitmap;
        view->SelectRect(x1, y1, x2, y2, 0);
        view->SelectionBase = pxsbClientArea;
    }
};

struct Step {
    char kind;  // c click, d double click, h hover, p press, m move (held), r release, M mode change to rectangles
    int x = 0, y = 0;
    bool shift = false;
};

// One Mouse serves the whole script, and a second call would begin with a new one. The function
// has to return void because FAIL() leaves it with a plain return.
void Play(ShapeHost& h, const std::vector<Step>& steps) {
    Mouse m{*h.view};
    for (const Step& s : steps) {
        m.mods = s.shift ? Qt::ShiftModifier : Qt::NoModifier;
        switch (s.kind) {
        case 'c': m.Click(s.x, s.y); break;
        case 'd': m.DoubleClick(s.x, s.y); break;
        case 'h': m.Hover(s.x, s.y); break;
        case 'p': m.Press(s.x, s.y); break;
        case 'm': m.Move(s.x, s.y); break;
        case 'r': m.Release(s.x, s.y); break;
        case 'M': h.view->SetMouseInteract({miSelect}); break;
        default: FAIL() << s.kind;
        }
    }
}

// Each script is checked twice: by the exact points it leaves and by the mask, which must equal
// those points filled afresh. A mask that lags behind its polygon is caught this way.
TEST(ViewShapes, PolygonsAndLassos) {
    struct Case {
        std::string name;
        TPxMouseInteract mode;
        bool constrain;
        bool preset;  // the rectangle 150..160 x 10..20 selected first
        std::vector<Step> steps;
        std::vector<TPxPoint> points;  // empty: no selection
    };
    // As polygon corners the preset's far sides lie one past its last pixel: columns 150..160 end
    // at 161 and rows 10..20 at 21.
    const std::vector<TPxPoint> rect{{150, 10}, {161, 10}, {161, 21}, {150, 21}};
    // Builds what a Shift gesture should leave: the preset's corners, a separator, then the new
    // shape.
    auto with = [&](std::vector<TPxPoint> tail) {
        std::vector<TPxPoint> p = rect;
        p.push_back(kSep);
        p.insert(p.end(), tail.begin(), tail.end());
        return p;
    };
    // Hovering adds no point, and a double click adds its own before closing. Snapping works from
    // the previous point: (100, 25) after (20, 20) is nearly level and becomes (100, 20). Then
    // (140, 62) is 40 across and 42 down, close to the diagonal, and becomes (142, 62) by the
    // longer distance. Closing by a mode change drops the last clicked point, so four clicks leave
    // three points. For a polygon, Shift matters on the first click only.
    const Case cases[] = {
        {"four clicks and a double click", {miSelectPolygon}, false, true,
         {{'c', 20, 20}, {'h', 90, 40}, {'c', 120, 20}, {'c', 120, 80}, {'c', 60, 90}, {'d', 20, 80}},
         {{20, 20}, {120, 20}, {120, 80}, {60, 90}, {20, 80}}},
        {"Shift starts a new polygon", {miSelectPolygon}, false, true,
         {{'c', 20, 20, true}, {'c', 120, 20}, {'d', 70, 80}},
         with({{20, 20}, {120, 20}, {70, 80}})},
        {"snapped to the axes and the diagonal", {miSelectPolygon}, true, false,
         {{'c', 20, 20}, {'c', 100, 25}, {'h', 140, 70}, {'c', 140, 62}, {'d', 40, 60}},
         {{20, 20}, {100, 20}, {142, 62}, {40, 62}}},
        {"a mode change closes the polygon", {miSelectPolygon}, false, false,
         {{'c', 20, 20}, {'c', 120, 20}, {'c', 120, 80}, {'c', 20, 80}, {'M'}},
         {{20, 20}, {120, 20}, {120, 80}}},
        {"a drag with the button held adds its points", {miSelectPolygon}, false, false,
         {{'p', 20, 20}, {'m', 60, 20}, {'m', 100, 20}, {'r', 100, 20}, {'c', 100, 80}, {'d', 20, 80}},
         {{20, 20}, {60, 20}, {100, 20}, {100, 80}, {20, 80}}},
        {"a lasso drag", {miSelectLasso}, false, true,
         {{'p', 20, 20}, {'m', 100, 20}, {'m', 100, 80}, {'m', 20, 80}, {'r', 20, 80}},
         {{20, 20}, {100, 20}, {100, 80}, {20, 80}}},
        {"a lasso back to its start is kept", {miSelectLasso}, false, false,
         {{'p', 20, 20}, {'m', 100, 20}, {'m', 100, 80}, {'m', 20, 20}, {'r', 20, 20}},
         {{20, 20}, {100, 20}, {100, 80}, {20, 20}}},
        {"Shift adds a lasso", {miSelectLasso}, false, true,
         {{'p', 20, 20, true}, {'m', 100, 20, true}, {'m', 60, 80, true}, {'r', 60, 80, true}},
         with({{20, 20}, {100, 20}, {60, 80}})},
        {"a lasso click removes the selection", {miSelectLasso}, false, true, {{'c', 30, 30}}, {}},
    };
    for (const Case& c : cases) {
        ShapeHost h(c.mode);
        h.view->ConstrainSelection = c.constrain;
        // The preset shows whether a gesture replaces, extends or removes what was selected, so it
        // must be in place before the script starts.
        if (c.preset) h.SelectBitmapRect(150, 10, 160, 20);
        Play(h, c.steps);
        EXPECT_EQ(Points(*h.view), c.points) << c.name;
        EXPECT_EQ(h.view->GetSelected(), !c.points.empty()) << c.name;
        EXPECT_EQ(Rows(*h.view->GetSelectionMask()), Filled(c.points, 200, 100)) << c.name;
        EXPECT_FALSE(h.view->DragState().Changing()) << c.name;
    }
}

// Until it is closed, a polygon exists only as points: the queries answer from their box while the
// mask stays empty.
TEST(ViewShapes, APolygonInProgressReportsItsBox) {
    ShapeHost h({miSelectPolygon});
    Mouse m{*h.view};
    std::string log;
    h.view->OnBeforeSelectionChange = [&](void*) { log += 'b'; };
    h.view->OnSelectionChanging = [&](void*) { log += 'c'; };
    h.view->OnSelectionChange = [&](void*) { log += 'C'; };
    m.Click(30, 40);
    m.Click(90, 20);
    // The hover at (50, 60) moves just the rubber line. The bottom reported below is still 39,
    // taken from the clicked points.
    m.Hover(50, 60);
    EXPECT_TRUE(h.view->DragState().PolygonInProgress);
    EXPECT_TRUE(h.view->GetSelectionMask()->IsEmpty());
    EXPECT_EQ(h.view->GetSelectionLeft(), 30);
    EXPECT_EQ(h.view->GetSelectionTop(), 20);
    // The points are pixel edges here, so the last column is one less than the largest x: 90 gives
    // 89, and a largest y of 40 gives 39.
    EXPECT_EQ(h.view->GetSelectionRight(), 89);
    EXPECT_EQ(h.view->GetSelectionBottom(), 39);
    m.DoubleClick(30, 80);
    // Every click announces a change, but the final C comes once, when the double click closes the
    // polygon.
    EXPECT_EQ(log, "bcbccbcbcC");
    EXPECT_FALSE(h.view->DragState().PolygonInProgress);
    EXPECT_EQ(Rows(*h.view->GetSelectionMask()), Filled({{30, 40}, {90, 20}, {30, 80}}, 200, 100));
}

QImage Grab(ViewHost& h) {
    // The window has to be shown and its pending events handled before the grab, so that the
    // layout and the state of the view are settled.
    h.parent->show();
    QCoreApplication::processEvents();
    return h.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The rubber line's pixels from the pointer to the last point (which is not drawn).
std::set<std::pair<int, int>> LinePixels(int x1, int y1, int x2, int y2) {
    // The set makes it easy to ask whether a pixel of one line is also on another. The order of
    // the ends matters, because the end point is the one left out.
    std::set<std::pair<int, int>> s;
    LineDDA(x1, y1, x2, y2, [&](int x, int y) { s.emplace(x, y); });
    return s;
}

// The line is drawn by inverting what lies beneath it. Each move must therefore restore the old
// line's pixels, or a trail of inverted ones would stay behind.
TEST(ViewShapes, TheRubberLineFollowsThePointerAndLeavesNothing) {
    ShapeHost h({miSelectPolygon});
    Mouse m{*h.view};
    m.Click(20, 10);
    m.Click(100, 10);  // the polygon's line runs along row 10
    m.Hover(150, 80);
    const QImage first = Grab(h);
    m.Hover(40, 90);
    const QImage second = Grab(h);
    // Both lines end at (100, 10), the last clicked point, and start at the two hover positions.
    const auto before = LinePixels(150, 80, 100, 10), after = LinePixels(40, 90, 100, 10);
    const uint32_t inverted = ~kImage & 0xFFFFFFu;
    int checked = 0;
    for (const auto& [x, y] : before) {
        // Row 10 carries the polygon's dashed border, so rows up to 11 are left out of the
        // comparison.
        if (y <= 11) continue;  // the polygon's own border
        EXPECT_EQ(first.pixel(x, y) & 0xFFFFFFu, inverted) << x << "," << y;
        // A pixel on both lines is rightly inverted in the second picture, so only those the new
        // line does not touch must show the image again.
        if (after.count({x, y}) == 0) {
            EXPECT_EQ(second.pixel(x, y) & 0xFFFFFFu, kImage) << "stale at " << x << "," << y;
            ++checked;
        }
    }
    for (const auto& [x, y] : after) {
        if (y > 11) {
            EXPECT_EQ(second.pixel(x, y) & 0xFFFFFFu, inverted) << x << "," << y;
        }
    }
    // The first line has one pixel in each of the rows 12 to 80, 69 in all. The bound makes sure
    // that the check for stale pixels really took place.
    EXPECT_GT(checked, 50);
    // Closed, the polygon has no rubber line.
    m.DoubleClick(60, 90);
    m.Hover(150, 50);
    // The closed triangle reaches no further right than x 100. Line pixels beyond that can only
    // come from a rubber line from its last point to the pointer, and must show the plain image.
    const QImage closed = Grab(h);
    for (const auto& [x, y] : LinePixels(150, 50, 60, 90))
        if (x > 100) {
            EXPECT_EQ(closed.pixel(x, y) & 0xFFFFFFu, kImage) << x << "," << y;
        }
}

// The press sets the centre, and the pointer's distance from it gives the two radii. Every move
// replaces the ellipse: going from (90, 56) to (110, 56) leaves a single one with radii 10 and 6.
TEST(ViewShapes, Ellipses) {
    struct Case {
        std::string name;
        // Radii are in image pixels. At zoom 200 a pointer 21 across and 13 down from the centre
        // gives 21 / 2 = 10 and 13 / 2 = 6.
        int zoom;
        std::vector<Step> steps;
        // The ellipses expected: centre and radii in bitmap pixels.
        std::vector<std::vector<int>> ellipses;
    };
    // Zooming keeps the bitmap point at the client's centre there: (100, 50).
    const Case cases[] = {
        {"zoom 100", 100, {{'p', 100, 50}, {'m', 90, 56}, {'m', 110, 56}, {'r', 110, 56}}, {{100, 50, 10, 6}}},
        {"zoom 200 halves the radii", 200, {{'p', 100, 50}, {'m', 121, 63}, {'r', 121, 63}}, {{100, 50, 10, 6}}},
        {"Shift adds a second ellipse", 100,
         {{'p', 40, 40}, {'m', 50, 48}, {'r', 50, 48}, {'p', 140, 50, true}, {'m', 150, 60, true},
          {'m', 160, 70, true}, {'r', 160, 70, true}},
         {{40, 40, 10, 8}, {140, 50, 20, 20}}},
        {"an ellipse is clamped into the image", 100, {{'p', 5, 50}, {'m', 25, 60}, {'r', 25, 60}}, {{5, 50, 20, 10}}},
    };
    for (const Case& c : cases) {
        ShapeHost h({miSelectCircle});
        // Scroll bars would narrow the client and move its centre away from (100, 50), where the
        // zoomed case presses.
        h.view->SetScrollBars(ssNone);
        h.view->SetZoom(c.zoom);
        Play(h, c.steps);
        std::vector<TPxPoint> want;
        for (const auto& e : c.ellipses) {
            if (!want.empty()) want.push_back(kSep);
            // The image size is passed along so that the points are clamped as in the view. With
            // its centre at x 5 and a radius of 20, the last ellipse would otherwise reach column
            // -15.
            for (const TPxPoint& p : EllipsePoints(e[0], e[1], e[2], e[3], 200, 100)) want.push_back(p);
        }
        EXPECT_EQ(Points(*h.view), want) << c.name;
        EXPECT_EQ(Rows(*h.view->GetSelectionMask()), Filled(want, 200, 100)) << c.name;
        EXPECT_TRUE(h.view->GetSelected()) << c.name;
    }
    // The smaller radius 1 gives a triangle while it is dragged.
    ShapeHost h({miSelectCircle});
    // The script ends without a release, so the points are read while the drag is still going on.
    Play(h, {{'p', 100, 50}, {'m', 110, 51}});
    ASSERT_EQ(Points(*h.view), EllipsePoints(100, 50, 10, 1, 200, 100));
    EXPECT_EQ(Points(*h.view).size(), 3u);
    EXPECT_EQ(Points(*h.view)[0], (TPxPoint{110, 50}));  // angle 0: the centre plus the x radius
}

// Two red blobs on white: 40..79 x 20..59 and 150..169 x 60..79.
uint32_t Blobs(int x, int y) {
    // The upper limits are exclusive, so the outlines traced around the blobs run through 80 and
    // 60, and through 170 and 80, while the last pixels are one less.
    const bool a = x >= 40 && x < 80 && y >= 20 && y < 60;
    const bool b = x >= 150 && x < 170 && y >= 60 && y < 80;
    return a || b ? 0xC81010 : 0xFFFFFF;
}

// Mode 0 leaves an outline as polygon points, whereas modes 1 and 2 write only the mask and leave
// the point list empty. The box and the probes are what check the selected area in all three.
TEST(ViewShapes, MagicWand) {
    struct Case {
        std::string name;
        int mode;
        std::vector<Step> steps;
        std::vector<TPxPoint> points;
        TSelectionBox box;
        std::vector<std::pair<int, int>> inside, outside;
    };
    // The traced outline lists both ends of every side, so corners appear twice and a rectangle
    // gives 8 points. Modes 1 and 2 differ on the same click: 1 stays within the connected blob, 2
    // also takes the separate one, and the box grows to 40..169. The wand on the white has the
    // whole image as its box, so only the probe at (50, 30) shows that the blob was left out.
    const Case cases[] = {
        {"mode 0 traces the blob", 0, {{'c', 50, 30}},
         {{40, 20}, {80, 20}, {80, 20}, {80, 60}, {80, 60}, {40, 60}, {40, 60}, {40, 20}}, {40, 20, 79, 59},
         {{40, 20}, {79, 59}}, {{39, 20}, {80, 59}, {155, 65}}},
        {"mode 0 with Shift adds an outline", 0, {{'c', 50, 30}, {'c', 160, 70, true}},
         {{40, 20}, {80, 20}, {80, 20}, {80, 60}, {80, 60}, {40, 60}, {40, 60}, {40, 20}, kSep, {150, 60}, {170, 60},
          {170, 60}, {170, 80}, {170, 80}, {150, 80}, {150, 80}, {150, 60}},
         {40, 20, 169, 79}, {{50, 30}, {155, 65}}, {{100, 40}}},
        {"mode 1 fills the connected region", 1, {{'c', 50, 30}}, {}, {40, 20, 79, 59}, {{50, 30}}, {{155, 65}}},
        {"mode 1 with Shift adds a region", 1, {{'c', 50, 30}, {'c', 155, 65, true}}, {}, {40, 20, 169, 79},
         {{50, 30}, {155, 65}}, {{100, 40}}},
        {"mode 2 takes every similar pixel", 2, {{'c', 50, 30}}, {}, {40, 20, 169, 79}, {{50, 30}, {155, 65}},
         {{100, 40}}},
        {"a wand on the white", 1, {{'c', 10, 10}}, {}, {0, 0, 199, 99}, {{100, 40}}, {{50, 30}}},
    };
    for (const Case& c : cases) {
        ShapeHost h({miSelectMagicWand});
        // The two blobs take the place of the host's one-colour image, on which the wand would
        // have no region to separate.
        SetImage(*h.view, 200, 100, Blobs);
        h.view->MagicWandMode = c.mode;
        // Red and white differ by 255 - 200 = 55 in the red channel alone, well above 15, so the
        // regions cannot run into each other.
        h.view->MagicWandTolerance = 15;
        Play(h, c.steps);
        EXPECT_EQ(Points(*h.view), c.points) << c.name;
        EXPECT_TRUE(h.view->GetSelected()) << c.name;
        EXPECT_EQ(MaskBox(*h.view), c.box) << c.name;
        for (const auto& [x, y] : c.inside) EXPECT_TRUE(h.view->GetSelectionMask()->IsPointInside(x, y)) << c.name;
        for (const auto& [x, y] : c.outside) EXPECT_FALSE(h.view->GetSelectionMask()->IsPointInside(x, y)) << c.name;
        EXPECT_EQ(h.view->ShownCursor(), 1785) << c.name;  // the hourglass has gone
    }
}

// A wand that finds no start pixel or cannot read the image format must leave the old selection in
// place, in all three modes.
TEST(ViewShapes, AWandThatCannotWorkLeavesTheSelection) {
    for (int mode : {0, 1, 2}) {
        ShapeHost h({miSelectMagicWand});
        SetImage(*h.view, 200, 100, Blobs);
        h.view->MagicWandMode = mode;
        h.SelectBitmapRect(100, 10, 120, 30);
        // The third argument is false, so a successful call would not add to the rectangle but
        // replace it, and the box below would show it.
        h.view->MagicWandSelect(250, 50, false);  // right of the image
        h.view->MagicWandSelect(50, -3, false);   // above it
        EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{100, 10, 120, 30})) << mode;
        h.view->GetPxBitmap()->SetPixelFormat(Pixel8Gray);
        h.view->Update();
        // The rectangle is selected again after the format change, so the last checks do not
        // depend on what that change did to the selection.
        h.SelectBitmapRect(100, 10, 120, 30);
        // The click is outside the selected rectangle and on a blob. With a lasso such a click
        // would remove the selection, but here it must survive.
        Mouse{*h.view}.Click(50, 30);
        EXPECT_EQ(MaskBox(*h.view), (TSelectionBox{100, 10, 120, 30})) << mode;
        EXPECT_TRUE(h.view->GetSelected()) << mode;
    }
}

} // namespace
} // namespace sx::viewshapes_test
