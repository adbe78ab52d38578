// The extended panel (rubber band, back image, zoom settings, undo of a
// zoom, print margins kept) and the framed shapes, their calls traced.
#include "chart/canvas/tracedevice.h"
#include "chart/panel/paneltest.h"
#include "chart/panel/plotshape.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace sx {
namespace {

using Lines = std::vector<std::string>;
using test::TestPanel;

// With and without a solid zoom brush, drawing the band once inverts pixels in the panel's buffer
// and drawing it again inverts them back, so the two calls must cancel exactly. The second half
// checks that the inverting mode does not leak into what is drawn next.
TEST(ExtendedPanel, RubberBandTwiceLeavesThePicture) {
    for (bool withBrush : {false, true}) {
        TestPanel panel;
        if (withBrush) panel.Zoom().Brush().SetStyle(bsSolid);
        const QImage before = panel.grab().toImage();
        // Activate sets the starting corner and the next line moves the opposite one directly, as
        // a dragged mouse would, giving a band from (40,30) to (200,150).
        panel.Zoom().Activate(40, 30);
        panel.Zoom().X1 = 200, panel.Zoom().Y1 = 150;
        panel.DrawZoomRectangle();
        const QImage banded = panel.grab().toImage();
        EXPECT_NE(banded, before) << withBrush;
        // Row 100 crosses the band between its top at 30 and bottom at 150: x 40 is on the left
        // edge, 39 is just outside, and 100 is inside, where a pixel changes if the band has a
        // brush.
        EXPECT_NE(banded.pixel(40, 100), before.pixel(40, 100)) << withBrush;
        EXPECT_EQ(banded.pixel(39, 100), before.pixel(39, 100)) << withBrush;
        EXPECT_EQ(banded.pixel(100, 100) != before.pixel(100, 100), withBrush) << "a brush inverts the inside";
        panel.DrawZoomRectangle();
        EXPECT_EQ(panel.grab().toImage(), before) << withBrush;
        EXPECT_EQ(panel.Draws, 1) << "the band goes into the buffer, no new drawing";
        // The next drawing into the same buffer is not inverted by the band's mode.
        auto dress = [](TPlotShape& s) {
            s.Gradient().SetVisible(true);
            s.SetTransparency(30);
        };
        TPlotShape shape(&panel);
        dress(shape);
        // During runs as part of the panel's own drawing. The Invalidate that follows is needed:
        // without it the grab would copy the old buffer and the shape would not be drawn.
        panel.During = [&] { shape.DrawRectRotated({100, 60, 200, 120}, 30); };
        panel.Invalidate();
        const QImage next = panel.grab().toImage();
        // The reference picture comes from a panel that has had no band, with the same brush and
        // shape, so the band's history is what differs between the two.
        TestPanel fresh;
        if (withBrush) fresh.Zoom().Brush().SetStyle(bsSolid);
        TPlotShape same(&fresh);
        dress(same);
        fresh.During = [&] { same.DrawRectRotated({100, 60, 200, 120}, 30); };
        EXPECT_EQ(next, fresh.grab().toImage()) << withBrush;
    }
}

TEST(ExtendedPanel, BackImageTransparencyTilesAndZoomSettings) {
    TestPanel panel;
    EXPECT_FALSE(panel.BackImageTransp());
    // Without an image there is nowhere to keep the flag, so the write is dropped and a read still
    // gives false. Neither accessor may create the image on demand.
    panel.SetBackImageTransp(true);
    EXPECT_FALSE(panel.BackImageTransp());
    EXPECT_EQ(panel.BackImageIfAny(), nullptr) << "reading and writing made no image";

    struct Case {
        TPlotBackImageMode mode;
        int w, h;
        Lines images;
    };
    // The panel is 400 x 250. A 150 x 100 tile needs columns at 0, 150 and 300 and rows at 0, 100
    // and 200, drawn row by row, with the last ones running past the edges to 450 and 300.
    // Centring 100 x 50 gives (400-100)/2 = 150 and (250-50)/2 = 100.
    const Case cases[] = {
        {pbmTile, 500, 300, {"StretchImage(0,0,500,300,500x300)"}},
        {pbmTile, 150, 100,
         {"StretchImage(0,0,150,100,150x100)", "StretchImage(150,0,300,100,150x100)",
          "StretchImage(300,0,450,100,150x100)", "StretchImage(0,100,150,200,150x100)",
          "StretchImage(150,100,300,200,150x100)", "StretchImage(300,100,450,200,150x100)",
          "StretchImage(0,200,150,300,150x100)", "StretchImage(150,200,300,300,150x100)",
          "StretchImage(300,200,450,300,150x100)"}},
        {pbmStretch, 10, 10, {"StretchImage(0,0,400,250,10x10)"}},
        {pbmCenter, 100, 50, {"StretchImage(150,100,250,150,100x50)"}},
    };
    for (const Case& c : cases) {
        TTraceDevice trace;
        TestPanel p;
        QImage image(c.w, c.h, QImage::Format_RGB32);
        image.fill(Qt::green);
        p.BackImage().SetImage(image);
        p.SetBackImageMode(c.mode);
        // The image calls are compared as the trace device records them, so the drawing goes to it
        // without the panel's buffer in between.
        p.SetBufferedDisplay(false);
        p.DrawToCanvas(trace, p.PanelRect());
        EXPECT_EQ(trace.Calls("StretchImage"), c.images) << int(c.mode) << " " << c.w;
    }
    TestPanel transparent;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    transparent.BackImage().SetImage(image);
    // With an image present the same setter takes effect, unlike at the start of the test.
    transparent.SetBackImageTransp(true);
    EXPECT_TRUE(transparent.BackImageTransp());

    // Undoing a zoom that never happened still tells and repaints.
    int undone = 0;
    panel.OnUndoZoom = [&](void* sender) { undone += sender == &panel; };
    // This grab fills the buffer and makes Draws 1. Both undo calls fire the event, the second
    // with Zoomed already false, but a single grab follows them, so Draws ends at 2 and not 3.
    panel.grab();
    panel.Zoomed = true;
    panel.UndoZoom();
    panel.UndoZoom();
    EXPECT_EQ(undone, 2);
    EXPECT_FALSE(panel.Zoomed);
    panel.grab();
    EXPECT_EQ(panel.Draws, 2);

    TPlotZoom a, b;
    a.SetAllow(false), a.SetAnimated(true), a.SetAnimatedSteps(3), a.SetDirection(tzdVertical);
    a.SetMinimumPixels(40), a.SetMouseButton(mbRight), a.Pen().SetColor(clRed), a.Brush().SetStyle(bsSolid);
    // Assign carries the pen and brush contents over with the plain settings, but the target keeps
    // its own MinimumPixels: a has 40 and b stays at 16.
    b.Assign(a);
    EXPECT_FALSE(b.Allow());
    EXPECT_TRUE(b.Animated());
    EXPECT_EQ(b.AnimatedSteps(), 3);
    EXPECT_EQ(b.Direction(), tzdVertical);
    EXPECT_EQ(b.MouseButton(), mbRight);
    EXPECT_EQ(b.Pen().Color(), clRed);
    EXPECT_EQ(b.Brush().Style(), bsSolid);
    EXPECT_EQ(b.MinimumPixels(), 16) << "not copied";

    // Reads the Stored flag of PrintMargins from the panel's list of defined properties. A missing
    // entry also gives false, so it is the later true result that proves the entry exists.
    auto stored = [](TestPanel& p) {
        std::vector<TDefinedProperty> props;
        p.DefineProperties(props);
        for (const TDefinedProperty& d : props)
            if (d.Name == "PrintMargins") return d.Stored;
        return false;
    };
    EXPECT_FALSE(stored(panel));
    // Changing one side is enough to make the margins worth storing.
    panel.PrintMargins.Top = 20;
    EXPECT_TRUE(stored(panel));
}

// Member order matters: destruction runs backwards, so the shape goes before its parent panel, and
// the panel before the trace device attached to its canvas.
struct Shaped {
    Shaped() { panel.Canvas().AttachDevice(&trace); }
    TTraceDevice trace;
    TestPanel panel;
    TPlotShape shape{&panel};
};

TEST(PlotShape, FramesShadowsBevelsAndRotation) {
    struct Case {
        const char* what;
        std::function<void(TPlotShape&)> set;
        int angle;
        Lines drawing; // the outline calls: rectangles, round rectangles, polygons
    };
    // The shadow is offset by its size of 3 plus the width of a visible pen: 4 with the default
    // pen, so 10,20 becomes 14,24; 6 with a 3-pixel pen; 3 when the pen is hidden. The quarter
    // turn goes round the centre (30,30), so the 40 x 20 frame becomes 20 wide and 40 high, and
    // its top left corner (10,20) lands at (20,50).
    const Case cases[] = {
        {"plain: shadow 3 right and below, then the frame", [](TPlotShape&) {}, 0,
         {"Rectangle(14,24,54,44)", "Rectangle(10,20,50,40)"}},
        {"a visible 3-pixel pen moves the shadow to 6", [](TPlotShape& s) { s.Pen().SetWidth(3); }, 0,
         {"Rectangle(16,26,56,46)", "Rectangle(10,20,50,40)"}},
        {"a hidden pen does not", [](TPlotShape& s) { s.Pen().SetWidth(3), s.Pen().SetVisible(false); }, 0,
         {"Rectangle(13,23,53,43)", "Rectangle(10,20,50,40)"}},
        {"a clear brush casts no shadow", [](TPlotShape& s) { s.Brush().SetStyle(bsClear); }, 0,
         {"Rectangle(10,20,50,40)"}},
        {"Transparent draws nothing", [](TPlotShape& s) { s.SetTransparent(true); }, 0, {}},
        {"round corners", [](TPlotShape& s) { s.SetShapeStyle(fosRoundRectangle), s.Shadow().SetSize(0); }, 0,
         {"RoundRect(10,20,50,40,16,16)"}},
        {"turned a quarter", [](TPlotShape& s) { s.Shadow().SetSize(0), s.SetBevel(bvRaised); }, 90,
         {"Polygon((20,50),(20,10),(40,10),(40,50))"}},
    };
    for (const Case& c : cases) {
        Shaped s;
        c.set(s.shape);
        s.shape.DrawRectRotated({10, 20, 50, 40}, c.angle, 0);
        // Filtering keeps the order of the log, so a shadow must come before the frame that covers
        // it. Other calls are ignored here.
        Lines outline;
        for (const std::string& line : s.trace.Log())
            if (line.starts_with("Rectangle") || line.starts_with("RoundRect") || line.starts_with("Polygon"))
                outline.push_back(line);
        EXPECT_EQ(outline, c.drawing) << c.what;
        // The turned case asks for a raised bevel, so an empty LineTo list shows that the bevel
        // was skipped and not merely unset.
        if (c.angle != 0) {
            EXPECT_TRUE(s.trace.Calls("LineTo").empty()) << "a turned shape has no bevel";
        }
    }
    // A bevel is drawn inside the upright frame.
    Shaped bevelled;
    bevelled.shape.SetBevel(bvLowered);
    bevelled.shape.Shadow().SetSize(0);
    bevelled.shape.DrawRectRotated({10, 20, 50, 40});
    // Either kind of call counts as a bevel, so this fails when both lists are empty. The shadow
    // was set to 0 to keep it out of the trace.
    EXPECT_FALSE(bevelled.trace.Calls("PatBlt").empty() && bevelled.trace.Calls("LineTo").empty());

    // Without a parent a colour is only stored; with one the panel repaints.
    TPlotShape orphan;
    orphan.SetColor(clRed);
    EXPECT_EQ(orphan.Color(), clRed);
    // Drawing without a parent has no canvas to go to and must simply return.
    orphan.Draw();
    TestPanel panel;
    TPlotShape child(&panel);
    panel.grab();
    child.SetColor(clRed);
    panel.grab();
    EXPECT_EQ(panel.Draws, 2);
    child.SetColor(clRed);
    panel.grab();
    EXPECT_EQ(panel.Draws, 2) << "the same colour again changes nothing";
    // Until an owner takes the changes, settings objects repaint the panel
    // too; then the owner hears them, a colour included.
    child.Pen().SetWidth(4);
    panel.grab();
    EXPECT_EQ(panel.Draws, 3);
    int heard = 0;
    // Once a handler is set, changes go to it instead of invalidating the panel. The sender is the
    // shape even when its pen or gradient changed, and the three changes below are heard once
    // apiece while Draws stays at 3.
    child.SetOnChange([&](void* sender) { heard += sender == &child; });
    child.Pen().SetWidth(5);
    child.SetColor(clBlue);
    child.Gradient().SetVisible(true);
    EXPECT_EQ(heard, 3);
    panel.grab();
    EXPECT_EQ(panel.Draws, 3) << "the owner decides";
}

} // namespace
} // namespace sx
