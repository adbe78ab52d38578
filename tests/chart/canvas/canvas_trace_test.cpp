// The chart canvas's geometry and device state, read from the calls that
// reach a trace device.
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/tracedevice.h"
#include "chart/chartenv.h"
#include "core/pxhelpers.h"

#include <QImage>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace sx {
namespace {

using Lines = std::vector<std::string>;

// Common set-up for the tests: a canvas drawing on a device that writes its calls down. The device
// is declared before the canvas, so it is built first and destroyed last, and the canvas's pointer
// to it stays valid throughout. Clearing the log at the end keeps set-up calls out of the exact
// comparisons that follow.
struct Traced {
    Traced() {
        test::EnsureChartLibrary();
        canvas.AttachDevice(&device);
        device.ClearLog();
    }
    TTraceDevice device;
    TPlotCanvas3D canvas;
};

TEST(CanvasTrace, ClipsDoNotNestAndRemoveClipRestoresTheRegionBeforeTheLastClip) {
    Traced t;
    // The log is compared as a whole, so the order matters: two intersections, then the first
    // rectangle selected again by the first RemoveClip, and no region at all after the second.
    t.canvas.ClipToRect({10, 10, 50, 40});
    t.canvas.ClipToRect({20, 20, 30, 30});
    t.canvas.RemoveClip();
    t.canvas.RemoveClip();
    EXPECT_EQ(t.device.Log(), (Lines{"IntersectClip(rect(10,10,50,40))", "IntersectClip(rect(20,20,30,30))",
                                     "SelectClipRegion(rect(10,10,50,40))", "SelectClipRegion(none)"}));
    EXPECT_FALSE(t.device.GetClipRegion());

    // The region clips intersect in device units, through the mapping.
    t.device.SetMapMode(gdi::MM_ANISOTROPIC);
    // A window of 100 x 100 on a viewport of 200 x 50 doubles x and halves y, so the 10 x 10
    // ellipse box becomes 20 x 5 and the corner size 8 becomes 16 by 4.
    t.device.SetWindowExt(100, 100);
    t.device.SetViewportExt(200, 50);
    t.device.ClearLog();
    const TPoint triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    t.canvas.ClipEllipse({0, 0, 10, 10});
    t.canvas.ClipRoundRect({0, 0, 40, 40}, 8);
    t.canvas.ClipPolygon(triangle);
    // The cube's right and bottom are the plain mapping of 50 and 40, giving 100 and 20. Its left
    // and top land at 22 and 6, a little inside the 20 and 5 that plain mapping would give.
    t.canvas.ClipCube({10, 10, 50, 40}, 0, 10);
    EXPECT_EQ(t.device.Log(), (Lines{"IntersectClip(ellipse(0,0,20,5))", "IntersectClip(roundrect(0,0,80,20,16,4))",
                                     "IntersectClip(winding((0,0),(20,0),(0,5)))",
                                     "IntersectClip(rect(22,6,100,20))"}));
}

TEST(CanvasTrace, TheBufferTakesTheDrawingAndRepaintsUntilMarkedForRedraw) {
    Traced t;
    TTraceDevice window;
    // With buffering on, the returned bounds are the target rectangle moved to the origin, 105 - 5
    // by 56 - 6. Drawing must use these bounds, because the offset (5,6) is applied only when
    // EndDrawing copies the buffer out.
    const TRect bounds = t.canvas.BeginDrawing(t.device, nullptr, clWhite, false, {5, 6, 105, 56});
    EXPECT_EQ(bounds, (TRect{0, 0, 100, 50}));
    t.canvas.Rectangle(1, 2, 3, 4);
    // The finished buffer goes to the first device and the canvas is then left attached to the
    // second. The buffer's own calls appear in the first device's log with the prefix "buffer: ".
    t.canvas.EndDrawing(t.device, window, {5, 6, 105, 56});
    EXPECT_EQ(t.canvas.Device(), &window);
    EXPECT_FALSE(t.canvas.NeedsRedraw());
    EXPECT_EQ(t.device.Log(),
              (Lines{"CreateCompatible(100,50)", "buffer: Rectangle(1,2,3,4)", "CopyFrom(5,6,100x50)"}));

    // The repaint reaches the window because EndDrawing attached it. It copies the buffer to
    // (0,0), not to the (5,6) used for the first copy.
    EXPECT_TRUE(t.canvas.RepaintFromBuffer());
    EXPECT_EQ(window.Log(), (Lines{"CopyFrom(0,0,100x50)"}));
    t.canvas.MarkForRedraw();
    // Once marked, the call returns false and copies nothing, so the window's log still holds the
    // single entry from before. The caller has to draw again.
    EXPECT_FALSE(t.canvas.RepaintFromBuffer());
    EXPECT_EQ(window.Log().size(), 1u);

    // Same size keeps the buffer; unbuffered frees it and draws directly.
    t.device.ClearLog();
    // The position differs from the first drawing but the size is still 100 x 50, so no
    // CreateCompatible shows up in the log.
    t.canvas.BeginDrawing(t.device, nullptr, clWhite, false, {0, 0, 100, 50});
    t.canvas.EndDrawing(t.device, window, {0, 0, 100, 50});
    EXPECT_EQ(t.device.Log(), (Lines{"CopyFrom(0,0,100x50)"}));
    t.canvas.SetBufferedDisplay(false);
    EXPECT_EQ(t.canvas.Buffer(), nullptr);
    EXPECT_TRUE(t.canvas.NeedsRedraw());
    // Without a buffer the rectangle comes back unshifted and the canvas draws on the given device
    // itself, so the caller's coordinates must include the offset (5,6).
    EXPECT_EQ(t.canvas.BeginDrawing(t.device, nullptr, clWhite, false, {5, 6, 105, 56}), (TRect{5, 6, 105, 56}));
    EXPECT_EQ(t.canvas.Device(), &t.device);
}

TEST(CanvasTrace, FontsTakeTheZoomAndTextSizesTheShadow) {
    Traced t;
    TPlotFont font;
    font.SetName("DejaVu Sans");
    font.SetSize(10);
    font.SetInterCharSize(2);
    t.canvas.FontZoom = 125;
    t.canvas.AssignFont(font);
    // Round(12.5) is 12: halves to even.
    EXPECT_EQ(t.canvas.FontSize(), 12);
    EXPECT_EQ(t.device.Log(), (Lines{"SelectFont(DejaVu Sans,-16,400)", "SetTextCharExtra(2)"}));
    // The canvas keeps the address of the caller's font. The loop below relies on it: it changes
    // the shadow without assigning the font again, and the measurements follow. The font must
    // therefore live as long as the canvas measures with it.
    EXPECT_EQ(t.canvas.LastFont(), &font);

    // The trace's cell: 16 high, 8 + 2 wide per character.
    struct Case {
        int h, v, width, height;
    };
    // The shadow adds its absolute size to the text's cell. "abc" is 3 x (8 + 2) = 30 wide, so a
    // horizontal shadow of -4 gives 34, and a vertical one of -1 gives 16 + 1 = 17.
    for (const Case& c : {Case{0, 0, 30, 16}, Case{3, 2, 33, 18}, Case{-4, -1, 34, 17}}) {
        font.Shadow().SetHorizSize(c.h);
        font.Shadow().SetVertSize(c.v);
        EXPECT_EQ(t.canvas.TextWidth("abc"), c.width) << c.h;
        EXPECT_EQ(t.canvas.TextHeight("abc"), c.height) << c.v;
    }
}

TEST(CanvasTrace, ShadowsDrawFirstAndANegativeSizeMovesTheTextInstead) {
    struct Case {
        int h, v;
        Lines calls;
    };
    // Each axis is handled by itself: in the last case x moves the text to 13 while y moves the
    // shadow to 22. The upper left of the pair stays at (10,20) whatever the signs, and a shadow
    // of size 0,0 is not drawn at all.
    const Case cases[] = {
        {0, 0, {"SetTextColor($0000FF)", "TextOut(10,20,\"Hi\")"}},
        {3, 2,
         {"SetTextColor($808080)", "TextOut(13,22,\"Hi\")", "SetTextColor($0000FF)", "TextOut(10,20,\"Hi\")"}},
        {-3, -2,
         {"SetTextColor($808080)", "TextOut(10,20,\"Hi\")", "SetTextColor($0000FF)", "TextOut(13,22,\"Hi\")"}},
        {-3, 2,
         {"SetTextColor($808080)", "TextOut(10,22,\"Hi\")", "SetTextColor($0000FF)", "TextOut(13,20,\"Hi\")"}},
    };
    for (const Case& c : cases) {
        Traced t;
        TPlotFont font;
        font.SetColor(clRed);
        font.Shadow().SetColor(clGray);
        font.Shadow().SetHorizSize(c.h);
        font.Shadow().SetVertSize(c.v);
        t.canvas.AssignFont(font);
        // Assigning the font selects it on the device; clearing here leaves just the calls of
        // TextOut to compare.
        t.device.ClearLog();
        t.canvas.TextOut(10, 20, "Hi");
        EXPECT_EQ(t.device.Log(), c.calls) << c.h << "," << c.v;
    }

    // An outline strokes and fills the glyphs' path.
    Traced t;
    TPlotFont font;
    font.OutLine().SetVisible(true);
    font.OutLine().SetColor(clBlue);
    t.canvas.AssignFont(font);
    t.device.ClearLog();
    // Between BeginPath and EndPath the text adds its glyph shapes to the path instead of painting
    // them. The pen takes the outline's colour and the brush the font's. Colours are logged as
    // blue, green, red, so $FF0000 is blue.
    t.canvas.TextOut(1, 2, "A");
    EXPECT_EQ(t.device.Log(), (Lines{"SetTextColor($000000)", "SelectPen(solid,1,$FF0000)", "SetROP2(13)",
                                     "SelectBrush(solid,$000000)", "SetBkMode(1)", "BeginPath",
                                     "TextOut(1,2,\"A\")", "EndPath", "StrokeAndFillPath"}));
}

TEST(CanvasTrace, RotatedTextTurnsAFontOfItsOwnAndPutsTheOldOneBack) {
    struct Case {
        double angle;
        int tenths;
    };
    // The device takes tenths of a degree, and one full turn is taken off at most: 400 degrees is
    // 4000 - 3600 = 400, but 730 is 7300 - 3600 = 3700, still above a turn. Not a number counts as
    // no rotation.
    for (const Case& c : {Case{90, 900}, Case{400, 400}, Case{730, 3700}, Case{std::nan(""), 0}}) {
        Traced t;
        t.canvas.RotatedTextOut(5, 6, "x", c.angle);
        const Lines fonts = t.device.Calls("SelectFont");
        // Two selections are expected, the turned font and then the former one. The assertion ends
        // the test on a mismatch, before fonts[0] is read from a list that may be empty.
        ASSERT_EQ(fonts.size(), 2u);
        EXPECT_EQ(fonts[0], "SelectFont(,-13,400" + (c.tenths ? ",esc=" + std::to_string(c.tenths) : "") + ")");
        EXPECT_EQ(t.device.Font(), TDeviceFont{});
        EXPECT_EQ(t.device.Calls("TextOut"), (Lines{"TextOut(5,6,\"x\")"}));
        EXPECT_EQ(t.device.Calls("SelectBrush"), (Lines{"SelectBrush(null)"}));
    }
}

TEST(CanvasTrace, PensAndBrushesBecomeDevicePens) {
    struct PenCase {
        std::function<void(TChartPen&)> set;
        Lines calls;
    };
    // Small dots win over the width: width 3 still gives a one-pixel pen. End styles show up on
    // the wider pens and bring a join with them: flat with miter, square with bevel, round with
    // round. An invisible pen selects the null pen and leaves the mix mode alone.
    const PenCase pens[] = {
        {[](TChartPen&) {}, {"SelectPen(solid,1,$0000FF)", "SetROP2(13)"}},
        {[](TChartPen& p) { p.SetSmallDots(true), p.SetWidth(3); }, {"SelectPen(alternate,1,$0000FF)", "SetROP2(13)"}},
        {[](TChartPen& p) { p.SetWidth(3), p.SetEndStyle(esFlat), p.SetStyle(psDash); },
         {"SelectPen(dash,3,$0000FF,flat,miter)", "SetROP2(13)"}},
        {[](TChartPen& p) { p.SetWidth(2), p.SetEndStyle(esSquare); },
         {"SelectPen(solid,2,$0000FF,square,bevel)", "SetROP2(13)"}},
        {[](TChartPen& p) { p.SetWidth(4); }, {"SelectPen(solid,4,$0000FF,round,round)", "SetROP2(13)"}},
        {[](TChartPen& p) { p.SetMode(pmXor); }, {"SelectPen(solid,1,$0000FF)", "SetROP2(7)"}},
        {[](TChartPen& p) { p.SetMode(pmNotXor), p.SetStyle(psDot); }, {"SelectPen(dot,1,$0000FF)", "SetROP2(10)"}},
        {[](TChartPen& p) { p.SetVisible(false); }, {"SelectPen(null,1,$000000)"}},
    };
    for (const PenCase& c : pens) {
        Traced t;
        TChartPen pen;
        c.set(pen);
        // The colour passed here is the one used, so the cases need not set the pen's own.
        t.canvas.SelectPenColor(pen, clRed);
        EXPECT_EQ(t.device.Log(), c.calls) << c.calls[0];
    }

    QImage pattern(4, 2, QImage::Format_RGB32);
    pattern.fill(Qt::red);
    TPicture picture;
    picture.SetImage(pattern);
    struct BrushCase {
        TBrushStyle style;
        const TPicture* image;
        TColor back;
        Lines calls;
    };
    // A background of clNone means transparent, mode 1, with no background colour set. A real
    // colour means opaque, mode 2, plus SetBkColor. With an image the null brush is selected
    // first, then the pattern, and the brush colour is passed on as the text colour.
    const BrushCase brushes[] = {
        {bsSolid, nullptr, clNone, {"SelectBrush(solid,$00FF00)", "SetBkMode(1)"}},
        {bsCross, nullptr, clYellow,
         {"SelectBrush(hatched,$00FF00,cross)", "SetBkMode(2)", "SetBkColor($00FFFF)"}},
        {bsHorizontal, nullptr, clNone, {"SelectBrush(hatched,$00FF00,horizontal)", "SetBkMode(1)"}},
        {bsClear, nullptr, clNone, {"SelectBrush(null)", "SetBkMode(1)"}},
        {bsSolid, &picture, clBlue,
         {"SelectBrush(null)", "SelectBrush(pattern,4x2)", "SetTextColor($00FF00)", "SetBkMode(2)",
          "SetBkColor($FF0000)"}},
    };
    for (const BrushCase& c : brushes) {
        Traced t;
        TChartBrush brush;
        brush.SetStyle(c.style);
        brush.SetImage(c.image);
        t.canvas.AssignBrushColor(brush, clLime, c.back);
        EXPECT_EQ(t.device.Log(), c.calls) << c.calls[0];
    }

    // A brush the device already has is not selected again.
    Traced t;
    TChartBrush brush;
    // The trace device starts with a solid white brush, which is just what is asked for here.
    t.canvas.AssignBrushColor(brush, clWhite, clNone);
    EXPECT_TRUE(t.device.Calls("SelectBrush").empty());
}

TEST(CanvasTrace, MonochromeDrawsWithAWhiteBrushABlackPenAndBlackText) {
    Traced t;
    TView3DOptions options;
    int repaints = 0;
    options.SetOnChange([&](void*) { ++repaints; });
    t.canvas.BeginDrawing(t.device, &options, clWhite, false, {0, 0, 10, 10});
    // BeginDrawing leaves the canvas on its buffer. Attaching the trace device again makes the
    // calls below reach its log directly.
    t.canvas.AttachDevice(&t.device);
    t.canvas.MarkForRedraw();
    t.canvas.SetMonochrome(true);
    t.canvas.SetMonochrome(true);
    // The handler hangs on the options given to BeginDrawing. Setting the value a second time
    // changes nothing and must not ask for another repaint.
    EXPECT_EQ(repaints, 1);
    t.device.ClearLog();
    TChartBrush brush;
    TChartPen pen;
    TPlotFont font;
    font.SetColor(clRed);
    // Red is requested for the brush, the pen and the text alike, so any red in the log would mean
    // that a path skips the monochrome setting.
    t.canvas.AssignBrushColor(brush, clRed, clNone);
    t.canvas.SelectPenColor(pen, clRed);
    t.canvas.AssignFont(font);
    t.canvas.TextOut(0, 0, "m");
    EXPECT_EQ(t.device.Calls("SelectBrush"), (Lines{}));  // white, as the device had it
    EXPECT_EQ(t.device.Brush().Color, clWhite);
    EXPECT_EQ(t.device.Calls("SelectPen"), (Lines{"SelectPen(solid,1,$000000)"}));
    EXPECT_EQ(t.device.Calls("SetTextColor"), (Lines{"SetTextColor($000000)"}));

    TPlotCanvas3D other;
    // The setting is copied to a canvas that has no device attached.
    other.AssignSettings(t.canvas);
    EXPECT_TRUE(other.Monochrome());
}

TEST(CanvasTrace, ResetDefaultsAndDarkBrushes) {
    Traced t;
    t.canvas.ResetDefaults();
    EXPECT_EQ(t.device.Log(), (Lines{"SelectPen(solid,1,$000000)", "SelectFont(,-13,400)", "SetBkColor($FFFFFF)",
                                     "SetBkMode(1)", "SetTextAlign(0)"}));

    // Each channel is changed by itself and stops at its limit: 0x10 - 0x18 becomes 0, 0x20 - 0x18
    // is 0x08 and 0x30 - 0x18 is 0x18. Lightening likewise stops 0xF0 + 0x18 at 0xFF, with no
    // carry into the next channel.
    EXPECT_EQ(TPlotCanvas3D::DarkenColor(0x102030, 0x18), 0x000818);
    EXPECT_EQ(TPlotCanvas3D::LightenColor(0x10F030, 0x18), 0x28FF48);
    // Even an amount of 0 turns a system colour into its actual RGB value.
    EXPECT_EQ(TPlotCanvas3D::DarkenColor(clBtnFace, 0), TColor(ColorToRGB(clBtnFace)));

    t.device.ClearLog();
    t.canvas.ApplyDarkBrush(0x808080, 64);
    t.canvas.SetDeviceBrush({gdi::BS_HATCHED, clRed, gdi::HS_CROSS, nullptr});
    // With a solid brush the darkened colour becomes a new brush, 0x80 - 0x40 = 0x40. With the
    // hatched brush now selected, the hatch stays and the darkened colour, here 0, goes to the
    // background.
    t.canvas.ApplyDarkBrush(0x808080, 128);
    EXPECT_EQ(t.device.Log(), (Lines{"SelectBrush(solid,$404040)", "SelectBrush(hatched,$0000FF,cross)",
                                     "SetBkColor($000000)"}));
}

TEST(CanvasTrace, RingSectorsArcOutAndBackInOnePath) {
    const double quarter = std::numbers::pi / 2;
    struct Case {
        double hole;
        Lines calls;
    };
    // The hole is a percentage of the outer radii 50 and 40, so 50 gives an inner box 25 and 20
    // from the centre. The outer arc runs anticlockwise from (150,100) to (100,60), y growing
    // downwards, and the inner one returns clockwise. With no hole the path goes through the
    // centre instead.
    const Case cases[] = {
        {0,
         {"BeginPath", "MoveTo(150,100)", "ArcTo(50,60,150,140,150,100,100,60,ccw)", "LineTo(100,100)",
          "LineTo(150,100)", "EndPath", "StrokeAndFillPath"}},
        {50,
         {"BeginPath", "MoveTo(150,100)", "ArcTo(50,60,150,140,150,100,100,60,ccw)", "LineTo(100,80)",
          "ArcTo(75,80,125,120,100,80,125,100,cw)", "LineTo(150,100)", "EndPath", "StrokeAndFillPath"}},
        // Beyond the device and not a number: clamped, never wrapped.
        {1e12,
         {"BeginPath", "MoveTo(150,100)", "ArcTo(50,60,150,140,150,100,100,60,ccw)", "LineTo(100,-67108863)",
          "ArcTo(-67108863,-67108863,67108863,67108863,100,-67108863,67108863,100,cw)", "LineTo(150,100)",
          "EndPath", "StrokeAndFillPath"}},
        {std::nan(""),
         {"BeginPath", "MoveTo(150,100)", "ArcTo(50,60,150,140,150,100,100,60,ccw)", "LineTo(100,100)",
          "LineTo(150,100)", "EndPath", "StrokeAndFillPath"}},
    };
    for (const Case& c : cases) {
        Traced t;
        t.canvas.DonutSlice(100, 100, 50, 40, 0, quarter, c.hole);
        EXPECT_EQ(t.device.Log(), c.calls) << c.hole;
    }
}

TEST(CanvasTrace, CoordinatesReachTheDeviceClamped) {
    Traced t;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limit is the same on both sides, so INT_MIN and INT_MAX become -67108863 and 67108863,
    // while -5 and 5 pass unchanged.
    t.canvas.Rectangle(INT_MIN, -5, INT_MAX, 5);
    t.canvas.DonutSlice(0, 0, INT_MAX, 10, nan, nan, 0);
    t.canvas.SolidCircle(0, 0, 0, 1e12);
    // A radius that is not a number counts as 0. The ellipse's right and bottom lie one past the
    // radius, hence (0,0,1,1).
    t.canvas.SolidCircle(0, 0, 0, nan);
    t.canvas.TextOut(INT_MAX, INT_MIN, "t");
    TRect frame{INT_MIN, 0, INT_MAX, 4};
    // One pen draws the left and top edges and the other the right and bottom, in one run of
    // lines. Right and bottom are exclusive, so the lines lie at 67108862 and 3. The rectangle is
    // passed by reference and comes back clamped and shrunk by one.
    t.canvas.BevelFrame(frame, clWhite, clBlack, 1);
    const Lines expected{
        "Rectangle(-67108863,-5,67108863,5)",
        "BeginPath",
        "MoveTo(0,0)",
        "ArcTo(-67108863,-10,67108863,10,0,0,0,0,ccw)",
        "LineTo(0,0)",
        "LineTo(0,0)",
        "EndPath",
        "StrokeAndFillPath",
        "Ellipse(-67108863,-67108863,67108863,67108863)",
        "Ellipse(0,0,1,1)",
        "SetTextColor($000000)",
        "TextOut(67108863,-67108863,\"t\")",
        "SelectPen(solid,1,$000000)",
        "SelectPen(solid,1,$FFFFFF)",
        "MoveTo(-67108863,3)",
        "LineTo(-67108863,0)",
        "LineTo(67108862,0)",
        "SelectPen(solid,1,$000000)",
        "LineTo(67108862,3)",
        "LineTo(-67108863,3)",
    };
    EXPECT_EQ(t.device.Log(), expected);
    EXPECT_EQ(frame, (TRect{-67108862, 1, 67108862, 3}));
}

// The rings stop where they meet in the middle (a width of 2^31 took
// minutes); the rectangle still shrinks by the whole width.
TEST(CanvasTrace, BevelFrameStopsWhereItsRingsMeet) {
    // Each ring takes 2 off both sides, so the 6 x 4 rectangle has room for 4 / 2 = 2 rings, and a
    // negative width draws none. The result may turn inside out: a width of 3 gives (3,3,3,1). At
    // INT_MAX the edges stop at the pixel limit instead of overflowing.
    const struct {
        int width, rings;
        TRect after;
    } cases[] = {
        {0, 0, {0, 0, 6, 4}},
        {1, 1, {1, 1, 5, 3}},
        {2, 2, {2, 2, 4, 2}},
        {3, 2, {3, 3, 3, 1}},
        {10000000, 2, {10000000, 10000000, -9999994, -9999996}},
        {INT_MAX, 2, {kMaxPixel, kMaxPixel, -kMaxPixel, -kMaxPixel}},
        {-5, 0, {0, 0, 6, 4}},
    };
    for (const auto& c : cases) {
        Traced t;
        TRect r{0, 0, 6, 4};
        t.canvas.BevelFrame(r, clWhite, clBlack, c.width);
        // A pen, then per ring two pens and four lines from one point.
        EXPECT_EQ(t.device.Log().size(), size_t(1 + 7 * c.rings)) << c.width;
        EXPECT_EQ(t.device.Calls("MoveTo").size(), size_t(c.rings)) << c.width;
        EXPECT_EQ(r, c.after) << c.width;
    }
}

TEST(CanvasTrace, ArrowsTurnTheirHeadIntoTheArrowsFrame) {
    struct Case {
        bool filled;
        TPoint from, to;
        int width, height;
        Lines calls;
    };
    // The width is the head's and the shaft is half as wide. From (10,10) to (50,10) with width 8
    // and height 10, the head starts at 50 - 10 = 40 and spans y 6 to 14, the shaft y 8 to 12. An
    // arrow of no length has no direction and draws nothing.
    const Case cases[] = {
        {true, {10, 10}, {10, 10}, 8, 4, {}},
        {true, {10, 10}, {50, 10}, 8, 10, {"Polygon((10,12),(10,8),(40,8),(40,6),(50,10),(40,14),(40,12))"}},
        // Shorter than its head: the head is as long as the arrow.
        {true, {10, 10}, {20, 10}, 8, 30, {"Polygon((10,12),(10,8),(10,8),(10,6),(20,10),(10,14),(10,12))"}},
        {true, {0, 0}, {0, 20}, 4, 5, {"Polygon((-1,0),(1,0),(1,15),(2,15),(0,20),(-2,15),(-1,15))"}},
        {false, {10, 10}, {50, 10}, 8, 10,
         {"MoveTo(10,10)", "LineTo(50,10)", "MoveTo(50,10)", "LineTo(40,6)", "MoveTo(50,10)", "LineTo(40,14)"}},
    };
    for (const Case& c : cases) {
        Traced t;
        t.canvas.Arrow(c.filled, c.from, c.to, c.width, c.height, 0);
        EXPECT_EQ(t.device.Log(), c.calls) << c.to.X << "," << c.height;
    }
}

TEST(CanvasTrace, OperationsAtADepthDrawFlatAndPicturesStretch) {
    Traced t;
    const TPoint tri[] = {{1, 2}, {3, 4}, {5, 6}};
    t.canvas.RectangleAtDepth({1, 2, 3, 4}, 9);
    // With no 3D view set the depth is ignored, so shapes that extend along it collapse: this
    // rectangle becomes a line at y = 5, and DepthLine below becomes a single point.
    t.canvas.RectangleXZ(1, 5, 3, 0, 9);
    t.canvas.RectangleYZ(1, 5, 7, 0, 9);
    t.canvas.PlaneBetweenDepths({1, 2}, {3, 4}, 0, 9);
    t.canvas.QuadAcrossDepths({TPoint{1, 2}, {3, 4}, {5, 6}, {7, 8}}, 0, 9);
    t.canvas.TriangleAtDepth({1, 2}, {3, 4}, {5, 6}, 9);
    t.canvas.PolylineAtDepth(tri, 9);
    t.canvas.HorizLineAtDepth(1, 8, 3, 9);
    t.canvas.DepthLine(4, 5, 0, 9);
    t.canvas.EllipseAtDepth(10, 20, 30, 40, 9);
    t.canvas.PixelAtDepth(7, 8, 9, clRed);
    // The triangle is filled with the first of its three colours, blue.
    t.canvas.Triangle3D({TPoint3D{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {clBlue, clRed, clRed});
    const Lines expected{
        "Polygon((1,2),(3,2),(3,4),(1,4))", "Polygon((1,5),(3,5),(3,5),(1,5))",
        "Polygon((1,5),(1,5),(1,7),(1,7))", "Polygon((1,2),(3,4),(3,4),(1,2))",
        "Polygon((1,2),(3,4),(5,6),(7,8))", "Polygon((1,2),(3,4),(5,6))",
        "Polyline((1,2),(3,4),(5,6))",      "MoveTo(1,3)",
        "LineTo(8,3)",                      "MoveTo(4,5)",
        "LineTo(4,5)",                      "Ellipse(10,20,31,41)",
        "SetPixel(7,8,$0000FF)",            "SelectBrush(solid,$FF0000)",
        "Polygon((1,2),(4,5),(7,8))",
    };
    EXPECT_EQ(t.device.Log(), expected);

    // Pictures draw unless missing or empty.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    TPicture picture, empty;
    picture.SetImage(image);
    t.device.ClearLog();
    // Drawn at its own size: the 4 x 2 image at (5,6) ends at (9,8). The empty picture and the
    // null pointer after it leave no call in the log.
    t.canvas.DrawGraphic(5, 6, &picture);
    t.canvas.DrawGraphic(5, 6, &empty);
    t.canvas.DrawGraphic(5, 6, nullptr);
    t.canvas.StretchDrawGraphic({0, 0, 40, 20}, &picture);
    EXPECT_EQ(t.device.Log(), (Lines{"StretchImage(5,6,9,8,4x2)", "StretchImage(0,0,40,20,4x2)"}));
}

} // namespace
} // namespace sx
