// The recording device: what it answers while recording, what a playback
// sends to a trace device (mapping, clipping, state), and the pixels of
// recordings played back onto images beside the same drawing made directly.
#include "chart/base/picture.h"
#include "chart/canvas/canvascard.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/qpdevice.h"
#include "chart/canvas/recordcanvas.h"
#include "chart/canvas/tracedevice.h"
#include "chart/chartenv.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>

namespace sx::record_test {
namespace {

using Lines = std::vector<std::string>;
using Script = std::function<void(TPlotDevice&)>;

// Makes the folder on each call, so a test can save its image whichever test runs first; mkpath
// also succeeds when the folder is already there. The saved images are for looking at: the tests
// here ignore what save returns.
std::string OutputPath(const std::string& name) {
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    return SELTRIX_BINARY_DIR "/test-output/" + name;
}

// Pixels that differ, outside the boxes given.
int Differences(const QImage& a, const QImage& b, std::initializer_list<TRect> outside = {}) {
    // Images of different size count as one more than all the pixels of a, a number that no pair
    // of equal size can reach. Returning here also keeps the loop from reading b past its edge.
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool masked = false;
            // Right and Bottom are exclusive: a box {100, 0, 320, 200} leaves out the columns 100
            // to 319. Boxes may overlap, as a pixel in several is still left out once.
            for (const TRect& r : outside) masked = masked || (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
            n += !masked && a.pixel(x, y) != b.pixel(x, y);
        }
    return n;
}

// The card drawn through a canvas onto destination, buffered or not.
CardMeasures Card(TPlotDevice& destination, TPlotDevice& window, bool buffered) {
    TPlotCanvas3D canvas;
    canvas.SetBufferedDisplay(buffered);
    canvas.AttachDevice(&window);
    canvas.BeginDrawing(destination, nullptr, clWhite, false, {0, 0, 400, 240});
    CardMeasures m;
    DrawCard(canvas, m);
    canvas.EndDrawing(destination, window, {0, 0, 400, 240});
    return m;
}

// Draws the card directly once, then once per case into a recorder, and compares both the measures
// returned and the pixels each way of playing back leaves on a fresh device.
TEST(RecordCanvas, TheCardRecordedAndPlayedBackEqualsTheDirectDrawing) {
    test::EnsureChartLibrary();
    TQtDevice direct(400, 240);
    const CardMeasures drawn = Card(direct, direct, true);
    // A deep copy, so the reference no longer depends on the device that drew it.
    const QImage expected = direct.Image()->copy();
    const CardTextBoxes texts = CardTexts(drawn, 2);

    struct Case {
        const char* name;
        // Whether the card reaches the recorder through the canvas's own buffer or call by call;
        // the pixels must come out the same.
        bool buffered;
        // Plays the recorder's drawing onto a fresh image device.
        std::function<void(TRecordCanvas&, TQtDevice&)> play;
    } cases[] = {
        {"through the buffer, played back", true, [](TRecordCanvas& r, TQtDevice& d) { r.Recording().PlayBack(d); }},
        {"unbuffered, copied from the recorder", false, [](TRecordCanvas& r, TQtDevice& d) { d.CopyFrom(0, 0, r); }},
        {"as the metafile of a picture, stretched 1:1", false,
         [](TRecordCanvas& r, TQtDevice& d) {
             TPicture picture;
             // The true marks the metafile as enhanced, which Enhanced() reports.
             picture.SetMetafile(TMetafile(r.Finish(), true));
             TPlotCanvas3D canvas;
             canvas.AttachDevice(&d);
             // The target rectangle has the recorder's own size, 400 by 240, so the picture is
             // stretched by exactly 1 and pixels can be compared one to one.
             canvas.StretchDrawGraphic({0, 0, 400, 240}, &picture);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordCanvas recorder(400, 240);
        // The recorder is both destination and window here, as the Qt device is for the direct
        // drawing, so the two runs differ only in the device and in buffering.
        const CardMeasures recorded = Card(recorder, recorder, c.buffered);
        // Text is measured as the Qt device measures it.
        EXPECT_EQ(recorded.textWidth, drawn.textWidth);
        EXPECT_EQ(recorded.textHeight, drawn.textHeight);
        EXPECT_EQ(recorded.bevel, drawn.bevel);
        TQtDevice played(400, 240);
        c.play(recorder, played);
        // Compared first without the boxes of the centred and rotated text: if this passes and the
        // full comparison below fails, the difference lies in the glyphs and not in the shapes.
        EXPECT_EQ(Differences(*played.Image(), expected, {texts.centred, texts.rotated}), 0);
        // The same calls give the same glyphs too.
        EXPECT_EQ(Differences(*played.Image(), expected), 0);
        std::string name = std::string("card_recorded_") + c.name + ".png";
        // Makes the case name fit for a file: "unbuffered, copied from the recorder" ends up as
        // card_recorded_unbuffered__copied_from_the_recorder.png.
        for (char& ch : name)
            if (ch == ' ' || ch == ',' || ch == ':') ch = '_';
        played.Image()->save(QString::fromStdString(OutputPath(name)));
    }
}

// Six by four pixels, each of its own colour.
const TDeviceImage& Tiles() {
    // Built once, on the first call, and shared by reference, so callers must not expect an image
    // of their own.
    static const TDeviceImage image = [] {
        TDeviceImage t{6, 4, {}, false};
        // Pixel 0 is black. From i = 16 the product needs more than 24 bits (16 gives 0x1020300),
        // yet the low 24 bits still differ for all 24 pixels, so a swapped or shifted tile shows.
        for (uint32_t i = 0; i < 24; ++i) t.Pixels.push_back(0x102030u * i);
        return t;
    }();
    return image;
}

// A picture without text, for the scaled playback; clipping is in device
// units, so it is given for k device pixels a unit.
void Shapes(TPlotDevice& d, int k) {
    d.StretchImageToQuad({TPoint{4, 44}, {60, 40}, {52, 98}, {10, 80}}, Tiles(), {0, 0, 6, 4});
    d.SelectPen({gdi::PS_SOLID, 3, clBlue, true, gdi::PS_ENDCAP_FLAT, gdi::PS_JOIN_MITER});
    d.SelectBrush({gdi::BS_SOLID, clRed});
    d.Rectangle({10, 10, 60, 40});
    d.SelectPen({gdi::PS_SOLID, 1, clBlack});
    d.SelectBrush({gdi::BS_HATCHED, clBlue, gdi::HS_CROSS});
    // With an opaque background the gaps between the hatch lines are filled with the background
    // colour, so the playback has to carry the mode and the yellow as well as the brush.
    d.SetBkMode(gdi::OPAQUE);
    d.SetBkColor(clYellow);
    d.Ellipse({70, 10, 130, 50});
    const TPoint zigzag[] = {{10, 70}, {40, 55}, {70, 90}, {100, 60}, {140, 95}};
    d.SelectPen({gdi::PS_DASH, 4, clLime, true, gdi::PS_ENDCAP_ROUND, gdi::PS_JOIN_ROUND});
    d.Polyline(zigzag);
    // Clipping ignores the mapping, hence the factor: with k = 2 the ellipse is {200, 100, 320,
    // 200}, which is where a playback at twice the size puts the recorded {100, 50, 160, 100}. It
    // comes last but for the fill, so that it does not cut the shapes above.
    d.IntersectClip({TClipShape::Ellipse, {100 * k, 50 * k, 160 * k, 100 * k}});
    d.SelectBrush({gdi::BS_SOLID, clFuchsia});
    // Reaches beyond the ellipse to the left and above; any fuchsia outside it would show that the
    // clip was lost.
    d.PatBlt({90, 40, 160, 100});
}

// Played back twice as large, the recording draws what the drawing itself
// draws through a mapping of twice the size; inside a clip of the target
// it stays there, and the target keeps its state.
TEST(RecordCanvas, PlaybackScaledEqualsTheDrawingMappedAndStaysInTheTargetsClip) {
    test::EnsureChartLibrary();
    TRecordCanvas recorder(160, 100);
    Shapes(recorder, 1);
    const auto recording = recorder.Finish();

    TQtDevice direct(320, 200);
    // A window of 1 onto a viewport of 2 makes two device pixels of each unit, so (10, 10) lands
    // at (20, 20), just as the playback maps the 160 by 100 frame onto 320 by 200.
    direct.SetMapMode(gdi::MM_ANISOTROPIC);
    direct.SetWindowExt(1, 1);
    direct.SetViewportExt(2, 2);
    Shapes(direct, 2);
    TQtDevice played(320, 200);
    recording->PlayBack(played, {0, 0, 320, 200});
    EXPECT_EQ(Differences(*played.Image(), *direct.Image()), 0);
    played.Image()->save(QString::fromStdString(OutputPath("record_scaled.png")));
    direct.Image()->save(QString::fromStdString(OutputPath("record_scaled_direct.png")));

    TQtDevice clipped(320, 200);
    clipped.IntersectClip({TClipShape::Rect, {0, 0, 100, 200}});
    // Taken after the clip is set, so the comparison at the end also proves that the target's own
    // clip comes back.
    const TDeviceState before = clipped.SaveState();
    recording->PlayBack(clipped, {0, 0, 320, 200});
    // The direct drawing has no such clip, so only the 100 columns inside it can be compared; the
    // loop below checks that the rest kept the white of a fresh device.
    EXPECT_EQ(Differences(*clipped.Image(), *direct.Image(), {{100, 0, 320, 200}}), 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 320; ++x) ASSERT_EQ(clipped.Image()->pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    const TDeviceState after = clipped.SaveState();
    EXPECT_TRUE(after.Pen == before.Pen && after.Brush == before.Brush && after.Clip == before.Clip &&
                after.MapMode == before.MapMode && after.BkMode == before.BkMode);
}

// A picture at a depth under strong perspective, a tile at a time, records
// and plays back as it draws directly.
TEST(RecordCanvas, APictureAtADepthPlaysBackAsDrawn) {
    test::EnsureChartLibrary();
    QImage image(40, 30, QImage::Format_RGB32);
    // The factors keep the channels in range (39 * 6 = 234, 29 * 8 = 232) and give each pixel a
    // colour of its own.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgb(x * 6, y * 8, 100));
    TPicture picture;
    picture.SetImage(image);
    TView3DOptions options;
    options.SetOrthogonal(false);
    options.SetRotation(300);
    options.SetElevation(315);
    options.SetPerspective(100);
    int tiles = 0;
    auto draw = [&](TPlotDevice& device) {
        TPlotCanvas3D canvas;
        // No EndDrawing follows in this lambda, so nothing would copy a buffer to the device; the
        // calls have to reach it directly.
        canvas.SetBufferedDisplay(false);
        canvas.AttachDevice(&device);
        canvas.BeginDrawing(device, &options, clWhite, true, {0, 0, 320, 220});
        canvas.InitProjection(60, {0, 0, 320, 220});
        canvas.StretchDrawAtDepth({40, 30, 280, 190}, &picture, 30);
        // Each run overwrites the count, so the checks below see that of the recorder's run.
        tiles = canvas.PictureTiles({40, 30, 280, 190}, 30);
    };
    TQtDevice direct(320, 220);
    draw(direct);
    TRecordCanvas recorder(320, 220);
    draw(recorder);
    // Guards the test itself: with a single tile the count below would not show that the recording
    // keeps a tiled drawing.
    EXPECT_GT(tiles, 1);
    TTraceDevice trace;
    recorder.Recording().PlayBack(trace);
    // PictureTiles counts along one side, so a drawing sends its square: 3 would mean 9
    // quadrilaterals.
    EXPECT_EQ(trace.Calls("StretchImageToQuad").size(), size_t(tiles * tiles));
    TQtDevice played(320, 220);
    recorder.Recording().PlayBack(played);
    EXPECT_EQ(Differences(*played.Image(), *direct.Image()), 0);
    played.Image()->save(QString::fromStdString(OutputPath("record_picture_at_depth.png")));
}

// What a playback sends: the state the recording starts from, the mapping
// composed of the recorded one, the frame onto the destination and the
// target's own, recorded clipping within the target's, and the target's
// state put back.
TEST(RecordCanvas, PlaybackComposesMappingAndClippingOnTheTarget) {
    test::EnsureChartLibrary();
    const TRect frame{0, 0, 100, 50};
    struct Case {
        const char* name;
        Script record;
        // Its size against the frame's 100 by 50 gives the scale: {10, 20, 210, 120} is 200 by
        // 100, so 2 both ways, with the origin moved to (10, 20).
        TRect dest;
        Script target; // the target's own state before the playback
        Lines expected;
    } cases[] = {
        {"1:1 makes the recorded calls and restores the state",
         [](TPlotDevice& d) { d.SelectPen({gdi::PS_DOT, 1, clRed}), d.Rectangle({1, 2, 30, 40}); }, frame, {},
         {"SelectPen(dot,1,$0000FF)", "Rectangle(1,2,30,40)", "SelectPen(solid,1,$000000)"}},
        {"twice as large, moved", [](TPlotDevice& d) { d.LineTo(10, 10); }, {10, 20, 210, 120}, {},
         {"SetMapMode(8)", "SetViewportOrg(10,20)", "SetViewportExt(2,2)", "LineTo(10,10)", "SetMapMode(1)",
          "MoveTo(0,0)"}},
        {"a recorded mapping within the scale",
         [](TPlotDevice& d) {
             d.SetMapMode(gdi::MM_ANISOTROPIC);
             // The target scale is 3 by 2. This window makes it 3 * 1/3 = 1 by 2 * 1/4 = 1/2,
             // logged as window (1,2) and viewport (1,1). The viewport (1, 2) then makes it 1 by
             // 1, which playback expresses by going back to mode 1. The recorded SetMapMode
             // changes nothing in the result and so sends no call.
             d.SetWindowExt(3, 4);
             d.SetViewportExt(1, 2);
             // An origin in the window is in logical units, so the scale leaves it as recorded.
             d.SetWindowOrg(5, 6);
             d.Ellipse({0, 0, 9, 8});
         },
         {0, 0, 300, 100}, {},
         {"SetMapMode(8)", "SetViewportExt(3,2)", "SetWindowExt(1,2)", "SetViewportExt(1,1)", "SetMapMode(1)",
          "SetWindowOrg(5,6)", "Ellipse(0,0,9,8)", "SetWindowOrg(0,0)"}},
        {"on a target with a mapping of its own", [](TPlotDevice& d) { d.PatBlt({0, 0, 10, 10}); }, {0, 0, 50, 25},
         [](TPlotDevice& d) {
             d.SetMapMode(gdi::MM_ANISOTROPIC);
             // The target's scale is 4 and the destination is half the frame, so playback runs at
             // 4 * 1/2 = 2. The origin (7, 0) stays, since the destination starts at 0, and only
             // the viewport extent has to be set and put back.
             d.SetWindowExt(1, 1);
             d.SetViewportExt(4, 4);
             d.SetViewportOrg(7, 0);
         },
         {"SetViewportExt(2,2)", "PatBlt(0,0,10,10)", "SetViewportExt(4,4)"}},
        {"clipping inside the target's",
         [](TPlotDevice& d) {
             // Recorded clips are scaled by 2 like everything else: this one arrives as
             // (20,20,100,80).
             d.IntersectClip({TClipShape::Rect, {10, 10, 50, 40}});
             // Replaces the recorded clip but not the target's: the ellipse, scaled to
             // (0,0,40,20), is sent together with the target's rectangle (0,0,60,60).
             d.SelectClipRegion(TDeviceRegion{{{TClipShape::Ellipse, {0, 0, 20, 10}}}});
             // Removing the recorded clip brings back the target's rectangle alone. That is
             // already the state to restore, so no further clip call follows at the end.
             d.SelectClipRegion(std::nullopt);
         },
         {0, 0, 200, 100}, [](TPlotDevice& d) { d.IntersectClip({TClipShape::Rect, {0, 0, 60, 60}}); },
         {"SetMapMode(8)", "SetViewportExt(2,2)", "IntersectClip(rect(20,20,100,80))",
          "SelectClipRegion(rect(0,0,60,60) ellipse(0,0,40,20))", "SelectClipRegion(rect(0,0,60,60))",
          "SetMapMode(1)"}},
        {"an empty destination draws nothing", [](TPlotDevice& d) { d.LineTo(5, 5); }, {10, 10, 10, 60}, {}, {}},
        {"a part of an image in a quadrilateral",
         [](TPlotDevice& d) { d.StretchImageToQuad({TPoint{1, 2}, {9, 2}, {8, 6}, {2, 6}}, Tiles(), {1, 0, 4, 3}); },
         {0, 0, 200, 100}, {},
         {"SetMapMode(8)", "SetViewportExt(2,2)", "StretchImageToQuad((1,2),(9,2),(8,6),(2,6),1,0,4,3,6x4)",
          "SetMapMode(1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordCanvas recorder(frame);
        c.record(recorder);
        TTraceDevice trace;
        // Cases without a state of their own leave this function empty, and calling an empty
        // std::function throws.
        if (c.target) c.target(trace);
        // Drops the calls that set up the target, so the expected lines hold only what the
        // playback sends.
        trace.ClearLog();
        recorder.Recording().PlayBack(trace, c.dest);
        EXPECT_EQ(trace.Log(), c.expected);
    }

    // A recording goes on from the state its recorder had.
    TRecordCanvas recorder(frame);
    recorder.SelectBrush({gdi::BS_HATCHED, clBlue, gdi::HS_VERTICAL});
    recorder.SetTextColor(clRed);
    // Ends the first recording, whose result is dropped. The next one holds only the TextOut, but
    // starts from the brush and colour chosen before, so its playback must send these first and
    // undo them afterwards.
    recorder.Finish();
    recorder.TextOut(3, 4, "a");
    TTraceDevice trace;
    recorder.Recording().PlayBack(trace);
    EXPECT_EQ(trace.Log(), (Lines{"SelectBrush(hatched,$FF0000,vertical)", "SetTextColor($0000FF)", "TextOut(3,4,\"a\")",
                                  "SelectBrush(solid,$FFFFFF)", "SetTextColor($000000)"}));
}

// The recorder answers as the Qt device: text sizes, where ArcTo ends, the
// clipping a path leaves; its pixels are none, and a buffer it makes
// starts white.
TEST(RecordCanvas, AnswersAsTheQtDeviceAndReadsNoPixels) {
    test::EnsureChartLibrary();
    struct Case {
        const char* name;
        Script script;
    } cases[] = {
        {"em height", [](TPlotDevice& d) { d.SelectFont({"DejaVu Sans", -16, 400}); }},
        {"cell height, bold italic, extra",
         [](TPlotDevice& d) {
             d.SelectFont({"DejaVu Serif", 20, 700, true});
             d.SetTextCharExtra(3);
         }},
        {"arc to, clockwise",
         [](TPlotDevice& d) {
             d.MoveTo(5, 5);
             // ArcTo draws on from the current position and moves it to the end of the arc, so the
             // comparison of CurrentPosition below depends on the recorder working out that point
             // itself.
             d.ArcTo({10, 10, 71, 50}, {71, 30}, {40, 10}, TArcDirection::Clockwise);
         }},
        {"clipping path of a ring and a text",
         [](TPlotDevice& d) {
             d.SelectFont({"DejaVu Sans", -14, 400});
             // The calls up to EndPath build the path instead of painting, and SelectClipPath
             // needs the finished path; the resulting region is compared below.
             d.BeginPath();
             d.MoveTo(60, 30);
             d.ArcTo({20, 0, 100, 60}, {100, 30}, {60, 0}, TArcDirection::CounterClockwise);
             d.LineTo(60, 15);
             d.TextOut(10, 40, "Ab");
             d.EndPath();
             d.SelectClipPath();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordCanvas recorder(120, 80);
        TQtDevice qt(120, 80);
        c.script(recorder);
        c.script(qt);
        // The samples cover a descender, a letter outside ASCII and the empty text, whose extent
        // must agree as well.
        for (const char* text : {"W", "Wg Ärger", ""})
            EXPECT_EQ(recorder.TextExtent(text), qt.TextExtent(text)) << text;
        EXPECT_EQ(recorder.CurrentPosition(), qt.CurrentPosition());
        EXPECT_EQ(recorder.GetClipRegion(), qt.GetClipRegion());
        EXPECT_EQ(recorder.GetPixel(0, 0), clNone);
    }

    TRecordCanvas recorder(10, 10);
    auto buffer = recorder.CreateCompatible(30, 20);
    TTraceDevice trace;
    // The cast to a reference throws if the buffer is not a recorder, so it checks the type too.
    // The log shows no SelectBrush because the white fill uses the brush a device starts with.
    dynamic_cast<TRecordCanvas&>(*buffer).Recording().PlayBack(trace);
    EXPECT_EQ(trace.Log(), (Lines{"PatBlt(0,0,30,20)"}));
}

// A picture holds an image or a metafile, never both; each change notifies.
TEST(RecordCanvas, APictureHoldsAMetafileInPlaceOfAnImage) {
    test::EnsureChartLibrary();
    int changes = 0;
    // The callback counts the notifications of this picture only; the copy made further down has
    // none.
    TPicture picture([&](void*) { ++changes; });
    TRecordCanvas recorder(70, 30);
    recorder.LineTo(5, 5);
    const TMetafile metafile(recorder.Finish(), false);
    picture.SetMetafile(metafile);
    EXPECT_TRUE(picture.HasGraphic());
    ASSERT_TRUE(picture.Metafile());
    EXPECT_FALSE(picture.Metafile()->Enhanced());
    EXPECT_EQ(picture.Width(), 70);
    EXPECT_EQ(picture.Height(), 30);
    // Setting the metafile already held is no change, so the count stays at 1.
    picture.SetMetafile(metafile);
    EXPECT_EQ(changes, 1);

    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The image takes the metafile's place, and the size now comes from the image: 4 wide instead
    // of 70.
    picture.SetImage(image);
    EXPECT_FALSE(picture.Metafile());
    EXPECT_EQ(picture.Width(), 4);
    TPicture copy;
    copy.SetMetafile(metafile);
    picture.Assign(copy);
    EXPECT_TRUE(picture.Metafile() && picture.Image().isNull());
    picture.Clear();
    EXPECT_FALSE(picture.HasGraphic());
    EXPECT_EQ(changes, 3);

    // An empty frame records one pixel.
    EXPECT_EQ(TRecordCanvas(TRect{5, 5, 5, 3}).Recording().Bounds(), (TRect{5, 5, 6, 6}));
}

} // namespace
} // namespace sx::record_test
