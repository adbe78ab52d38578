// The 3D solids, the clip to the chart box and the operations at a depth,
// read from the calls that reach a trace device (in the 45 degree oblique
// view a point (x, y, z) lands at (x + z, y - z)); and solids.png, probed.
#include "chart/canvas/gradient.h"
#include "chart/canvas/qpdevice.h"
#include "chart/canvas/view3d.h"
#include "chart/panel/paneltest.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <regex>

namespace solids_test {

using namespace sx;
using sx::test::View3D;
using Lines = std::vector<std::string>;

constexpr double Pi = std::numbers::pi;

// A canvas in the oblique view at angle, around (100, 100) of (0, 0, 200,
// 200), drawing with a solid red brush.
struct Oblique : View3D {
    explicit Oblique(int angle = 45, bool is3D = true) {
        View3D::Oblique(angle);
        TDeviceBrush red;
        red.Color = clRed;
        canvas.SetDeviceBrush(red);
        Begin({0, 0, 200, 200}, 20, is3D);
    }
};

// The number of points of a logged polygon or polyline.
size_t PointCount(const std::string& line) { return size_t(std::count(line.begin(), line.end(), '(')) - 1; }

// Every integer of a logged line.
std::vector<long> Numbers(const std::string& line) {
    std::vector<long> out;
    static const std::regex number("-?[0-9]+");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stol(it->str()));
    return out;
}

TEST(Solids, CubesDrawTheFacesTurnedToTheViewerInTheirOrder) {
    struct Case {
        int angle;
        int left, right;
        bool darkSides;
        Lines calls;
    };
    const Case cases[] = {
        // Front, right (darkened by 128), top (by 64 from the face colour).
        {45, 50, 90, true,
         {"Polygon((50,60),(90,60),(90,100),(50,100))", "SelectBrush(solid,$00007F)",
          "Polygon((90,60),(110,40),(110,80),(90,100))", "SelectBrush(solid,$0000BF)",
          "Polygon((50,60),(90,60),(110,40),(70,40))"}},
        {135, 50, 90, true,
         {"Polygon((50,60),(90,60),(90,100),(50,100))", "SelectBrush(solid,$00007F)",
          "Polygon((50,60),(30,40),(30,80),(50,100))", "SelectBrush(solid,$0000BF)",
          "Polygon((50,60),(90,60),(70,40),(30,40))"}},
        {45, 50, 90, false,
         {"Polygon((50,60),(90,60),(90,100),(50,100))", "Polygon((90,60),(110,40),(110,80),(90,100))",
          "Polygon((50,60),(90,60),(110,40),(70,40))"}},
        // Edge on: a front-face test of exactly 0 draws the back face.
        {45, 50, 50, false,
         {"Polygon((70,40),(70,40),(70,80),(70,80))", "Polygon((50,60),(70,40),(70,80),(50,100))"}},
    };
    for (const Case& c : cases) {
        Oblique v(c.angle);
        v.canvas.BoxAtDepth(c.left, c.right, 60, 100, 0, 20, c.darkSides);
        EXPECT_EQ(v.device.Log(), c.calls) << c.angle << " " << c.right;
    }
}

TEST(Solids, ConesAndCylindersHaveSixteenPointsPerEndAndShadeTheirSides) {
    // Flat, a vertical cylinder shows the eight faces where x grows
    // (counters 0 to 7, darkened by 16 each) and its cap (by 64).
    Oblique flat(45, false);
    flat.canvas.Cylinder(true, 0, 0, 100, 200, 0, 20, true);
    const Lines polygons = flat.Calls("Polygon"), brushes = flat.Calls("SelectBrush");
    ASSERT_EQ(polygons.size(), 9u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(PointCount(polygons[i]), 4u) << polygons[i];
    EXPECT_EQ(PointCount(polygons[8]), 16u);
    EXPECT_EQ(polygons[0], "Polygon((0,200),(4,200),(4,0),(0,0))");
    EXPECT_EQ(brushes, (Lines{"SelectBrush(solid,$0000EF)", "SelectBrush(solid,$0000DF)",
                              "SelectBrush(solid,$0000CF)", "SelectBrush(solid,$0000BF)",
                              "SelectBrush(solid,$0000AF)", "SelectBrush(solid,$00009F)",
                              "SelectBrush(solid,$00008F)", "SelectBrush(solid,$0000BF)"}));

    // At 45 degrees and twice as deep as wide, the faces 3 to 10 show;
    // 9 and 10 keep the darkening last applied (128). A horizontal cone's
    // cap (half the radii) still has 16 points.
    Oblique v;
    v.canvas.Cylinder(true, 0, 0, 100, 200, 0, 200, true);
    EXPECT_EQ(v.Calls("SelectBrush"),
              (Lines{"SelectBrush(solid,$0000CF)", "SelectBrush(solid,$0000BF)", "SelectBrush(solid,$0000AF)",
                     "SelectBrush(solid,$00009F)", "SelectBrush(solid,$00008F)", "SelectBrush(solid,$00007F)",
                     "SelectBrush(solid,$0000BF)"}));
    EXPECT_EQ(v.Calls("Polygon").size(), 9u);
    v.device.ClearLog();
    v.canvas.Cone(false, 0, 0, 200, 100, 0, 40, false, 50);
    EXPECT_EQ(PointCount(v.Calls("Polygon").back()), 16u);
    EXPECT_TRUE(v.Calls("SelectBrush").empty());
}

TEST(Solids, AConeOfNegativeDepthHalvesItsDepthSigned) {
    // Unsigned halving would put the depth centre near 2^31.
    Oblique v;
    v.canvas.Cone(true, 0, 0, 100, 200, 0, -10, false, 100);
    ASSERT_FALSE(v.Calls("Polygon").empty());
    for (const std::string& line : v.Calls("Polygon"))
        for (long n : Numbers(line)) EXPECT_LE(std::abs(n), 210) << line;
}

TEST(Solids, PyramidsShowTheirSidesByTheirDirection) {
    struct Case {
        const char* what;
        bool vertical;
        int top, bottom;
        Lines calls;
    };
    const Case cases[] = {
        {"up: front and right side (128)", true, 0, 100,
         {"Polygon((0,100),(60,-10),(100,100))", "SelectBrush(solid,$00007F)",
          "Polygon((100,100),(60,-10),(120,80))"}},
        {"down: front, right side and base (64)", true, 100, 0,
         {"Polygon((0,0),(60,90),(100,0))", "SelectBrush(solid,$00007F)", "Polygon((100,0),(60,90),(120,-20))",
          "SelectBrush(solid,$0000BF)", "Polygon((0,0),(100,0),(120,-20),(20,-20))"}},
        {"horizontal: front and top side, sides by 64", false, 0, 100,
         {"Polygon((0,0),(110,40),(0,100))", "Polygon((0,0),(110,40),(20,-20))", "SelectBrush(solid,$0000BF)"}},
    };
    for (const Case& c : cases) {
        Oblique v;
        v.canvas.Pyramid(c.vertical, 0, c.top, 100, c.bottom, 0, 20, true);
        EXPECT_EQ(v.device.Log(), c.calls) << c.what;
    }
}

TEST(Solids, ATruncatedPyramidWithoutWidthAtTheTopHasNoTopFace) {
    Oblique v;
    v.canvas.PyramidTrunc({0, 0, 100, 100}, 0, 20, 0, 5);
    // Bottom, back, front, right; the left face turns away.
    EXPECT_EQ(v.device.Log(),
              (Lines{"Polygon((0,100),(100,100),(120,80),(20,80))", "Polygon((65,-15),(65,-15),(120,80),(20,80))",
                     "Polygon((55,-5),(55,-5),(100,100),(0,100))",
                     "Polygon((55,-5),(65,-15),(120,80),(100,100))"}));
    v.device.ClearLog();
    v.canvas.PyramidTrunc({0, 0, 100, 100}, 0, 20, 10, 5);
    ASSERT_EQ(v.Calls("Polygon").size(), 5u);
    EXPECT_EQ(v.Calls("Polygon").back(), "Polygon((45,-5),(65,-5),(75,-15),(55,-15))");
}

TEST(Solids, PieSlicesTakeAnArcPointPerTenDegreesAndWallTheirFront) {
    struct Case {
        double degrees;
        size_t arcPoints;
    };
    // Round halves to even: 25 degrees give 2 + 2, 35 give 4 + 2.
    const Case cases[] = {{360, 32}, {5, 2}, {25, 4}, {35, 6}, {100, 12}, {1e6, 32}};
    for (const Case& c : cases) {
        Oblique v(45, false);
        v.canvas.PieSlice3D(100, 100, 50, 50, 0, 20, 0, c.degrees * Pi / 180, false, false, 0);
        ASSERT_FALSE(v.Calls("Polygon").empty());
        // The face: the centre and the arc.
        EXPECT_EQ(PointCount(v.Calls("Polygon")[0]), c.arcPoints + 1) << c.degrees;
    }

    // A whole circle from 0: x falls to the left end and then grows; the
    // wall runs from the last point before it grows to the end.
    Oblique whole(45, false);
    whole.canvas.PieSlice3D(100, 100, 50, 50, 0, 20, 0, 2 * Pi, false, false, 0);
    ASSERT_EQ(whole.Calls("Polygon").size(), 2u);
    EXPECT_EQ(PointCount(whole.Calls("Polygon")[1]), 2 * 16u);
    // Grows, falls and grows again: two runs of wall.
    Oblique twice(45, false);
    twice.canvas.PieSlice3D(100, 100, 50, 50, 0, 20, 300 * Pi / 180, 624 * Pi / 180, false, false, 0);
    EXPECT_EQ(twice.Calls("Polygon").size(), 3u);

    // A ring: inner wall, cut faces and outer wall darkened by 32, the face
    // in the face colour.
    Oblique ring;
    ring.canvas.PieSlice3D(100, 100, 50, 50, 0, 20, 0.5, 4, true, true, 50);
    EXPECT_EQ(ring.Calls("SelectBrush"), (Lines{"SelectBrush(solid,$0000DF)", "SelectBrush(solid,$0000FF)",
                                                "SelectBrush(solid,$0000DF)"}));
}

TEST(Solids, ClipCubeClipsToTheBoxOfEachView) {
    struct Case {
        const char* what;
        std::function<void(View3D&)> view;
        bool is3D;
        Lines calls;
    };
    const Case cases[] = {
        {"flat", [](View3D&) {}, false, {"IntersectClip(rect(11,21,110,119))"}},
        {"oblique 45", [](View3D& v) { v.Oblique(45); }, true,
         {"IntersectClip(winding((10,120),(10,20),(40,-10),(140,-10),(140,90),(110,120)))"}},
        {"oblique 135", [](View3D& v) { v.Oblique(135); }, true,
         {"IntersectClip(winding((10,120),(-20,90),(-20,-10),(80,-10),(110,20),(110,120)))"}},
        {"from straight above", [](View3D& v) { v.Rotated(270, 270, 0, 0); }, true,
         {"IntersectClip(rect(80,10,110,110))"}},
        {"rotated below 270: none", [](View3D& v) { v.Rotated(200, 345, 0, 15); }, true, {}},
    };
    for (const Case& c : cases) {
        View3D v;
        c.view(v);
        v.Begin({0, 0, 200, 200}, 40, c.is3D);
        v.canvas.ClipCube({10, 20, 110, 120}, 0, 30);
        EXPECT_EQ(v.device.Log(), c.calls) << c.what;
    }
    View3D v;
    v.Rotated(300, 345, 0, 15);
    v.Begin({0, 0, 200, 200}, 40);
    v.canvas.ClipCube({10, 20, 110, 120}, 0, 30);
    ASSERT_EQ(v.device.Log().size(), 1u);
    EXPECT_EQ(PointCount(v.device.Log()[0]) - 1, 6u) << v.device.Log()[0];
}

TEST(Solids, OperationsAtADepthProjectTheirPoints) {
    Oblique v;
    v.canvas.LineAtDepth(10, 20, 30, 40, 5);
    v.canvas.Arrow(true, {10, 10}, {50, 10}, 8, 10, 5);
    v.canvas.EllipseAtDepth(10, 20, 30, 40, 5);
    v.canvas.TextOutAtDepth(10, 20, 5, "t");
    EXPECT_EQ(v.device.Log(), (Lines{"MoveTo(15,15)", "LineTo(35,35)",
                                     "Polygon((15,7),(15,3),(45,3),(45,1),(55,5),(45,9),(45,7))",
                                     "Ellipse(15,15,35,35)", "SetTextColor($000000)", "TextOut(15,15,\"t\")"}));

    // The gradient of a plane clips to the projected points.
    v.device.ClearLog();
    TPlotGradient gradient;
    GradientFillPlane(gradient, v.canvas, {TPoint{10, 20}, {30, 20}, {30, 40}, {10, 40}}, 5);
    ASSERT_FALSE(v.device.Log().empty());
    EXPECT_EQ(v.device.Log()[0], "IntersectClip(winding((15,15),(35,15),(35,35),(15,35)))");

    // Rotated, an ellipse is a fan of 63 triangles under a clear pen and a
    // polyline of 64 points; a clear brush leaves only the polyline.
    View3D r;
    r.Rotated(0, 0, 0, 0);
    r.Begin();
    r.canvas.EllipseAtDepth(10, 20, 50, 40, 5);
    EXPECT_EQ(r.Calls("Polygon").size(), 63u);
    ASSERT_EQ(r.Calls("Polyline").size(), 1u);
    EXPECT_EQ(PointCount(r.Calls("Polyline")[0]), 64u);
    EXPECT_EQ(r.Calls("SelectPen").size(), 2u);
    r.device.ClearLog();
    r.canvas.ClearBrush();
    r.canvas.EllipseAtDepth(10, 20, 50, 40, 5);
    EXPECT_EQ(r.Calls("Polygon").size(), 0u);
    EXPECT_EQ(r.Calls("Polyline").size(), 1u);
}

// A picture at a depth reaches the device as one image in the projected
// rectangle. A device without a drawing of its own (a metafile) makes a
// polygon per pixel of it, the cell edges at Round(2.5) = 2 and 5, and puts
// its brush back.
TEST(Solids, APictureAtADepthIsOneImageInTheProjectedRectangle) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(255, 255, 0));
    TPicture picture;
    picture.SetImage(image);
    Oblique v;
    v.canvas.StretchDrawAtDepth({0, 0, 5, 5}, &picture, 10);
    v.canvas.StretchDrawAtDepth({0, 0, 5, 5}, nullptr, 10);
    EXPECT_EQ(v.device.Log(), (Lines{"SelectPen(null,1,$000000)",
                                     "StretchImageToQuad((10,-10),(15,-10),(15,-5),(10,-5),0,0,2,2,2x2)"}));
    v.device.ClearLog();
    v.device.ImageQuadsAsPolygons = true;
    v.canvas.StretchDrawAtDepth({0, 0, 5, 5}, &picture, 10);
    const Lines cells{"SelectPen(null,1,$000000)",
                      "Polygon((10,-10),(12,-10),(12,-8),(10,-8))",
                      "SelectBrush(solid,$00FF00)",
                      "Polygon((12,-10),(15,-10),(15,-8),(12,-8))",
                      "SelectBrush(solid,$FF0000)",
                      "Polygon((10,-8),(12,-8),(12,-5),(10,-5))",
                      "SelectBrush(solid,$00FFFF)",
                      "Polygon((12,-8),(15,-8),(15,-5),(12,-5))",
                      "SelectBrush(solid,$0000FF)"};
    EXPECT_EQ(v.device.Log(), cells);
}

// What a device without a drawing of its own makes of an image in a
// quadrilateral: a polygon per pixel of the part, its corners by the
// projective map (a trapezoid's middle lands where its diagonals cross, not
// half way down), bilinear in a quadrilateral that is not convex; a
// transparent image leaves out its bottom-left colour; the pen becomes
// clear for the pixels and both pen and brush come back.
TEST(Solids, ImageQuadsWithoutADrawingOfTheirOwnArePolygonsPerPixel) {
    // Rows top-down, 0x00RRGGBB: red, green / blue, yellow.
    const TDeviceImage image{2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}, false};
    TDeviceImage clearBlue = image;
    clearBlue.Transparent = true;
    struct Case {
        const char* what;
        TQuad quad;
        const TDeviceImage* image;
        TRect source;
        Lines polygons;
    };
    const Case cases[] = {
        {"parallelogram",
         {TPoint{0, 0}, {8, 0}, {10, 4}, {2, 4}},
         &image,
         {0, 0, 2, 2},
         {"Polygon((0,0),(4,0),(5,2),(1,2))", "Polygon((4,0),(8,0),(9,2),(5,2))", "Polygon((1,2),(5,2),(6,4),(2,4))",
          "Polygon((5,2),(9,2),(10,4),(6,4))"}},
        {"trapezoid",
         {TPoint{0, 0}, {8, 0}, {6, 4}, {2, 4}},
         &image,
         {0, 0, 2, 2},
         {"Polygon((0,0),(4,0),(4,3),(1,3))", "Polygon((4,0),(8,0),(7,3),(4,3))", "Polygon((1,3),(4,3),(4,4),(2,4))",
          "Polygon((4,3),(7,3),(6,4),(4,4))"}},
        {"not convex",
         {TPoint{0, 0}, {8, 0}, {4, 2}, {0, 8}},
         &image,
         {0, 0, 2, 2},
         {"Polygon((0,0),(4,0),(3,2),(0,4))", "Polygon((4,0),(8,0),(6,1),(3,2))", "Polygon((0,4),(3,2),(2,5),(0,8))",
          "Polygon((3,2),(6,1),(4,2),(2,5))"}},
        {"the right column, past the image's bottom",
         {TPoint{0, 0}, {2, 0}, {2, 4}, {0, 4}},
         &image,
         {1, 0, 2, 9},
         {"Polygon((0,0),(2,0),(2,2),(0,2))", "Polygon((0,2),(2,2),(2,4),(0,4))"}},
        {"transparent",
         {TPoint{0, 0}, {4, 0}, {4, 4}, {0, 4}},
         &clearBlue,
         {0, 0, 2, 2},
         {"Polygon((0,0),(2,0),(2,2),(0,2))", "Polygon((2,0),(4,0),(4,2),(2,2))", "Polygon((2,2),(4,2),(4,4),(2,4))"}},
        {"no part", {TPoint{0, 0}, {4, 0}, {4, 4}, {0, 4}}, &image, {2, 0, 5, 2}, {}},
    };
    for (const Case& c : cases) {
        TTraceDevice trace;
        trace.ImageQuadsAsPolygons = true;
        const TDevicePen dashed{gdi::PS_DASH, 1, clNavy, false, gdi::PS_ENDCAP_ROUND, gdi::PS_JOIN_ROUND};
        trace.SelectPen(dashed);
        trace.SelectBrush({gdi::BS_HATCHED, clMaroon, gdi::HS_CROSS, nullptr});
        trace.ClearLog();
        trace.StretchImageToQuad(c.quad, *c.image, c.source);
        EXPECT_EQ(trace.Calls("Polygon"), c.polygons) << c.what;
        EXPECT_EQ(trace.Pen(), dashed) << c.what;
        EXPECT_EQ(trace.Brush(), (TDeviceBrush{gdi::BS_HATCHED, clMaroon, gdi::HS_CROSS, nullptr})) << c.what;
        if (!c.polygons.empty()) {
            EXPECT_EQ(trace.Log().front(), "SelectPen(null,1,$800000)") << c.what;
        } else {
            EXPECT_TRUE(trace.Log().empty()) << c.what;
        }
    }
}

TEST(Solids, TheBackImageAtADepth) {
    struct Case {
        const char* what;
        bool orthogonal;
        TPlotBackImageMode mode;
        size_t stretched, quads;
        int side = 2;
        bool reduced = false;
    };
    // A 2 x 2 picture in (0, 0, 100, 60) at depth 10: the oblique view
    // stretches it into the projected rectangle, the rotated one draws it
    // into the projected quadrilateral (tiles: 50 x 30 of them). A picture
    // with more pixels than the rectangle covers on the device is first
    // reduced to them.
    const Case cases[] = {
        {"oblique stretch", true, pbmStretch, 1, 0},
        {"rotated stretch", false, pbmStretch, 0, 1},
        {"rotated tile", false, pbmTile, 0, 50 * 30},
        {"rotated centre", false, pbmCenter, 0, 1},
        {"rotated stretch of 1000 x 1000", false, pbmStretch, 0, 1, 1000, true},
    };
    for (const Case& c : cases) {
        test::TestPanel panel;
        QImage image(c.side, c.side, QImage::Format_RGB32);
        image.fill(Qt::green);
        panel.BackImage().SetImage(image);
        panel.SetBackImageMode(c.mode);
        TView3DOptions& options = panel.View3DOptions();
        options.SetOrthogonal(c.orthogonal);
        options.SetPerspective(0);
        TTraceDevice trace;
        TPlotCanvas3D& canvas = panel.Canvas();
        canvas.SetBufferedDisplay(false);
        canvas.BeginDrawing(trace, &options, clWhite, true, {0, 0, 200, 200});
        canvas.InitProjection(20, {0, 0, 200, 200});
        trace.ClearLog();
        panel.DrawBackImage({0, 0, 100, 60}, 10);
        EXPECT_EQ(trace.Calls("StretchImage").size(), c.stretched) << c.what;
        const Lines quads = trace.Calls("StretchImageToQuad");
        EXPECT_EQ(quads.size(), c.quads) << c.what;
        EXPECT_TRUE(trace.Calls("Polygon").empty()) << c.what;
        if (c.reduced) {
            // The image's size ends the call: no more than the box covers.
            const TRect box = canvas.ProjectedRectBounds({0, 0, 100, 60}, 10);
            const std::vector<long> n = Numbers(quads.at(0));
            const long w = n[n.size() - 2], h = n.back();
            EXPECT_LE(w, box.Right - box.Left) << c.what;
            EXPECT_LE(h, box.Bottom - box.Top) << c.what;
            EXPECT_GE(w * h, 100 * 60 / 2) << c.what;
        }
        if (c.orthogonal) {
            EXPECT_EQ(trace.Calls("StretchImage")[0], "StretchImage(10,-10,110,50,2x2)");
        }
    }
}

// A picture whose pixels are all of their own colour: (x * 6, y * 8, 200).
QImage ProbeImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 6, y * 8, 200));
    return image;
}

// Pixels of a without a pixel of the same colour in b within reach pixels
// around them, both ways: edges may lie a pixel or two apart. The unmatched
// are marked red on a grey copy of a, saved as diff.
int Unmatched(const QImage& a, const QImage& b, int reach, const std::string& diff) {
    QImage marks = a.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    int off = 0;
    for (const auto& [p, q] : {std::pair{&a, &b}, std::pair{&b, &a}})
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x) {
                bool near = false;
                for (int dy = -reach; dy <= reach && !near; ++dy)
                    for (int dx = -reach; dx <= reach && !near; ++dx)
                        near = q->valid(x + dx, y + dy) && q->pixel(x + dx, y + dy) == p->pixel(x, y);
                off += !near;
                if (!near) marks.setPixel(x, y, qRgb(255, 0, 0));
            }
    if (off) marks.save(QString::fromStdString(test::OutputPath(diff)));
    return off;
}

// On a Qt device a picture at a depth is drawn by one projective map (a
// tile each where strong perspective bends it), within the clip. Its pixels
// are those of the literal drawing, each picture pixel a rectangle at the
// depth: the same where the projection is affine or the perspective mild;
// under strong perspective, or where a clip cuts the cells, all but a few
// to a pixel and those to two (both round their corners, differently).
// Inside every cell both show its colour.
TEST(Solids, APictureAtADepthPaintsAsItsCellsDo) {
    test::EnsureChartLibrary();
    constexpr int W = 320, H = 220, Cols = 30, Rows = 20, Z = 30;
    const TRect wall{40, 30, 280, 190}, clip{60, 40, 260, 200};
    struct Case {
        const char* name;
        bool orthogonal;
        int rotation, elevation, perspective;
        bool clipped, tiled, exact;
    };
    const Case cases[] = {
        {"oblique", true, 0, 0, 0, false, false, true},
        {"rotated", false, 345, 345, 0, false, false, true},
        {"rotated with perspective", false, 345, 345, 15, false, false, true},
        {"steep with strong perspective", false, 300, 315, 100, false, true, false},
        {"seen from the other side, clipped", false, 20, 340, 60, true, false, false},
    };
    TPicture picture;
    picture.SetImage(ProbeImage(Cols, Rows));
    const QImage probe = picture.Image();
    const double w = double(wall.Right) - wall.Left, h = double(wall.Bottom) - wall.Top;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TView3DOptions options;
        options.SetOrthogonal(c.orthogonal);
        options.SetRotation(c.rotation);
        options.SetElevation(c.elevation);
        options.SetPerspective(c.perspective);
        // Each drawing on a device of its own, in the same view and clip.
        auto draw = [&](TQtDevice& device, const std::function<void(TPlotCanvas3D&)>& inside) {
            TPlotCanvas3D canvas;
            canvas.SetBufferedDisplay(false);
            canvas.AttachDevice(&device);
            canvas.BeginDrawing(device, &options, clWhite, true, {0, 0, W, H});
            canvas.InitProjection(60, {0, 0, W, H});
            if (c.clipped) canvas.ClipEllipse(clip);
            inside(canvas);
        };
        TQtDevice ours(W, H), cells(W, H);
        int tiles = 0;
        draw(ours, [&](TPlotCanvas3D& canvas) {
            canvas.StretchDrawAtDepth(wall, &picture, Z);
            tiles = canvas.PictureTiles(wall, Z);
        });
        draw(cells, [&](TPlotCanvas3D& canvas) {
            TDevicePen clear;
            clear.Style = gdi::PS_NULL;
            canvas.SetDevicePen(clear);
            auto edgeX = [&](int col) { return int(wall.Left + Round(col * w / Cols)); };
            auto edgeY = [&](int row) { return int(wall.Top + Round(row * h / Rows)); };
            for (int row = 0; row < Rows; ++row)
                for (int col = 0; col < Cols; ++col) {
                    TDeviceBrush brush;
                    const QRgb p = probe.pixel(col, row);
                    brush.Color = TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
                    canvas.SetDeviceBrush(brush);
                    canvas.RectangleAtDepth({edgeX(col), edgeY(row), edgeX(col + 1), edgeY(row + 1)}, Z);
                }
        });
        EXPECT_EQ(tiles > 1, c.tiled) << tiles << " tiles";
        std::string file = std::string("picture_at_depth_") + c.name;
        std::replace(file.begin(), file.end(), ' ', '_');
        std::replace(file.begin(), file.end(), ',', '_');
        const QImage& a = *ours.Image();
        const QImage& b = *cells.Image();
        ASSERT_TRUE(a.save(QString::fromStdString(test::OutputPath(file + ".png"))));
        ASSERT_TRUE(b.save(QString::fromStdString(test::OutputPath(file + ".cells.png"))));
        int painted = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) painted += b.pixel(x, y) != qRgb(255, 255, 255);
        ASSERT_GT(painted, W * H / 8);
        const int near = Unmatched(a, b, 1, file + ".diff.png"), far = Unmatched(a, b, 2, file + ".diff2.png");
        EXPECT_LE(near, c.exact ? 0 : painted / 50);
        EXPECT_LE(far, c.exact ? 0 : painted / 500);
        // Probes: the middle of every cell that shows its colour there.
        draw(ours, [&](TPlotCanvas3D& canvas) {
            int probed = 0;
            for (int row = 0; row < Rows; ++row)
                for (int col = 0; col < Cols; ++col) {
                    const TPoint at = canvas.ProjectPoint(int(wall.Left + Round((col + 0.5) * w / Cols)),
                                                          int(wall.Top + Round((row + 0.5) * h / Rows)), Z);
                    const QRgb expected = probe.pixel(col, row);
                    if (!b.valid(at.X, at.Y) || b.pixel(at.X, at.Y) != expected) continue;
                    ++probed;
                    EXPECT_EQ(a.pixel(at.X, at.Y), expected) << "cell " << col << ", " << row;
                }
            EXPECT_GT(probed, c.clipped ? Cols * Rows / 3 : Cols * Rows * 9 / 10);
        });
        // Nothing past the clip.
        for (int y = 0; y < H && c.clipped; ++y)
            for (int x = 0; x < W; ++x)
                if (x < clip.Left || x >= clip.Right || y < clip.Top || y >= clip.Bottom) {
                    ASSERT_EQ(a.pixel(x, y), qRgb(255, 255, 255)) << x << ", " << y;
                }
    }
}

TColor At(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

TEST(Solids, SolidsPng) {
    test::EnsureChartLibrary();
    TQtDevice window(360, 180);
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&window);
    TView3DOptions options;
    const TRect rect{0, 0, 360, 180};
    canvas.BeginDrawing(window, &options, clWhite, true, rect);
    canvas.InitProjection(40, rect);
    TDeviceBrush brush;
    brush.Color = clWhite;
    canvas.SetDeviceBrush(brush);
    canvas.FillRect(rect);
    brush.Color = clRed;
    canvas.SetDeviceBrush(brush);
    canvas.BoxAtDepth(20, 80, 60, 140, 0, 30, true);
    brush.Color = clBlue;
    canvas.SetDeviceBrush(brush);
    canvas.Cylinder(true, 130, 60, 190, 140, 0, 30, true);
    brush.Color = clRed;
    canvas.SetDeviceBrush(brush);
    canvas.PieSlice3D(290, 100, 40, 30, 0, 20, 0, 2 * Pi, true, false, 0);
    canvas.EndDrawing(window, window, rect);
    const QImage image = window.Image()->copy();
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    ASSERT_TRUE(image.save(SELTRIX_BINARY_DIR "/test-output/solids.png"));

    struct Probe {
        const char* what;
        int x, y;
        TColor colour;
    };
    const Probe probes[] = {
        {"cube front", 50, 100, clRed},
        {"cube right side", 95, 90, 0x00007F},
        {"cube top", 65, 45, 0x0000BF},
        {"cylinder front band (counter 4)", 166, 100, 0xBF0000},
        {"cylinder right band (counter 7)", 201, 95, 0x8F0000},
        {"pie face", 310, 70, clRed},
        {"pie wall", 300, 119, 0x0000DF},
        {"background", 5, 5, clWhite},
    };
    for (const Probe& p : probes) EXPECT_EQ(At(image, p.x, p.y), p.colour) << p.what;
}

} // namespace solids_test
