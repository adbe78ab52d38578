// The canvas's 3D projection: oblique and rotated views, perspective, zoom
// and offsets, the inverse for mouse positions, and any view settings at
// all drawing without overflow.
#include "chart/canvas/view3d.h"
#include "chart/control/chart.h"
#include "chart/series/registry.h"
#include "chart/types/bar.h"
#include "chart/types/fastline.h"

#include <QPixmap>
#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace projection_test {

using namespace sx;
using sx::test::View3D;

// Each row gets a fresh View3D, so no setting leaks from one case to the next. The expected pixels
// follow by hand from the centre: at oblique 60 the point (100, 50, 10) goes to x = 100 + 10 = 110
// and y = 50 - 10 x 1.732 = 32.68, rounded to 33. The zoom rows pin rounding of halves to even:
// 1.5 and 2.5 both become 2, so x 103 and x 105 share pixel 102.
TEST(Projection, TakesPointsOntoTheDeviceByTheView) {
    struct Case {
        const char* what;
        std::function<void(View3D&)> view;
        TPoint3D in;
        TPoint out;
    };
    // The chart rectangle (0, 0, 200, 100) with depth 20: centre (100, 50, 10).
    const Case cases[] = {
        {"oblique 45: (x + z, y - z)", [](View3D& v) { v.Oblique(45); }, {110, 40, 7}, {117, 33}},
        {"oblique 135: (x - z, y - z)", [](View3D& v) { v.Oblique(135); }, {110, 40, 7}, {103, 33}},
        {"oblique 90: OrthoY 1", [](View3D& v) { v.Oblique(90); }, {110, 40, 7}, {117, 33}},
        {"oblique 60: y - z tan 60", [](View3D& v) { v.Oblique(60); }, {100, 50, 10}, {110, 33}},
        {"depth not about ZCenter", [](View3D& v) { v.Oblique(45); }, {100, 50, 0}, {100, 50}},
        {"zoom 50: 1.5 to 2", [](View3D& v) { v.Oblique(45, 50); }, {103, 50, 0}, {102, 50}},
        {"zoom 50: 2.5 to 2", [](View3D& v) { v.Oblique(45, 50); }, {105, 50, 0}, {102, 50}},
        {"zoom 50: -1.5 to -2", [](View3D& v) { v.Oblique(45, 50); }, {100, 47, 0}, {100, 48}},
        {"offsets move the origin",
         [](View3D& v) {
             // Offsets add after the projection: oblique 45 gives (117, 33) for this point, and
             // (10, -5) moves it to (127, 28).
             v.Oblique(45);
             v.options.SetHorizOffset(10);
             v.options.SetVertOffset(-5);
         },
         {110, 40, 7},
         {127, 28}},
        {"rotated all 0: identity", [](View3D& v) { v.Rotated(0, 0, 0, 0); }, {123, -45, 999}, {123, -45}},
        {"rotated: the centre lands on the origin",
         [](View3D& v) {
             // The centre has no distance to turn or shrink, so whatever the angles and
             // perspective, the offsets alone remain: (100 + 10, 50 - 5).
             v.Rotated(30, 20, 10, 15);
             v.options.SetHorizOffset(10);
             v.options.SetVertOffset(-5);
         },
         {100, 50, 10},
         {110, 45}},
        // A = 0.00001 (its floor), C = -1: x follows the depth.
        {"rotation 90", [](View3D& v) { v.Rotated(90, 0, 0, 0); }, {110, 40, 17}, {93, 40}},
        // G = 0.00001, F = 1: y follows the depth.
        {"elevation 90", [](View3D& v) { v.Rotated(0, 90, 0, 0); }, {110, 40, 17}, {110, 57}},
        // f = 1 - dz x 15 / 150 / 200 = 0.9 at dz 200.
        {"perspective shrinks the far", [](View3D& v) { v.Rotated(0, 0, 0, 15); }, {300, 50, 210}, {280, 50}},
    };
    for (const Case& c : cases) {
        View3D v;
        c.view(v);
        // Begin comes after the view is set, so the projection is worked out from this row's
        // options.
        v.Begin();
        EXPECT_EQ(v.canvas.ProjectPoint(c.in.X, c.in.Y, c.in.Z), c.out) << c.what;
    }
}

TEST(Projection, CoefficientsPerspectiveAndCentre) {
    View3D v;
    v.Rotated(0, 0, 0, 0);
    v.Begin();
    // Compared exactly, without a tolerance: with all angles at 0 even an error in the last bit
    // would fail here.
    EXPECT_EQ(v.canvas.Coefficients().A, 1);
    EXPECT_EQ(v.canvas.Coefficients().G, 1);
    EXPECT_FALSE(v.canvas.IsPerspective());

    v.Rotated(345, 345, 0, 30, 80);
    v.Begin({0, 0, 200, 100});
    EXPECT_TRUE(v.canvas.IsPerspective());
    // The strength scales with the zoom: 30 x 0.8 = 24, over 150 is 0.16, over 200 is 0.0008 per
    // unit of depth.
    EXPECT_DOUBLE_EQ(v.canvas.PerspectiveFactor(), 30 * 0.8 / 150 / 200);
    EXPECT_DOUBLE_EQ(v.canvas.ZoomFactor(), 0.8);
    // At 90 degrees the cosine is below 0.01: OrthoY 1, not the tangent.
    v.Oblique(90);
    v.Begin();
    EXPECT_EQ(v.canvas.OrthoY(), 1);
    EXPECT_EQ(v.canvas.OrthoX(), 1);

    // Centres truncate toward zero; the depth centre rounds halves to even.
    struct Case {
        TRect rect;
        int depth;
        int x, y, z;
    };
    // The negative rectangle tells truncation from flooring: -7 / 2 = -3.5 must give -3, not -4.
    // Depths 7 and 5 tell rounding to even from rounding up: 3.5 gives 4, but 2.5 gives 2.
    const Case cases[] = {
        {{-7, -5, 0, 0}, 7, -3, -2, 4},
        {{-7, -5, 0, 0}, 5, -3, -2, 2},
        {{1, 2, 10, 11}, 0, 5, 6, 0},
    };
    for (const Case& c : cases) {
        v.Begin(c.rect, c.depth);
        EXPECT_EQ(v.canvas.XCenter(), c.x);
        EXPECT_EQ(v.canvas.YCenter(), c.y);
        EXPECT_EQ(v.canvas.ZCenter(), c.z);
    }
}

// The same point is projected flat and in depth. Flat, its z of 7 is dropped and x and y pass
// through unchanged; at oblique 45 it lands on (117, 33).
TEST(Projection, FlatWhenNot3DOrSuspended) {
    View3D v;
    v.Oblique(45);
    v.Begin({0, 0, 200, 100}, 20, false);
    EXPECT_EQ(v.canvas.ProjectPoint(110, 40, 7), (TPoint{110, 40}));
    v.Begin();
    v.canvas.SuspendProjection();
    EXPECT_EQ(v.canvas.ProjectPoint(110, 40, 7), (TPoint{110, 40}));
    // Resuming brings the oblique view back without another Begin.
    v.canvas.ResumeProjection();
    EXPECT_EQ(v.canvas.ProjectPoint(110, 40, 7), (TPoint{117, 33}));
}

// A pixel alone does not fix a depth, so the inverse is given the z that was projected. The exact
// round trip relies on full zoom; at zoom 50 two neighbouring x can share a pixel and could not be
// told apart.
TEST(Projection, ScreenTo3DUndoesTheObliqueProjectionExactly) {
    // 89 and 90 lie on either side of the switch to OrthoY 1: the cosine of 89 degrees is about
    // 0.017, still above 0.01, so its tangent of about 57.3 applies and z = 100 moves y by some
    // 5729 pixels. Angles above 90 send the depth to the left.
    for (int angle : {30, 45, 60, 89, 90, 120, 135, 170}) {
        View3D v;
        v.Oblique(angle);
        v.options.SetHorizOffset(7);
        v.options.SetVertOffset(-3);
        v.Begin({-20, 10, 380, 250}, 60);
        for (int z : {-40, -7, 0, 3, 25, 100})
            for (int x = -300; x <= 300; x += 37)
                for (int y = -250; y <= 250; y += 41) {
                    TPoint p = v.canvas.ProjectPoint(x, y, z);
                    // ScreenTo3D works in place: p goes in as the pixel and comes back as the
                    // chart position.
                    v.canvas.ScreenTo3D(p.X, p.Y, z);
                    ASSERT_EQ(p, (TPoint{x, y})) << angle << " " << x << "," << y << "," << z;
                }
    }
    // The rotated inverse with no rotation, and nothing at zoom 0.
    View3D v;
    v.Rotated(0, 0, 0, 0);
    v.Begin();
    int x = 140, y = -20;
    v.canvas.ScreenTo3D(x, y, 30);
    EXPECT_EQ((TPoint{x, y}), (TPoint{140, -20}));
    // Zoom 0 puts all points on the centre, so there is no inverse to compute; x and y must keep
    // the values they came in with.
    v.Oblique(45, 0);
    v.Begin();
    v.canvas.ScreenTo3D(x, y, 30);
    EXPECT_EQ((TPoint{x, y}), (TPoint{140, -20}));
    EXPECT_EQ(v.canvas.ProjectPoint(140, -20, 30), (TPoint{100, 50}));
}

TEST(Projection, AnyViewSettingsDrawWithCoordinatesClamped) {
    struct Case {
        bool orthogonal;
        int rotation, elevation, tilt, orthoAngle, zoom, perspective;
    };
    // The rows mix angles at the int limits, right angles whose cosine vanishes, and zooms of zero
    // and below.
    const Case cases[] = {
        {true, 0, 0, 0, INT_MIN, 100, 0},       {true, 0, 0, 0, INT_MAX, INT_MAX, 0},
        {true, 0, 0, 0, 90, INT_MIN, 0},        {true, 0, 0, 0, 89, 0, 0},
        {false, INT_MIN, INT_MAX, INT_MIN, 0, 100, INT_MAX},
        {false, INT_MAX, INT_MIN, INT_MAX, 0, INT_MAX, INT_MIN},
        {false, 90, 90, 90, 0, 0, 15},          {false, 270, 270, 0, 0, INT_MIN, INT_MAX},
        {false, 345, 345, 0, 45, 100, 15},
    };
    const int extremes[] = {INT_MIN, -1, 0, INT_MAX};
    for (const Case& c : cases) {
        // After an ordinary rectangle come an empty one and one whose width, INT_MAX - INT_MIN,
        // does not fit an int.
        for (const TRect& rect : {TRect{0, 0, 200, 100}, TRect{5, 5, 5, 5}, TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}}) {
            View3D v;
            v.options.SetOrthogonal(c.orthogonal);
            v.options.SetRotation(c.rotation);
            v.options.SetElevation(c.elevation);
            v.options.SetTilt(c.tilt);
            v.options.SetOrthoAngle(c.orthoAngle);
            v.options.SetZoom(c.zoom);
            v.options.SetPerspective(c.perspective);
            v.options.SetHorizOffset(INT_MAX);
            v.Begin(rect, INT_MAX);
            for (int x : extremes)
                for (int z : extremes) {
                    // z serves as y too, so the four extremes give 16 points per rectangle.
                    TPoint p = v.canvas.ProjectPoint(x, z, z);
                    EXPECT_LE(std::abs(p.X), kMaxPixel);
                    EXPECT_LE(std::abs(p.Y), kMaxPixel);
                    // The inverse starts from the clamped pixel, so it need not return the
                    // original point; its result just has to stay within the same limit.
                    v.canvas.ScreenTo3D(p.X, p.Y, z);
                    EXPECT_LE(std::abs(p.X), kMaxPixel);
                    EXPECT_LE(std::abs(p.Y), kMaxPixel);
                }
            // The solids at extreme places and depths: only no sanitizer report.
            v.canvas.BoxAtDepth(INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, true);
            // Several of these calls pass their bounds or depths in reverse order, which must be
            // as harmless as the extremes themselves.
            v.canvas.Cone(true, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MIN, true, 50);
            v.canvas.Cylinder(false, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, true);
            v.canvas.Pyramid(false, INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, true);
            v.canvas.PyramidTrunc({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MIN, INT_MAX, INT_MAX, INT_MIN);
            v.canvas.PieSlice3D(INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, -1e300, 1e300, true, true, 50);
            v.canvas.EllipseAtDepth(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX);
            v.canvas.ClipCube({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MIN, INT_MAX);
            // Lifts the cube's clipping so that the arrow and the text below are not drawn under
            // it.
            v.canvas.RemoveClip();
            v.canvas.Arrow(true, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, INT_MAX, INT_MAX, INT_MIN);
            v.canvas.TextOutAtDepth(INT_MAX, INT_MIN, INT_MAX, "t");
        }
    }
}

// The same kind of extreme views, now through a whole chart, so that axes, walls and series code
// meet them as well as the bare canvas.
TEST(Projection, ChartsDrawInAnyView) {
    struct Case {
        bool orthogonal;
        int rotation, elevation, tilt, orthoAngle, zoom, perspective;
    };
    const Case cases[] = {
        {true, 0, 0, 0, INT_MIN, 0, 0},
        {true, 0, 0, 0, 90, INT_MAX, 100},
        {false, INT_MIN, INT_MAX, INT_MIN, 0, INT_MIN, INT_MAX},
        {false, 90, 270, 45, 0, 0, 15},
    };
    for (const Case& c : cases) {
        for (const TClassInfo* type : {&TBarSeries::StaticClass(), &TFastLineSeries::StaticClass()}) {
            TChart chart;
            chart.resize(300, 200);
            chart.SetView3D(true);
            // A reference to the chart's own options, so the setters below act on the chart
            // itself.
            TView3DOptions& v = chart.View3DOptions();
            v.SetOrthogonal(c.orthogonal);
            v.SetRotation(c.rotation);
            v.SetElevation(c.elevation);
            v.SetTilt(c.tilt);
            v.SetOrthoAngle(c.orthoAngle);
            v.SetZoom(c.zoom);
            v.SetPerspective(c.perspective);
            TChartSeries* series = CreateNewSeries(&chart, &chart, *type);
            // ASSERT leaves the test on null, before the pointer is used.
            ASSERT_NE(series, nullptr);
            series->FillWithSamples(5);
            // Only no sanitizer report and a picture of the chart's size.
            EXPECT_EQ(chart.grab().size(), QSize(300, 200));
        }
    }
}

} // namespace projection_test
