// Transparency and shadows: the mixing rule on pixel blocks, transparent
// drawings on an image and on devices that cannot be read back, shadow
// strips, and text whose shadow or glyphs are special.
#include "chart/canvas/blend.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/qpdevice.h"
#include "chart/canvas/tracedevice.h"
#include "chart/chartenv.h"
#include "platform/cpu.h"

#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

namespace sx {
namespace {

using Lines = std::vector<std::string>;

// QRgb keeps red in bits 16 to 23, while a TColor keeps it in the low byte, so the channels are
// swapped here. The expected colours read as blue, green, red: 0x660099 is blue 0x66 with red
// 0x99.
TColor At(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

// The mix works on the target in place, and each case reads back one pixel. Index 5 is pixel (1,
// 1) of the 4 x 4 target, because the rows follow each other without gaps: 1 * 4 + 1.
TEST(Blend, BlendBitmapsMixesEachChannelTowardTheSnapshot) {
    struct Case {
        const char* what;
        uint32_t target, snapshot; // 0xRRGGBB
        int transparency, x, y, snapW, snapH;
        uint32_t expected;         // the target's pixel (1, 1) afterwards
    };
    // Each channel becomes a + percent * (b - a) / 100 in integers, with a from the target and b
    // from the snapshot. At 33 %, red going from 10 to 5 moves by -165 / 100 = -1 to 9, and blue
    // going from 5 to 10 moves by +1 to 6. White first drops to red 254, so half way to black
    // gives red 254 - 127 = 0x7F but green and blue 255 - 127 = 0x80.
    const Case cases[] = {
        {"half way", 0xC8C8C8, 0x646464, 50, 0, 0, 3, 3, 0x969696},
        {"truncated toward zero both ways", 0x0A0005, 0x05000A, 33, 0, 0, 3, 3, 0x090006},
        {"none keeps the drawing", 0x123456, 0xABCDEF, 0, 0, 0, 3, 3, 0x123456},
        {"all restores the background", 0x123456, 0xABCDEF, 100, 0, 0, 3, 3, 0xABCDEF},
        {"white loses a step of red first", 0xFFFFFF, 0x000000, 0, 0, 0, 3, 3, 0xFEFFFF},
        {"white at half", 0xFFFFFF, 0x000000, 50, 0, 0, 3, 3, 0x7F8080},
        {"a negative position counts as 0", 0xC8C8C8, 0x646464, 50, -5, -1, 3, 3, 0x969696},
        {"one pixel wide is left alone", 0xC8C8C8, 0x646464, 50, 0, 0, 1, 3, 0xC8C8C8},
        {"one pixel high is left alone", 0xC8C8C8, 0x646464, 50, 0, 0, 3, 1, 0xC8C8C8},
        {"past the target's edge is cut", 0xC8C8C8, 0x646464, 50, 3, 0, 3, 3, 0xC8C8C8},
        {"seven bits pass and stay in a byte", 0x000000, 0xFFFFFF, 127, 0, 0, 3, 3, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        // The target's top byte is 0xFF and the snapshot's is 0, so the check on the top byte
        // shows that it is kept from the target and not mixed.
        std::vector<uint32_t> target(16, 0xFF000000u | c.target), snapshot(size_t(c.snapW * c.snapH), c.snapshot);
        BlendBitmaps({target.data(), 4, 4, 4}, {snapshot.data(), c.snapW, c.snapH, c.snapW}, c.x, c.y,
                     c.transparency);
        EXPECT_EQ(target[5] & 0xFFFFFF, c.expected) << c.what;
        EXPECT_EQ(target[5] >> 24, 0xFFu) << c.what;
    }
    // Only the common area mixes: 3 x 3 from (2, 1) into 4 x 4 leaves 2 x 3.
    std::vector<uint32_t> target(16, 0xC8C8C8), snapshot(9, 0x646464);
    BlendBitmaps({target.data(), 4, 4, 4}, {snapshot.data(), 3, 3, 3}, 2, 1, 50);
    for (int i = 0; i < 16; ++i) {
        // The 3 x 3 snapshot placed at column 2, row 1 loses its third column at the right edge,
        // which leaves columns 2 and 3 of rows 1 to 3. The whole word is compared, so a top byte
        // of 0 has to stay 0 as well.
        const bool mixed = i % 4 >= 2 && i / 4 >= 1;
        EXPECT_EQ(target[size_t(i)], mixed ? 0x969696u : 0xC8C8C8u) << i;
    }
}

TEST(Blend, BlendBitmapsAgreesWithThePlainRuleOnEveryPixel) {
    // The rule written out channel by channel, the oracle for the fast mix.
    auto rule = [](uint32_t t, uint32_t s, int percent) {
        // Clearing bit 16 takes red from 255 to 254. The comparison masks the top byte, so
        // 0x12FFFFFF counts as white too and keeps its 0x12.
        if ((t & 0xFFFFFF) == 0xFFFFFF) t &= 0xFFFEFFFFu;
        uint32_t out = t & 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const int a = int(t >> shift & 0xFF), b = int(s >> shift & 0xFF);
            // The channels are signed ints because b - a may be negative, and the division then
            // truncates toward zero. The clamp is needed above 100 %: from 0 to 255 at 127 % gives
            // 323, which would spill into the next channel.
            out |= uint32_t(std::clamp(a + percent * (b - a) / 100, 0, 255)) << shift;
        }
        return out;
    };
    // 37 columns: whole groups of pixels and a rest; white and extremes mixed in.
    constexpr int W = 37, H = 3;
    std::vector<uint32_t> target(W * H), snapshot(W * H);
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps around, and the seed is fixed, so each run sees the same pixels
    // and a failure can be repeated.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < W * H; ++i) {
        // The periods 7 and 5 share no factor, so white targets meet black, white and arbitrary
        // snapshots in turn: pixel 0 is white over black, pixel 21 white over white.
        target[size_t(i)] = i % 7 == 0 ? 0x12FFFFFFu : next();
        snapshot[size_t(i)] = i % 5 == 0 ? 0x00000000u : i % 5 == 1 ? 0xFFFFFFFFu : next();
    }
    // The same pixels go through the mix under two instruction set limits, and both must match the
    // plain rule to the bit.
    for (TIsa isa : {TIsa::Avx512, TIsa::Sse2}) {
        const TIsa before = LimitIsa(isa);
        for (int percent = 0; percent <= 127; ++percent) {
            // The blend overwrites its target, so each percentage starts from a fresh copy, and
            // the untouched original remains as input for the rule.
            std::vector<uint32_t> mixed = target;
            BlendBitmaps({mixed.data(), W, H, W}, {snapshot.data(), W, H, W}, 0, 0, percent);
            for (int i = 0; i < W * H; ++i)
                ASSERT_EQ(mixed[size_t(i)], rule(target[size_t(i)], snapshot[size_t(i)], percent))
                    << "pixel " << i << " at " << percent << " %, isa " << int(isa);
        }
        // The earlier limit, returned when this one was set, goes back in, so the setting does not
        // carry over into what runs next.
        LimitIsa(before);
    }
}

// A canvas drawing on an image that can be read back. The device is declared before the canvas, so
// it is built first and destroyed last, and the canvas never outlives what it draws on.
struct Drawn {
    Drawn(int w, int h) : device(w, h) {
        test::EnsureChartLibrary();
        canvas.AttachDevice(&device);
    }
    TQtDevice device;
    TPlotCanvas3D canvas;
    const QImage& Image() const { return *device.Image(); }
    void Fill(const TRect& r, TColor c) {
        TDeviceBrush b;
        b.Color = c;
        canvas.SetDeviceBrush(b);
        canvas.FillRect(r);
    }
};

TEST(Blend, TransparentDrawingsShowTheBackgroundWhereTheyCan) {
    struct Case {
        const char* what;
        TRect blend, fill;
        TColor inside;
    };
    // Blue under red at 40 %: red 255 - 102, blue 0 + 102.
    const Case cases[] = {
        {"mixed", {2, 2, 8, 8}, {2, 2, 8, 8}, 0x660099},
        {"corner beyond the origin is cut to it", {-3, -3, 8, 8}, {0, 0, 8, 8}, 0x660099},
        {"left of the origin: not blended", {-8, 2, -1, 8}, {0, 2, 8, 8}, clRed},
        {"above the origin: not blended", {2, -8, 8, -1}, {2, 0, 8, 8}, clRed},
        {"one pixel wide: not blended", {2, 2, 3, 8}, {2, 2, 8, 8}, clRed},
    };
    // The fill lands between BeginBlending and EndBlending, so the blue laid down before it is the
    // background it is mixed with. Pixel (2, 3) lies inside each fill, and pixel (9, 9) outside
    // them all must stay blue.
    for (const Case& c : cases) {
        Drawn d(10, 10);
        d.Fill({0, 0, 10, 10}, clBlue);
        // 40 + 128 is 168, and its low seven bits are 40 again, the value BlendTransparency
        // reports below.
        auto blend = d.canvas.BeginBlending(c.blend, 40 + 128); // 7 bits count
        d.Fill(c.fill, clRed);
        d.canvas.EndBlending(std::move(blend));
        EXPECT_EQ(d.canvas.BlendTransparency(), 40);
        EXPECT_EQ(At(d.Image(), 2, 3), c.inside) << c.what;
        EXPECT_EQ(At(d.Image(), 9, 9), clBlue) << c.what;
    }
    // White drawn at 0 % comes out as (254, 255, 255).
    Drawn d(6, 6);
    auto blend = d.canvas.BeginBlending({0, 0, 6, 6}, 0);
    d.Fill({0, 0, 6, 6}, clWhite);
    d.canvas.EndBlending(std::move(blend));
    // The low byte is red, so 0xFFFFFE is red 254 with green and blue at 255: even at 0 % the mix
    // runs and takes its step off white.
    EXPECT_EQ(At(d.Image(), 3, 3), 0xFFFFFE);

    // A device that cannot be read back draws the element opaque.
    TTraceDevice trace;
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&trace);
    auto opaque = canvas.BeginBlending({0, 0, 6, 6}, 50);
    EXPECT_TRUE(opaque->Valid());
    EXPECT_FALSE(opaque->Snapshot());
    canvas.FillRect({0, 0, 6, 6});
    canvas.EndBlending(std::move(opaque));
    // The log must hold the fill and nothing else, so neither beginning nor ending the blend may
    // send the device a call of its own.
    EXPECT_EQ(trace.Log(), (Lines{"PatBlt(0,0,6,6)"}));
}

TEST(Blend, ShadowStripsAndEllipses) {
    TTraceDevice trace;
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&trace);
    TPlotShadow shadow;
    shadow.SetColor(clGray);
    shadow.SetHorizSize(4);
    shadow.SetVertSize(3);
    shadow.DrawRectShadow(canvas, {10, 20, 50, 40});
    // The shadow is the rectangle moved by (4, 3), to (14, 23, 54, 43), but only the parts that
    // stick out are painted: a strip below from y = 40 and a strip to the right from x = 50.
    EXPECT_EQ(trace.Log(), (Lines{"SelectBrush(solid,$808080)", "SelectPen(null,1,$000000)", "PatBlt(14,40,54,43)",
                                  "PatBlt(50,23,54,43)"}));
    trace.ClearLog();
    shadow.DrawEllipseShadow(canvas, {10, 20, 50, 40}, 0);
    // The moved ellipse reaches one further right and down than the moved rectangle, 55 and 44
    // instead of 54 and 43. No brush or pen appears because those chosen for the strips are still
    // selected.
    EXPECT_EQ(trace.Log(), (Lines{"Ellipse(14,23,55,44)"}));

    struct Off {
        TColor colour;
        int h, v;
    };
    // Either condition alone suppresses the shadow: no colour despite an offset of 3, or a colour
    // with no offset.
    for (const Off& o : {Off{clNone, 3, 3}, Off{clGray, 0, 0}}) {
        trace.ClearLog();
        TPlotShadow none;
        none.SetColor(o.colour);
        none.SetHorizSize(o.h);
        none.SetVertSize(o.v);
        none.DrawRectShadow(canvas, {10, 20, 50, 40});
        EXPECT_TRUE(trace.Log().empty()) << o.h;
    }

    // A transparent shadow on an image: the strips are mixed, the rest of
    // the shifted rectangle stays.
    Drawn d(30, 30);
    d.Fill({0, 0, 30, 30}, clBlue);
    shadow.SetColor(clRed);
    shadow.SetTransparency(50);
    shadow.DrawRectShadow(d.canvas, {5, 5, 20, 20});
    // Red goes from 255 by -127 to 0x80 and blue from 0 by +127 to 0x7F; truncation makes the
    // halves unequal.
    EXPECT_EQ(At(d.Image(), 12, 21), 0x7F0080); // below: half red, half blue
    EXPECT_EQ(At(d.Image(), 21, 12), 0x7F0080); // right
    EXPECT_EQ(At(d.Image(), 12, 12), clBlue);
    EXPECT_EQ(At(d.Image(), 25, 25), clBlue);
}

TEST(Blend, TextShadowsBlendAndGradientGlyphsClipToTheirPath) {
    test::EnsureChartLibrary();
    TTraceDevice trace;
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&trace);
    TPlotFont font;
    font.SetName("DejaVu Sans");
    font.SetColor(clRed);
    font.OutLine().SetVisible(true);
    font.OutLine().SetColor(clBlue);
    font.Gradient().SetVisible(true);
    font.Gradient().SetStartColor(clBlack);
    font.Gradient().SetEndColor(clBlack);
    canvas.AssignFont(font);
    trace.ClearLog();
    // The trace's cell is 11 high and 5 wide a character: the gradient
    // fills (10, 20, 30, 31).
    canvas.TextOut(10, 20, "Abcd");
    // The glyphs become a path, the path becomes the clip, and the gradient fills the cell through
    // it in eleven one-pixel rows from the bottom up. One brush serves all the rows because both
    // end colours are black. Selecting the clip uses up the path, so the text is recorded again
    // before the outline is stroked, with a null brush that leaves the gradient visible.
    const Lines want = {"SetTextColor($0000FF)",
                        "SelectPen(solid,1,$FF0000)",
                        "SetROP2(13)",
                        "SelectBrush(solid,$0000FF)",
                        "SetBkMode(1)",
                        "BeginPath",
                        "TextOut(10,20,\"Abcd\")",
                        "EndPath",
                        "SelectClipPath",
                        "SelectBrush(solid,$000000)",
                        "PatBlt(10,30,30,31)",
                        "PatBlt(10,29,30,30)",
                        "PatBlt(10,28,30,29)",
                        "PatBlt(10,27,30,28)",
                        "PatBlt(10,26,30,27)",
                        "PatBlt(10,25,30,26)",
                        "PatBlt(10,24,30,25)",
                        "PatBlt(10,23,30,24)",
                        "PatBlt(10,22,30,23)",
                        "PatBlt(10,21,30,22)",
                        "PatBlt(10,20,30,21)",
                        "SelectBrush(solid,$0000FF)",
                        "SelectClipRegion(none)",
                        "BeginPath",
                        "TextOut(10,20,\"Abcd\")",
                        "EndPath",
                        "SelectBrush(null)",
                        "StrokeAndFillPath"};
    EXPECT_EQ(trace.Log(), want);

    // A widened outline is all the gradient fills; nothing strokes after.
    font.Gradient().SetOutline(true);
    trace.ClearLog();
    canvas.TextOut(10, 20, "Abcd");
    const Lines& log = trace.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "WidenPath"), log.end());
    // The log ending with the clip's release shows that no StrokeAndFillPath follows it, unlike in
    // the list above.
    EXPECT_EQ(log.back(), "SelectClipRegion(none)");

    // Right-aligned bottom text with a transparent shadow: the shadow is
    // blended over where it lands, left of and above the point.
    Drawn d(120, 60);
    TPlotFont shadowed;
    shadowed.SetName("DejaVu Sans");
    shadowed.SetSize(20);
    shadowed.SetColor(clBlue);
    shadowed.Shadow().SetColor(clRed);
    shadowed.Shadow().SetHorizSize(3);
    shadowed.Shadow().SetVertSize(3);
    shadowed.Shadow().SetTransparency(50);
    d.canvas.AssignFont(shadowed);
    d.canvas.SetBkMode(gdi::TRANSPARENT);
    d.canvas.SetTextAlign(gdi::TA_RIGHT | gdi::TA_BOTTOM);
    // With right and bottom alignment, the cell extends left and up from (100, 50). A blend area
    // laid out from that point as if it were the top-left corner would miss most of the shadow.
    d.canvas.TextOut(100, 50, "Ww");
    int mixed = 0, red = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            mixed += At(d.Image(), x, y) == 0x7F7FFF; // half red, half white
            red += At(d.Image(), x, y) == clRed;
        }
    EXPECT_GT(mixed, 20);
    // Pure red would be shadow ink that was drawn but not mixed, so none may remain. The count of
    // mixed pixels before it shows that a shadow was drawn at all.
    EXPECT_EQ(red, 0);
}

} // namespace
} // namespace sx
