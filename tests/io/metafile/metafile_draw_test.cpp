// What the players and the painter draw: small pictures of 100 x 100 pixels
// built from records, each probed at a few pixels. In both formats a logical
// unit of MM_TEXT is one pixel of the raster at the natural size.
#include "io/metafile/mftest.h"

#include <map>

using namespace sx;
using namespace sx::metafile;
using namespace mftest;
using iotest::Px;

namespace {

// An expected pixel: x and y count from the top left of the raster, y downwards. The colour is
// kept as the records write it, so it passes through Rgb before it is compared with what Px reads
// from the bitmap.
struct Probe {
    int x, y;
    uint32_t colour; // COLORREF
};

// Each call starts a fresh builder, so no case inherits objects or state from another. WMF objects
// have no number of their own: they take the lowest free slot, so the first one created is
// selected as 0 and the second as 1.
TWmfBuilder Wmf() { return TWmfBuilder(0, 0, 100, 100, 254); }
// The WMF's red brush and invisible pen, selected.
TWmfBuilder WmfRed() { return Wmf().Brush(kRed).Select(0).Pen(0, PS_NULL).Select(1); }
TEmfBuilder Emf() { return TEmfBuilder(0, 0, 1000, 1000); }
// EMF objects carry their handle, and created ones start at 1 because 0 is the metafile itself.
// The stock pen needs no creation, only the flag. Without a null pen the default black one would
// outline the shapes.
TEmfBuilder EmfRed() { return Emf().Brush(1, kRed).Select(1).Select(EmfStockFlag | NULL_PEN); }

// A 2 x 2 DIB: red, green over blue, white.
const Bytes kDib = Dib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
// Stretched over the raster, each DIB pixel covers 50 x 50, and these are the centres of the four
// quadrants. DIB rows are stored bottom up, so a picture drawn upside down would show blue at 25,
// 25 and fail.
const std::vector<Probe> kDibProbes = {{25, 25, kRed}, {75, 25, kGreen}, {25, 75, kBlue}, {75, 75, kWhite}};

// WMF parameters are 16-bit words, so a COLORREF or raster operation must be passed as two of
// them, Lo first. Negative values keep their two's complement: -40 becomes the word 0xFFD8. The
// tail follows unchanged, with no padding added here.
Bytes WmfRecordBytes(std::initializer_list<int> words, const Bytes& tail) {
    Bytes b;
    for (int w : words) Put16(b, uint32_t(w));
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// EMF fields, then the DIB at the record offset `at` (fields start at 8).
Bytes EmfWithDib(std::initializer_list<int64_t> fields) {
    // These 16 bytes are the bounding rectangle that precedes the fields in the blit records. With
    // the 8 bytes of record type and size ahead of it, field i lies at 8 + 16 + 4 * i.
    Bytes b(16, 0);
    for (int64_t f : fields) Put32(b, uint32_t(f));
    b.insert(b.end(), kDib.begin(), kDib.end());
    return b;
}

// Each case plays one short metafile at its natural size and probes pixels on both sides of an
// edge, a clip or a sweep, so that a shape drawn in the wrong place fails as surely as one not
// drawn.
TEST_F(MetafileTest, DrawsEachKindOfRecordWhereItBelongs) {
    // Offsets count from the start of the record and must follow the number of fields passed to
    // EmfWithDib. Here the DIB starts at 8 + 16 + 56 = 80; its header takes 40 bytes, so the
    // pixels start at 120. They take 16 bytes: two rows of 6, each padded to 8.
    const int64_t dibAt = 8 + 16 + 4 * 14; // STRETCHDIBITS: after its 14 fields
    const int64_t bitbltAt = 8 + 16 + 4 * 21;
    // WMF records list their parameters backwards (bottom, right, top, left), EMF ones forwards.
    // The transforms can be checked by hand. The rotation maps x, y to 100 - y, x, so the
    // rectangle 10, 0 to 40, 20 lands on 80, 10 to 100, 40. Scaling and then translating gives 2 *
    // x + 10, hence 10 to 50 across; the opposite order would give 20 to 60 and paint the probe at
    // 55.
    struct Case {
        const char* what;
        bool emf;
        Bytes bytes;
        std::vector<Probe> probes;
    } cases[] = {
        {"rectangle", false, WmfRed().Rectangle(10, 10, 50, 50).Build(), {{30, 30, kRed}, {70, 70, kWhite}, {5, 5, kWhite}}},
        {"window stretched over the box", false,
         WmfRed().Rec(META_SETMAPMODE, {MM_ANISOTROPIC}).Window(0, 0, 1000, 1000).Rectangle(0, 0, 500, 500).Build(),
         {{25, 25, kRed}, {45, 45, kRed}, {75, 75, kWhite}}},
        {"isotropic keeps the aspect", false,
         WmfRed().Rec(META_SETMAPMODE, {MM_ISOTROPIC}).Window(0, 0, 200, 100).Rectangle(0, 0, 100, 100).Build(),
         {{40, 40, kRed}, {40, 60, kWhite}, {60, 40, kWhite}}},
        {"viewport origin", true,
         EmfRed().Rec(EMR_SETVIEWPORTORGEX, {50, 50}).Rectangle(0, 0, 20, 20).Build(), {{60, 60, kRed}, {10, 10, kWhite}}},
        {"window origin and extent", true,
         EmfRed().Rec(EMR_SETMAPMODE, {MM_ANISOTROPIC}).Rec(EMR_SETWINDOWORGEX, {-10, -10}).Rec(EMR_SETWINDOWEXTEX, {10, 10})
             .Rec(EMR_SETVIEWPORTEXTEX, {100, 100}).Rectangle(-10, -10, -5, -5).Build(),
         {{25, 25, kRed}, {60, 60, kWhite}}},
        {"intersect clipping", false, WmfRed().Rec(META_INTERSECTCLIPRECT, {40, 40, 20, 20}).Rectangle(0, 0, 100, 100).Build(),
         {{30, 30, kRed}, {10, 10, kWhite}, {50, 50, kWhite}}},
        {"exclude clipping", true, EmfRed().Rec(EMR_EXCLUDECLIPRECT, {20, 20, 40, 40}).Rectangle(0, 0, 100, 100).Build(),
         {{30, 30, kWhite}, {10, 10, kRed}, {50, 50, kRed}}},
        {"restore drops the clipping", false,
         WmfRed().Rec(META_SAVEDC, {}).Rec(META_INTERSECTCLIPRECT, {40, 40, 20, 20}).Rec(META_RESTOREDC, {-1})
             .Rectangle(0, 0, 100, 100).Build(),
         {{10, 10, kRed}}},
        {"region clipping", true,
         EmfRed().Rec(EMR_EXTSELECTCLIPRGN, {48, RGN_COPY, 32, 1, 1, 16, 0, 0, 100, 100, 60, 0, 100, 100})
             .Rectangle(0, 0, 100, 100).Build(),
         {{80, 50, kRed}, {30, 50, kWhite}}},
        {"ellipse", false, WmfRed().Rec(META_ELLIPSE, {100, 100, 0, 0}).Build(),
         {{50, 50, kRed}, {50, 3, kRed}, {3, 3, kWhite}, {96, 96, kWhite}}},
        {"pie sweeps counter-clockwise", false,
         WmfRed().Rec(META_PIE, {0, 50, 50, 100, 100, 100, 0, 0}).Build(),
         {{75, 25, kRed}, {25, 75, kWhite}, {75, 75, kWhite}, {25, 25, kWhite}}},
        {"pie clockwise", true,
         EmfRed().Rec(EMR_SETARCDIRECTION, {AD_CLOCKWISE}).Rec(EMR_PIE, {0, 0, 100, 100, 100, 50, 50, 0}).Build(),
         {{75, 25, kWhite}, {25, 75, kRed}, {75, 75, kRed}}},
        {"pie under a y-up mapping", true,
         EmfRed().Rec(EMR_SETMAPMODE, {MM_LOMETRIC}).Rec(EMR_PIE, {0, 0, 100, -100, 100, -50, 50, 0}).Build(),
         {{75, 25, kRed}, {25, 75, kWhite}}},
        {"chord", false, WmfRed().Rec(META_CHORD, {0, 50, 50, 100, 100, 100, 0, 0}).Build(),
         {{85, 25, kRed}, {60, 30, kWhite}}},
        {"arc", true,
         Emf().Pen(1, kBlack, PS_SOLID, 6).Select(1).Rec(EMR_ARC, {0, 0, 100, 100, 100, 50, 50, 0}).Build(),
         {{85, 15, kBlack}, {15, 85, kWhite}, {50, 50, kWhite}}},
        {"round rectangle", false, WmfRed().Rec(META_ROUNDRECT, {60, 60, 100, 100, 0, 0}).Build(),
         {{50, 50, kRed}, {2, 2, kWhite}, {50, 2, kRed}}},
        {"alternate fill leaves the overlap", false,
         WmfRed().Rec(META_POLYPOLYGON, {2, 4, 4, 10, 10, 60, 10, 60, 60, 10, 60, 40, 40, 90, 40, 90, 90, 40, 90}).Build(),
         {{50, 50, kWhite}, {20, 20, kRed}, {80, 80, kRed}}},
        {"winding fill covers it", false,
         WmfRed().Rec(META_SETPOLYFILLMODE, {WINDING})
             .Rec(META_POLYPOLYGON, {2, 4, 4, 10, 10, 60, 10, 60, 60, 10, 60, 40, 40, 90, 40, 90, 90, 40, 90}).Build(),
         {{50, 50, kRed}}},
        {"polyline with a wide pen", false,
         Wmf().Pen(kBlue, PS_SOLID, 8).Select(0).Rec(META_POLYLINE, {3, 10, 50, 50, 50, 50, 90}).Build(),
         {{30, 50, kBlue}, {50, 80, kBlue}, {30, 80, kWhite}}},
        {"move and line", true,
         Emf().Pen(1, kBlue, PS_SOLID, 8).Select(1).Rec(EMR_MOVETOEX, {10, 20}).Rec(EMR_LINETO, {90, 20}).Build(),
         {{50, 20, kBlue}, {50, 40, kWhite}}},
        {"bezier", true,
         Emf().Pen(1, kBlue, PS_SOLID, 8).Select(1).Bounded(EMR_POLYBEZIER16, {4, 10 | 50 << 16, 40 | 50 << 16, 60 | 50 << 16, 90 | 50 << 16})
             .Build(),
         {{50, 50, kBlue}, {50, 30, kWhite}}},
        {"filled path", true,
         EmfRed().Rec(EMR_BEGINPATH, {}).Rectangle(20, 20, 60, 60).Rec(EMR_ENDPATH, {}).Bounded(EMR_FILLPATH, {}).Build(),
         {{40, 40, kRed}, {70, 70, kWhite}}},
        {"path clipping", true,
         EmfRed().Rec(EMR_BEGINPATH, {}).Rec(EMR_ELLIPSE, {0, 0, 100, 100}).Rec(EMR_ENDPATH, {}).Rec(EMR_SELECTCLIPPATH, {RGN_COPY})
             .Rectangle(0, 0, 100, 100).Build(),
         {{50, 50, kRed}, {3, 3, kWhite}}},
        {"world translation", true,
         EmfRed().Transform(EMR_SETWORLDTRANSFORM, {1, 0, 0, 1, 50, 0}).Rectangle(0, 0, 40, 40).Build(),
         {{70, 20, kRed}, {20, 20, kWhite}}},
        {"world rotation", true,
         EmfRed().Transform(EMR_MODIFYWORLDTRANSFORM, {0, 1, -1, 0, 100, 0}, MWT_LEFTMULTIPLY).Rectangle(10, 0, 40, 20).Build(),
         {{90, 25, kRed}, {25, 15, kWhite}}},
        {"scale then translate", true,
         EmfRed().Transform(EMR_SETWORLDTRANSFORM, {2, 0, 0, 2, 0, 0})
             .Transform(EMR_MODIFYWORLDTRANSFORM, {1, 0, 0, 1, 10, 0}, MWT_RIGHTMULTIPLY).Rectangle(0, 0, 20, 20).Build(),
         {{45, 30, kRed}, {5, 30, kWhite}, {55, 30, kWhite}}},
        {"pattern blit with the brush", false, WmfRed().Rec(META_PATBLT, {Lo(PATCOPY), Hi(PATCOPY), 50, 50, 0, 0}).Build(),
         {{25, 25, kRed}, {75, 75, kWhite}}},
        {"pixel", true, Emf().Rec(EMR_SETPIXELV, {40, 40, kGreen}).Build(), {{40, 40, kGreen}, {41, 41, kWhite}}},
        {"dib stretched", false,
         Wmf().Raw(META_STRETCHDIB, WmfRecordBytes({Lo(SRCCOPY), Hi(SRCCOPY), 0, 2, 2, 0, 0, 100, 100, 0, 0}, kDib)).Build(),
         kDibProbes},
        {"dib blit, stretched", false,
         Wmf().Raw(META_DIBSTRETCHBLT, WmfRecordBytes({Lo(SRCCOPY), Hi(SRCCOPY), 2, 2, 0, 0, 100, 100, 0, 0}, kDib)).Build(),
         kDibProbes},
        {"dib bits stretched", true,
         Emf().Raw(EMR_STRETCHDIBITS, EmfWithDib({0, 0, 0, 0, 2, 2, dibAt, 40, dibAt + 40, 16, 0, SRCCOPY, 100, 100})).Build(),
         kDibProbes},
        {"part of a dib", true,
         Emf().Raw(EMR_STRETCHDIBITS, EmfWithDib({0, 0, 1, 0, 1, 1, dibAt, 40, dibAt + 40, 16, 0, SRCCOPY, 100, 100})).Build(),
         {{50, 50, kWhite}, {10, 10, kWhite}}},
        {"bitmap blit", true,
         Emf().Raw(EMR_STRETCHBLT, EmfWithDib({0, 0, 100, 100, SRCCOPY, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, bitbltAt, 40,
                                               bitbltAt + 40, 16, 2, 2})).Build(),
         kDibProbes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TImagingIO io;
        // Probes expect white wherever nothing is drawn, so the background is set before the
        // import draws over it.
        io.SetBackground(0xFFFFFF);
        // The -1, -1 asks for the natural size; at another size the probes would no longer match
        // the logical units.
        io.ImportMetafile(Write(c.emf ? "draw.emf" : "draw.wmf", c.bytes), -1, -1);
        // A failed import ends the whole test here, before the bitmap is dereferenced, so the
        // cases after it do not run.
        ASSERT_FALSE(io.Aborting) << io.LastError();
        TPxBitmap& b = *io.GetPxBitmap();
        ASSERT_EQ(b.GetWidth(), 100);
        for (const Probe& p : c.probes) EXPECT_EQ(Px(b, p.x, p.y), Rgb(p.colour)) << "at " << p.x << ", " << p.y;
    }
}

// The same rectangle, 10 to 50 pixels on both axes, in every mapping mode
// (the metric ones count y upwards from the origin).
TEST_F(MetafileTest, EveryMappingModePlacesTheSameRectangle) {
    // One pixel is 0.1 mm here, which gives the numbers for the metric and English modes: 197
    // units of MM_HIENGLISH are 0.197 inch, or 5.004 mm, hence pixel 50. MM_LOENGLISH is coarser:
    // 20 units are 5.08 mm, or 50.8 pixels.
    struct Case {
        int mode;
        int l, t, r, b;
    } cases[] = {
        {MM_TEXT, 10, 10, 50, 50},         {MM_LOMETRIC, 10, -10, 50, -50},     {MM_HIMETRIC, 100, -100, 500, -500},
        {MM_LOENGLISH, 4, -4, 20, -20},    {MM_HIENGLISH, 40, -40, 197, -197},  {MM_TWIPS, 57, -57, 283, -283},
        {MM_ANISOTROPIC, 10, 10, 50, 50},  {MM_ISOTROPIC, 10, 10, 50, 50},
    };
    for (bool emf : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (emf ? "emf" : "wmf") << " mode " << c.mode);
            const Bytes bytes =
                emf ? EmfRed().Rec(EMR_SETMAPMODE, {c.mode}).Rectangle(c.l, c.t, c.r, c.b).Build()
                    : WmfRed().Rec(META_SETMAPMODE, {c.mode}).Rectangle(c.l, c.t, c.r, c.b).Build();
            TImagingIO io;
            io.SetBackground(0xFFFFFF);
            io.ImportMetafile(Write(emf ? "mode.emf" : "mode.wmf", bytes), -1, -1);
            ASSERT_FALSE(io.Aborting) << io.LastError();
            TPxBitmap& b = *io.GetPxBitmap();
            // The probes stay 2 pixels or more away from the nominal edges, which absorbs the
            // rounding of the coarse units. With the sign of y mistaken, a metric rectangle would
            // leave the raster at the top and both red probes would fail.
            for (const Probe& p : {Probe{12, 12, kRed}, {47, 47, kRed}, {30, 5, kWhite}, {55, 30, kWhite}, {30, 55, kWhite}})
                EXPECT_EQ(Px(b, p.x, p.y), Rgb(p.colour)) << "at " << p.x << ", " << p.y;
        }
}

// Colours of the picture and how many pixels have each.
std::map<uint32_t, int> Histogram(TPxBitmap& b) {
    std::map<uint32_t, int> h;
    // A colour's first use creates its count at zero. The same holds for a lookup, so asking for
    // an absent colour yields 0.
    for (uint32_t p : iotest::Pixels(b)) ++h[p];
    return h;
}

// The hatch lines are red in both modes; only the gaps change, to the blue background colour when
// opaque and to the untouched white of the raster when transparent.
TEST_F(MetafileTest, HatchesShowTheBackgroundColourOnlyWhenOpaque) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
        TImagingIO io;
        io.SetBackground(0xFFFFFF);
        io.ImportMetafile(Write("hatch.wmf", Wmf().Brush(kRed, BS_HATCHED, 4).Select(0).Pen(0, PS_NULL).Select(1)
                                                 .Rec(META_SETBKCOLOR, {Lo(kBlue), Hi(kBlue)}).Rec(META_SETBKMODE, {mode})
                                                 .Rectangle(0, 0, 110, 110).Build()), // past the edge a pen would draw
                          -1, -1);
        ASSERT_FALSE(io.Aborting) << io.LastError();
        auto h = Histogram(*io.GetPxBitmap());
        EXPECT_GT(h[Rgb(kRed)], 500);
        EXPECT_GT(h[Rgb(mode == OPAQUE ? kBlue : kWhite)], 5000);
        // The zero is exact: in opaque mode a single pixel missed by the rectangle would stay
        // white and fail.
        EXPECT_EQ(h[Rgb(mode == OPAQUE ? kWhite : kBlue)], 0);
    }
}

TEST_F(MetafileTest, TextIsDrawnAtItsReferencePoint) {
    Bytes face(32, 0);
    // Five words (height, width, escapement, orientation, weight), then four words holding eight
    // one-byte settings, then the 32 bytes of the face name. A negative height measures the
    // characters themselves rather than their cell, here 40 units.
    const Bytes font = WmfRecordBytes({-40, 0, 0, 0, 700, 0, 0, 0, 0}, face);
    Bytes text;
    // The record holds the length, the characters and then the position. A string of odd length
    // would need a padding byte before y; two characters need none.
    Put16(text, 2);
    text.push_back('H'), text.push_back('H');
    Put16(text, 10), Put16(text, 10); // y, x
    TImagingIO io;
    io.SetBackground(0xFFFFFF);
    io.ImportMetafile(Write("text.wmf", Wmf().Raw(META_CREATEFONTINDIRECT, font).Select(0)
                                             .Rec(META_SETTEXTCOLOR, {Lo(kBlue), Hi(kBlue)}).Rec(META_SETBKMODE, {TRANSPARENT})
                                             .Raw(META_TEXTOUT, text).Build()),
                      -1, -1);
    ASSERT_FALSE(io.Aborting) << io.LastError();
    TPxBitmap& b = *io.GetPxBitmap();
    int inside = 0, outside = 0;
    // Glyph shapes depend on the font found, so the test counts pixels instead of probing them. By
    // default the reference point is the top left of the text, so the box starts at 10, 10; text
    // placed with its baseline there would rise above y = 10 and count as outside. Blended edge
    // pixels count too, since they are not pure white.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (Px(b, x, y) != Rgb(kWhite)) ++((x >= 10 && x < 80 && y >= 10 && y < 55) ? inside : outside);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

} // namespace
