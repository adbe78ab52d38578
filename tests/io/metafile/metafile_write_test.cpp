// The WMF and EMF writers: every file a test writes keeps its format's
// layout, plays back through our players, is rendered by the outside tools
// (wmf2gd; emf2svg-conv then rsvg-convert) without an error, and lands in
// test-output/ of the build folder with our raster beside it. Shapes are
// compared with the same shapes drawn directly by QPainter; text by what
// the players read back.
#include "io/iotest.h"
#include "io/metafile/metafilecheck.h"
#include "qtglue/qtapp.h"

#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/metafile/metafile.h"
#include "io/metafile/mfwrite.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "qtglue/metafilepainter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace sx;
using namespace sx::metafile;
using iotest::Bytes;

namespace {

// The size of a test picture unless a test passes its own; the layout checks use the same
// defaults, so both must be given the same size.
constexpr int W = 120, H = 90;
// Colours in the GDI order 0x00BBGGRR, red in the lowest byte. Qt's pixel values have red and blue
// the other way round, which is why Q converts them.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF, kBlack = 0,
                   kWhite = 0xFFFFFF;

using Script = std::function<void(TMetafileWriter&)>;

// The writer refers to the stream until Finish, so s has to live longer than the returned object.
std::unique_ptr<TMetafileWriter> Writer(bool emf, TStream& s, int w = W, int h = H) {
    if (emf) return std::make_unique<TEmfWriter>(s, w, h);
    return std::make_unique<TWmfWriter>(s, w, h);
}

// Runs the script on a fresh writer and returns the finished file. Finish comes before the data is
// taken because the header holds totals, such as file size and largest record, that depend on
// every record.
Bytes Write(bool emf, const Script& draw, int w = W, int h = H) {
    TMemoryStream s;
    auto writer = Writer(emf, s, w, h);
    draw(*writer);
    writer->Finish();
    return s.Data();
}

// Reads little-endian at any alignment: D7 CD gives 0xCDD7. Nothing checks the range, so callers
// must first know that the bytes are there.
uint16_t U16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// The low word comes first. The cast makes the shift unsigned; a high word of 0x8000 or more would
// otherwise overflow an int.
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | uint32_t(U16(b, at + 2)) << 16; }

// ---- Layouts

struct WmfRec {
    uint16_t function;
    std::vector<int16_t> words; // the parameters
};

// The records of a placeable WMF after its header checks, without the end record.
std::vector<WmfRec> WmfRecords(const Bytes& b, int w = W, int h = H) {
    std::vector<WmfRec> recs;
    // The least a WMF can be: 22 bytes of placeable header, 18 of standard header and 6 of end
    // record. The fixed offsets read below all lie inside that.
    if (b.size() < 46) {
        ADD_FAILURE() << "a WMF of " << b.size() << " bytes";
        return recs;
    }
    EXPECT_EQ(U32(b, 0), 0x9AC6CDD7u); // D7 CD C6 9A
    uint16_t sum = 0;
    // The checksum is the exclusive or of the ten words before it, bytes 0 to 19.
    for (size_t i = 0; i < 20; i += 2) sum ^= U16(b, i);
    EXPECT_EQ(U16(b, 20), sum) << "placeable checksum";
    EXPECT_EQ(int16_t(U16(b, 10)), w);
    EXPECT_EQ(int16_t(U16(b, 12)), h);
    EXPECT_EQ(U16(b, 14), 96) << "units per inch";
    // The standard header gives its own length in words, 9 for 18 bytes.
    EXPECT_EQ(U16(b, 24), 9);
    // The size field counts words and leaves out the 22-byte placeable header in front.
    EXPECT_EQ(size_t(U32(b, 28)) * 2, b.size() - 22) << "size in words";
    uint32_t largest = 0;
    // 22 + 18: the first record follows the two headers directly.
    size_t at = 40;
    while (at + 6 <= b.size()) {
        const uint32_t words = U32(b, at);
        // A record holds at least its size and its function, three words. A size of 0 would keep
        // the loop at the same place forever, and one past the end would read outside the file.
        // The widening before the multiplication keeps a huge count from wrapping in 32 bits.
        if (words < 3 || at + size_t(words) * 2 > b.size()) {
            ADD_FAILURE() << "record at " << at << " claims " << words << " words";
            return recs;
        }
        // Taken before the test for the end record, which counts as a record here too: a file
        // without any other has a largest record of 3 words.
        largest = std::max(largest, words);
        const uint16_t function = U16(b, at + 4);
        if (function == META_EOF) {
            EXPECT_EQ(words, 3u);
            EXPECT_EQ(at + 6, b.size()) << "the end record ends the file";
            break;
        }
        WmfRec r{function, {}};
        // Parameters start after the 4-byte size and the 2-byte function. They are kept signed, as
        // most callers compare coordinates.
        for (size_t i = 6; i < size_t(words) * 2; i += 2) r.words.push_back(int16_t(U16(b, at + i)));
        recs.push_back(std::move(r));
        at += size_t(words) * 2;
    }
    EXPECT_EQ(U32(b, 34), largest) << "largest record";
    // Size 3 and function 0. This also catches a file whose records simply run out, where the loop
    // ends without meeting an end record.
    EXPECT_EQ(Bytes(b.end() - 6, b.end()), (Bytes{3, 0, 0, 0, 0, 0}));
    return recs;
}

struct EmfRec {
    uint32_t type;
    // Byte offset and length within the file's bytes. The record's contents are not copied, so a
    // caller reads a field as U32(b, at + offset) from the same buffer.
    size_t at, size;
};

// The records of an EMF after its header checks, header and end record included.
std::vector<EmfRec> EmfRecords(const Bytes& b, int w = W, int h = H) {
    std::vector<EmfRec> recs;
    // 108 bytes is the header with its extensions, so the fixed offsets below, which reach byte
    // 55, are inside.
    if (b.size() < 108) {
        ADD_FAILURE() << "an EMF of " << b.size() << " bytes";
        return recs;
    }
    EXPECT_EQ(U32(b, 0), uint32_t(EMR_HEADER));
    EXPECT_EQ(std::string(b.begin() + 40, b.begin() + 44), " EMF");
    EXPECT_EQ(U32(b, 48), b.size()) << "nBytes";
    // The frame in 0.01 mm of a 96-dpi pixel.
    EXPECT_EQ(int32_t(U32(b, 32)), (w * 2540 + 48) / 96);
    // An inch is 2540 units of 0.01 mm, and adding 48, half of 96, rounds to the nearest. For the
    // default height of 90 that is (228600 + 48) / 96 = 2381, from 2381.25.
    EXPECT_EQ(int32_t(U32(b, 36)), (h * 2540 + 48) / 96);
    for (size_t at = 0; at + 8 <= b.size();) {
        const uint32_t type = U32(b, at), size = U32(b, at + 4);
        // Type and size alone take 8 bytes, so a smaller size is false and 0 would never advance.
        // EMF records are also padded to multiples of 4 bytes.
        if (size < 8 || size % 4 || at + size > b.size()) {
            ADD_FAILURE() << "record at " << at << " claims " << size << " bytes";
            return recs;
        }
        recs.push_back({type, at, size});
        at += size;
    }
    EXPECT_EQ(U32(b, 52), recs.size()) << "nRecords";
    // The loop stops when fewer than 8 bytes are left, so stray bytes after the end record show up
    // only here, as a last record that doesn't reach the end of the file.
    EXPECT_TRUE(!recs.empty() && recs.back().type == EMR_EOF && recs.back().at + recs.back().size == b.size());
    return recs;
}

// ---- Playing and rendering

std::string OutputPath(const std::string& name) {
    // Creates the folder on first use and does nothing if it is there, so each caller can ask for
    // a path without preparing anything.
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    return std::string(SELTRIX_BINARY_DIR "/test-output/") + name;
}

using mfcheck::Check;
using mfcheck::Ours;

// Pixels of a without a pixel of the same colour in b within one pixel
// around them, both ways: the two rasterisers may put an edge half a
// pixel apart.
int Unmatched(const QImage& a, const QImage& b) {
    // Pictures of different size can't be compared pixel by pixel; the added 1 keeps the result
    // above zero even if a is empty.
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int off = 0;
    // One direction is not enough. If b has a lone red dot on white, every pixel of a still finds
    // its white nearby, and only the pass from b to a counts the dot.
    for (const auto& [p, q] : {std::pair{&a, &b}, std::pair{&b, &a}})
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x) {
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = q->valid(x + dx, y + dy) && q->pixel(x + dx, y + dy) == p->pixel(x, y);
                off += !near;
            }
    return off;
}

// Takes the bytes from the lowest up as red, green and blue: 0x00FFFF is red 255, green 255, blue
// 0, which is yellow.
QColor Q(uint32_t colorref) { return QColor(int(colorref & 0xFF), int(colorref >> 8 & 0xFF), int(colorref >> 16 & 0xFF)); }

// Handles of a pen and a brush, selected.
void Use(TMetafileWriter& w, TMfLogPen pen, TMfLogBrush brush) {
    // The handles are not kept, so a script that wants to delete an object must create it itself.
    w.SelectObject(w.CreatePen(pen));
    w.SelectObject(w.CreateBrush(brush));
}
const TMfLogPen kNoPen{PS_NULL, 0, 0};
const TMfLogBrush kNoBrush{BS_NULL, 0, 0};

// A 2 x 2 bitmap: red, green over blue, yellow.
void Quad(TPxBitmap& b) { iotest::Make24(b, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}); }

// Round caps and joins are the defaults because that is what a plain PS_SOLID pen has to look
// like; the geometric pens of the tests name theirs. A width of 0 gives Qt's one-pixel pen.
QPen Pen(uint32_t colour, double width, Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin) {
    return QPen(Q(colour), width, Qt::SolidLine, cap, join);
}

// Angles are Qt's: degrees counter-clockwise from three o'clock, so 0 with a sweep of 90 runs from
// the right to the top. r is x, y, width and height, unlike the edges that the writer calls take.
QPainterPath Arc(QRectF r, double from, double sweep, bool pie, bool close) {
    QPainterPath p;
    // arcTo joins the current point to the start of the arc with a line. Starting at the centre
    // makes that line the first radius of the pie; arcMoveTo below goes to the start without
    // drawing one.
    if (pie) p.moveTo(r.center()), p.arcTo(r, from, sweep);
    else p.arcMoveTo(r, from), p.arcTo(r, from, sweep);
    // Closes with the second radius for a pie and with the straight chord otherwise.
    if (close) p.closeSubpath();
    return p;
}

// Needs at least one point, as the first is read without a check.
QPainterPath Poly(std::initializer_list<QPointF> points, bool close) {
    QPainterPath p;
    p.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it) p.lineTo(*it);
    if (close) p.closeSubpath();
    return p;
}

struct MetafileWriterTest : ::testing::Test {
    // Painting, text above all, needs Qt's application object before the first QPainter is used.
    void SetUp() override { EnsureQApplication(); }
};

// ---- Tests

// One picture with every call of the writers, in both formats.
TEST_F(MetafileWriterTest, EveryCallWritesAFileThePlayersAndTheOutsideToolsRender) {
    // Walks through the writer's calls once so that the records have to work together in one file.
    // There is no comparison with a direct drawing here; the shape test does that call by call.
    for (bool emf : {false, true}) {
        SCOPED_TRACE(emf ? "emf" : "wmf");
        TPxBitmap quad;
        Quad(quad);
        const Bytes b = Write(emf, [&](TMetafileWriter& w) {
            const TMfHandle pen = w.CreatePen({PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 3, kBlue});
            const TMfHandle dots = w.CreatePen({PS_ALTERNATE, 1, kBlack});
            const TMfHandle hatch = w.CreateBrush({BS_HATCHED, kGreen, HS_DIAGCROSS});
            const TMfHandle pattern = w.CreatePatternBrush(quad);
            const TMfHandle font = w.CreateFont({"DejaVu Sans", -14, 0, 300, 300, 700, true, true, false});
            w.SelectObject(pen);
            w.SelectObject(hatch);
            w.SelectObject(font);
            w.SetBkMode(OPAQUE);
            w.SetBkColor(kYellow);
            w.SetTextColor(kRed);
            w.SetTextAlign(TA_CENTER | TA_BOTTOM);
            w.SetTextCharExtra(2);
            // One advance per character, not per byte: the five characters take seven bytes in
            // UTF-8.
            w.TextOut(60, 40, "Größe", std::vector<int32_t>{8, 8, 8, 8, 8});
            w.SetPolyFillMode(WINDING);
            // Keeps the two clip changes to this rectangle; RestoreDC brings back the unclipped
            // state for the rest.
            w.SaveDC();
            w.IntersectClipRect({2, 2, 118, 88});
            w.ExcludeClipRect({50, 40, 60, 50});
            w.Rectangle({5, 5, 40, 30});
            w.RestoreDC();
            const TRectL rects[] = {{0, 0, 60, 90}, {50, 0, 120, 45}};
            w.SelectClipRegion(rects);
            w.RoundRect({45, 5, 80, 30}, 10, 8);
            w.RemoveClipRegion();
            w.SelectObject(pattern);
            w.Ellipse({85, 5, 115, 30});
            w.SelectObject(dots);
            w.Arc({5, 35, 35, 65}, {35, 50}, {20, 35});
            w.Pie({40, 35, 70, 65}, {70, 50}, {55, 35});
            w.Chord({75, 35, 105, 65}, {105, 50}, {75, 50});
            w.MoveTo(5, 70);
            w.LineTo(30, 85);
            const TPointL pts[] = {{35, 70}, {50, 85}, {65, 70}, {40, 80}};
            w.Polyline(pts);
            w.Polygon(pts);
            // The counts split the points in order and must not add up to more than there are: 2 +
            // 2 for the four in pts.
            const uint32_t counts[] = {2, 2};
            w.PolyPolygon(pts, counts);
            w.SetROP2(7); // R2_XORPEN
            w.PatBlt({70, 70, 80, 80});
            // Back to plain copying, otherwise the pixel, the bitmap and the paths below would be
            // combined with what lies under them.
            w.SetROP2(R2_COPYPEN);
            w.SetPixel(85, 75, kRed);
            w.StretchDib({90, 70, 110, 85}, quad);
            w.SetMapMode(MM_ANISOTROPIC);
            w.SetWindowOrg(0, 0);
            // The window and the viewport have the same size and origin, so the mapping records
            // are written but the coordinates that follow mean what they did before.
            w.SetWindowExt(W, H);
            w.SetViewportOrg(0, 0);
            w.SetViewportExt(W, H);
            // Only the EMF writer has paths; the WMF writer throws on these calls.
            if (w.HasPaths()) {
                w.BeginPath();
                w.MoveTo(10, 10);
                w.LineTo(30, 20);
                w.LineTo(10, 30);
                w.CloseFigure();
                w.EndPath();
                w.StrokeAndFillPath();
                // Stroking or filling uses up the current path, so each of the following
                // operations builds its own between BeginPath and EndPath.
                w.BeginPath();
                w.Polyline(pts);
                w.EndPath();
                w.StrokePath();
                w.BeginPath();
                w.Polygon(pts);
                w.EndPath();
                w.FillPath();
                w.BeginPath();
                w.Polygon(pts);
                w.EndPath();
                w.SelectClipPath(RGN_AND);
            }
            // Deleted last, after every call that draws with them.
            for (TMfHandle h : {pen, dots, hatch, pattern, font}) w.DeleteObject(h);
        });
        if (emf) EmfRecords(b);
        else WmfRecords(b);
        Check(std::string("every_call"), emf, b);
    }
}

// Each shape, played back and painted, equals QPainter drawing the same.
TEST_F(MetafileWriterTest, ShapesPaintAsDrawnDirectly) {
    TPxBitmap quad;
    Quad(quad);
    // The same four pixels as Quad, as an image for QPainter; both must be changed together.
    const QImage quadImage = [] {
        QImage q(2, 2, QImage::Format_RGB32);
        q.setPixel(0, 0, 0xFFFF0000), q.setPixel(1, 0, 0xFF00FF00), q.setPixel(0, 1, 0xFF0000FF), q.setPixel(1, 1, 0xFFFFFF00);
        return q;
    }();
    // Two squares that overlap from 40, 30 to 70, 60. A QPainterPath fills by the odd-even rule
    // unless told otherwise, so the overlap stays empty, as with the alternate mode of a metafile.
    const QPainterPath twoSquares = [] {
        QPainterPath p = Poly({{10, 10}, {70, 10}, {70, 60}, {10, 60}}, true);
        p.addPath(Poly({{40, 30}, {110, 30}, {110, 80}, {40, 80}}, true));
        return p;
    }();
    // The same eight corners as one list, which squareCounts cuts into two polygons of four.
    const TPointL squarePts[] = {{10, 10}, {70, 10}, {70, 60}, {10, 60}, {40, 30}, {110, 30}, {110, 80}, {40, 80}};
    const uint32_t squareCounts[] = {4, 4};
    auto fill = [](QPainter& p, const QPainterPath& path, uint32_t c) { p.fillPath(path, Q(c)); };
    struct Case {
        const char* name;
        // Set for scripts that use paths, which the WMF writer refuses.
        bool emfOnly;
        Script draw;
        // Paints what the script should look like, on white paper. It must not copy the writer's
        // numbers blindly: metafile rectangles are left, top, right, bottom, Qt's are x, y, width,
        // height.
        std::function<void(QPainter&)> direct;
    } cases[] = {
        {"rectangle", false,
         [](TMetafileWriter& w) { Use(w, {PS_SOLID, 5, kBlue}, {BS_SOLID, kRed}), w.Rectangle({10, 10, 60, 50}); },
         [&](QPainter& p) {
             QPainterPath r;
             r.addRect(10, 10, 50, 40);
             fill(p, r, kRed);
             // After the fill, because half of the 5-pixel pen lies inside the rectangle and has
             // to cover the red.
             p.strokePath(r, Pen(kBlue, 5));
         }},
        {"ellipse", false, [](TMetafileWriter& w) { Use(w, kNoPen, {BS_SOLID, kGreen}), w.Ellipse({20, 10, 100, 80}); },
         [&](QPainter& p) {
             QPainterPath e;
             e.addEllipse(QRectF(20, 10, 80, 70));
             fill(p, e, kGreen);
         }},
        {"pie", false,
         [](TMetafileWriter& w) { Use(w, {PS_SOLID, 0, kBlack}, {BS_SOLID, kYellow}), w.Pie({10, 10, 110, 80}, {110, 45}, {60, 10}); },
         [&](QPainter& p) {
             // The script's end points lie to the right of the centre and above it, and the arc
             // runs counter-clockwise between them: a start of 0 and a sweep of 90 degrees.
             const QPainterPath a = Arc({10, 10, 100, 70}, 0, 90, true, true);
             fill(p, a, kYellow);
             p.strokePath(a, Pen(kBlack, 0));
         }},
        {"chord", false,
         [](TMetafileWriter& w) { Use(w, kNoPen, {BS_SOLID, kBlue}), w.Chord({10, 10, 110, 80}, {10, 45}, {110, 45}); },
         [&](QPainter& p) { fill(p, Arc({10, 10, 100, 70}, 180, 180, false, true), kBlue); }},
        {"arc with flat caps", false,
         [](TMetafileWriter& w) {
             Use(w, {PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, kBlack}, kNoBrush);
             // From the right end to the left one counter-clockwise, which is the upper half. With
             // the points swapped, as in the chord case above, it is the lower half.
             w.Arc({10, 10, 110, 80}, {110, 45}, {10, 45});
         },
         [&](QPainter& p) { p.strokePath(Arc({10, 10, 100, 70}, 0, 180, false, false), Pen(kBlack, 6, Qt::FlatCap, Qt::MiterJoin)); }},
        {"polyline with square caps and bevel joins", false,
         [](TMetafileWriter& w) {
             // Nine pixels wide, so that caps and joins of another kind would differ by more than
             // the one pixel the comparison forgives.
             Use(w, {PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 9, kRed}, kNoBrush);
             const TPointL pts[] = {{15, 75}, {60, 15}, {105, 75}};
             w.Polyline(pts);
         },
         [&](QPainter& p) { p.strokePath(Poly({{15, 75}, {60, 15}, {105, 75}}, false), Pen(kRed, 9, Qt::SquareCap, Qt::BevelJoin)); }},
        {"move and line, dashed", false,
         [](TMetafileWriter& w) { Use(w, {PS_DASH, 0, kBlue}, kNoBrush), w.MoveTo(5, 45), w.LineTo(115, 45); },
         [&](QPainter& p) { p.strokePath(Poly({{5, 45}, {115, 45}}, false), QPen(Q(kBlue), 0, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin)); }},
        {"alternate fill leaves the overlap", false,
         [&](TMetafileWriter& w) { Use(w, kNoPen, {BS_SOLID, kRed}), w.PolyPolygon(squarePts, squareCounts); },
         [&](QPainter& p) { fill(p, twoSquares, kRed); }},
        {"winding fill covers it", false,
         [&](TMetafileWriter& w) { Use(w, kNoPen, {BS_SOLID, kRed}), w.SetPolyFillMode(WINDING), w.PolyPolygon(squarePts, squareCounts); },
         [&](QPainter& p) {
             QPainterPath q = twoSquares;
             // Both squares run the same way round, so the overlap is wound twice and counts as
             // inside. With opposite directions it would stay empty under this rule as well.
             q.setFillRule(Qt::WindingFill);
             fill(p, q, kRed);
         }},
        {"polygon", false,
         [](TMetafileWriter& w) {
             Use(w, {PS_SOLID, 3, kBlack}, {BS_SOLID, kGreen});
             const TPointL pts[] = {{60, 5}, {115, 85}, {5, 85}};
             // A metafile polygon closes itself; the direct path has to be closed explicitly for
             // the pen to draw the last side.
             w.Polygon(pts);
         },
         [&](QPainter& p) {
             const QPainterPath t = Poly({{60, 5}, {115, 85}, {5, 85}}, true);
             fill(p, t, kGreen);
             p.strokePath(t, Pen(kBlack, 3));
         }},
        {"round rectangle", false,
         [](TMetafileWriter& w) { Use(w, kNoPen, {BS_SOLID, kRed}), w.RoundRect({10, 10, 110, 80}, 40, 30); },
         [&](QPainter& p) {
             QPainterPath r;
             // RoundRect takes the width and height of the corner ellipse, Qt its radii: 40 and 30
             // become 20 and 15.
             r.addRoundedRect(QRectF(10, 10, 100, 70), 20, 15);
             fill(p, r, kRed);
         }},
        {"clip rectangles", false,
         [](TMetafileWriter& w) {
             Use(w, kNoPen, {BS_SOLID, kBlue});
             w.IntersectClipRect({20, 20, 100, 70});
             // The two calls add up: the clip is what the first left minus this hole, so the
             // direct drawing subtracts one rectangle from the other.
             w.ExcludeClipRect({40, 30, 60, 50});
             w.Rectangle({0, 0, W, H});
         },
         [&](QPainter& p) {
             QPainterPath in, out;
             in.addRect(20, 20, 80, 50);
             out.addRect(40, 30, 20, 20);
             fill(p, in.subtracted(out), kBlue);
         }},
        {"clip region, then none", false,
         [](TMetafileWriter& w) {
             Use(w, kNoPen, {BS_SOLID, kGreen});
             const TRectL rects[] = {{10, 10, 50, 50}, {30, 30, 90, 70}};
             w.SelectClipRegion(rects);
             w.Rectangle({0, 0, W, H});
             // Without this the second rectangle would vanish, as it lies wholly right of the
             // region, which ends at x = 90.
             w.RemoveClipRegion();
             w.SelectObject(w.CreateBrush({BS_SOLID, kRed}));
             w.Rectangle({100, 5, 115, 85});
         },
         [&](QPainter& p) {
             QPainterPath a, b, c;
             a.addRect(10, 10, 40, 40), b.addRect(30, 30, 60, 40), c.addRect(100, 5, 15, 80);
             // A union is needed because the rectangles overlap; put into one path they would
             // leave the overlap empty under the odd-even rule.
             fill(p, a.united(b), kGreen);
             fill(p, c, kRed);
         }},
        {"a region without area hides everything", false,
         [](TMetafileWriter& w) {
             Use(w, kNoPen, {BS_SOLID, kGreen});
             // Zero width. An empty region has to hide everything, so the expected picture is
             // blank; taking it for no clipping would turn the picture green.
             const TRectL none[] = {{10, 10, 10, 50}};
             w.SelectClipRegion(none);
             w.Rectangle({0, 0, W, H});
         },
         [](QPainter&) {}},
        {"restore drops the clipping", false,
         [](TMetafileWriter& w) {
             Use(w, kNoPen, {BS_SOLID, kBlue});
             w.SaveDC();
             w.IntersectClipRect({0, 0, 30, 30});
             w.Rectangle({10, 10, 60, 60});
             // -1 means the state saved last. The rectangle after it lies outside the 30 x 30 clip
             // and appears only if the restore also gave back the old clipping.
             w.RestoreDC(-1);
             w.Rectangle({70, 40, 110, 80});
         },
         [&](QPainter& p) {
             QPainterPath a, b;
             a.addRect(10, 10, 20, 20), b.addRect(70, 40, 40, 40);
             fill(p, a, kBlue), fill(p, b, kBlue);
         }},
        {"hatches, opaque and transparent", false,
         [](TMetafileWriter& w) {
             Use(w, kNoPen, {BS_HATCHED, kBlue, HS_CROSS});
             w.SetBkColor(kYellow);
             // In opaque mode the gaps between the hatch lines get the background colour, in
             // transparent mode they keep what was there. The brush is the same for both
             // rectangles, so the mode must be read when drawing and not when creating the brush.
             w.SetBkMode(OPAQUE);
             w.Rectangle({5, 5, 55, 85});
             w.SetBkMode(TRANSPARENT);
             w.Rectangle({65, 5, 115, 85});
         },
         [&](QPainter& p) {
             // Without a pen a rectangle leaves out its right and bottom edge.
             QPainterPath a, b;
             a.addRect(5, 5, 49, 79), b.addRect(65, 5, 49, 79);
             fill(p, a, kYellow);
             p.fillPath(a, QBrush(Q(kBlue), Qt::CrossPattern));
             p.fillPath(b, QBrush(Q(kBlue), Qt::CrossPattern));
         }},
        {"pattern brush", false,
         [&](TMetafileWriter& w) {
             w.SelectObject(w.CreatePen(kNoPen));
             w.SelectObject(w.CreatePatternBrush(quad));
             w.Rectangle({10, 10, 110, 80});
         },
         [&](QPainter& p) {
             QPainterPath r;
             // One pixel less than the 100 x 70 of the script, for the same pen-less rule as in
             // the hatch case.
             r.addRect(10, 10, 99, 69);
             p.fillPath(r, QBrush(quadImage));
         }},
        {"stretched bitmap", false, [&](TMetafileWriter& w) { w.StretchDib({10, 10, 90, 70}, quad); },
         [&](QPainter& p) { p.drawImage(QRectF(10, 10, 80, 60), quadImage); }},
        {"pixels and a pattern blit", false,
         [](TMetafileWriter& w) {
             w.SelectObject(w.CreateBrush({BS_SOLID, kBlue}));
             // Uses the brush alone, so no pen is selected here. The arguments are edges, which
             // makes the blit 40 x 20.
             w.PatBlt({20, 20, 60, 40});
             w.SetPixel(5, 5, kRed);
             w.SetPixel(100, 80, kGreen);
         },
         [](QPainter& p) {
             p.fillRect(20, 20, 40, 20, Q(kBlue));
             p.fillRect(5, 5, 1, 1, Q(kRed));
             p.fillRect(100, 80, 1, 1, Q(kGreen));
         }},
        {"xor mix mode", false,
         [](TMetafileWriter& w) {
             Use(w, kNoPen, {BS_SOLID, kRed});
             w.Rectangle({10, 10, 70, 70});
             w.SelectObject(w.CreateBrush({BS_SOLID, kWhite}));
             // From here on the brush is combined with the picture. White turns the white paper
             // black and the red overlap, from 40, 20 to 70, 70, cyan.
             w.SetROP2(7); // R2_XORPEN
             w.Rectangle({40, 20, 110, 80});
         },
         [](QPainter& p) {
             p.fillRect(10, 10, 60, 60, Q(kRed));
             // Affects only what is painted after it, so the red must be down first.
             p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
             p.fillRect(40, 20, 70, 60, Q(kWhite));
         }},
        {"window scaled twice, region in device pixels", false,
         [](TMetafileWriter& w) {
             Use(w, kNoPen, {BS_SOLID, kGreen});
             // Must come before the extents, which GDI ignores in the fixed mapping modes.
             w.SetMapMode(MM_ANISOTROPIC);
             w.SetWindowOrg(0, 0);
             // A window of 60 x 45 on a viewport of 120 x 90 doubles every coordinate.
             w.SetWindowExt(W / 2, H / 2);
             w.SetViewportOrg(0, 0);
             w.SetViewportExt(W, H);
             // Region coordinates are not scaled: 60 x 90 is the left half of the picture, whereas
             // the rectangle drawn next is 60 x 45 in window units and covers all of it.
             const TRectL left[] = {{0, 0, 60, 90}};
             w.SelectClipRegion(left);
             w.Rectangle({0, 0, W / 2, H / 2});
             w.RemoveClipRegion();
             w.SelectObject(w.CreateBrush({BS_SOLID, kRed}));
             w.Rectangle({40, 10, 50, 20});
         },
         [](QPainter& p) {
             // The region cuts the green at x = 60, so only its bottom row is left out. The red
             // one, 40 to 50 by 10 to 20, is doubled to start at 80, 20 with a side of 20, less
             // the one pixel.
             p.fillRect(0, 0, 60, H - 1, Q(kGreen));
             p.fillRect(80, 20, 19, 19, Q(kRed)); // one device pixel short
         }},
        {"path stroked and filled", true,
         [](TMetafileWriter& w) {
             Use(w, {PS_SOLID, 4, kBlack}, {BS_SOLID, kYellow});
             w.BeginPath();
             w.MoveTo(10, 10);
             w.LineTo(110, 30);
             w.LineTo(50, 80);
             // Draws the third side and joins it to the first, so that corner gets a join like the
             // others, not two caps.
             w.CloseFigure();
             w.EndPath();
             w.StrokeAndFillPath();
         },
         [&](QPainter& p) {
             const QPainterPath t = Poly({{10, 10}, {110, 30}, {50, 80}}, true);
             fill(p, t, kYellow);
             p.strokePath(t, Pen(kBlack, 4));
         }},
        {"path as clipping", true,
         [](TMetafileWriter& w) {
             Use(w, kNoPen, {BS_SOLID, kBlue});
             w.BeginPath();
             const TPointL pts[] = {{60, 5}, {115, 85}, {5, 85}};
             // Between BeginPath and EndPath this adds an outline to the path and paints nothing.
             w.Polygon(pts);
             w.EndPath();
             // Combined with a clip that was the whole picture, which leaves the triangle itself.
             // The rectangle drawn next ends at y = 60, so only the upper part of the triangle
             // turns blue.
             w.SelectClipPath(RGN_AND);
             w.Rectangle({0, 0, W, 60});
         },
         [&](QPainter& p) {
             QPainterPath r;
             r.addRect(0, 0, W, 60);
             fill(p, r.intersected(Poly({{60, 5}, {115, 85}, {5, 85}}, true)), kBlue);
         }},
    };
    for (const Case& c : cases)
        for (bool emf : {false, true}) {
            if (c.emfOnly && !emf) continue;
            SCOPED_TRACE(std::string(c.name) + (emf ? " (emf)" : " (wmf)"));
            std::string name = std::string("shape_") + c.name;
            const QImage ours = Check(name, emf, Write(emf, c.draw));
            // Done after Check has had the name unchanged; it keeps spaces and commas out of the
            // direct drawing's file name.
            for (char& ch : name)
                if (ch == ' ' || ch == ',') ch = '_';
            QImage direct(W, H, QImage::Format_RGB32);
            direct.fill(Qt::white);
            {
                // The inner block ends the painter before the image is saved and compared.
                QPainter p(&direct);
                c.direct(p);
            }
            // Saved before the comparison, so a failing case leaves its expected picture to look
            // at.
            direct.save(QString::fromStdString(OutputPath(name + (emf ? ".emf" : ".wmf") + ".direct.png")));
            EXPECT_EQ(Unmatched(ours, direct), 0);
        }
}

// Text, font and colours as the players read them back: WMF text is
// Windows-1252, so what it cannot hold turns into question marks.
TEST_F(MetafileWriterTest, TextKeepsFontAlignmentAndColours) {
    for (bool emf : {false, true}) {
        SCOPED_TRACE(emf ? "emf" : "wmf");
        const Bytes b = Write(emf, [](TMetafileWriter& w) {
            TMfLogFont f;
            f.Face = "DejaVu Sans";
            // A negative height asks for the height of the characters, a positive one for that of
            // the whole cell; the sign has to survive the round trip.
            f.Height = -20;
            // In tenths of a degree: 450 comes back as the Angle of 45.
            f.Escapement = f.Orientation = 450;
            f.Weight = 700;
            f.Italic = true;
            w.SelectObject(w.CreateFont(f));
            w.SetTextColor(kRed);
            w.SetBkColor(kYellow);
            w.SetBkMode(OPAQUE);
            w.SetTextAlign(TA_CENTER | TA_BOTTOM);
            // Every character here exists in Windows-1252, the euro sign included, so both formats
            // must return it unchanged.
            w.TextOut(50, 60, "Größe 5 €");
            w.SetBkMode(TRANSPARENT);
            // Changes alignment and background mode between the two texts. The first must keep its
            // own values, which shows that state is taken at each call and not at the end of the
            // file.
            w.SetTextAlign(TA_RIGHT);
            w.TextOut(110, 20, "日本");
        });
        TMfPicture picture;
        Check("text", emf, b, &picture);
        // Has to stop the test on failure, since both operations are accessed by index next.
        ASSERT_EQ(picture.Ops.size(), 2u);
        const TMfOp& a = picture.Ops[0];
        EXPECT_EQ(a.Kind, TMfOpKind::Text);
        EXPECT_EQ(a.Text, "Größe 5 €");
        EXPECT_EQ(a.Font.Face, "DejaVu Sans");
        EXPECT_NEAR(a.Font.Height, -20, 0.01);
        EXPECT_NEAR(a.Font.Angle, 45, 0.01);
        EXPECT_EQ(a.Font.Weight, 700);
        EXPECT_TRUE(a.Font.Italic);
        EXPECT_EQ(a.Align, uint32_t(TA_CENTER | TA_BOTTOM));
        EXPECT_NEAR(a.At.X, 50, 0.01);
        EXPECT_NEAR(a.At.Y, 60, 0.01);
        EXPECT_EQ(a.TextColour, kRed);
        EXPECT_EQ(a.BkColour, kYellow);
        EXPECT_TRUE(a.BkOpaque);
        const TMfOp& c = picture.Ops[1];
        // One question mark for each character, not for each of its three UTF-8 bytes.
        EXPECT_EQ(c.Text, emf ? "日本" : "??");
        EXPECT_EQ(c.Align, uint32_t(TA_RIGHT));
        EXPECT_FALSE(c.BkOpaque);
    }
}

// Cell advances reach the file with the character extra added; in EMF a
// character beyond 16 bits takes two code units, the second advancing nothing.
TEST_F(MetafileWriterTest, TextAdvancesCarryTheCharacterExtra) {
    const std::vector<int32_t> advances = {7, 9, 11};
    const Script draw = [&](TMetafileWriter& w) {
        w.SetTextCharExtra(2);
        // Save and restore around a different extra. After the restore 2 counts again, so 7, 9, 11
        // become 9, 11, 13; a writer that didn't save the extra would give 12, 14, 16.
        w.SaveDC();
        w.SetTextCharExtra(5);
        w.RestoreDC();
        // The literal is split before the b because b is a hexadecimal digit and would be read as
        // part of the last escape.
        w.TextOut(10, 20, "a\xF0\x9D\x84\x9E" "b", advances); // a, a musical clef, b
    };
    const Bytes wmf = Write(false, draw);
    const auto recs = WmfRecords(wmf);
    ASSERT_FALSE(recs.empty());
    // WmfRecords leaves out the end record, so the last one is the text.
    const WmfRec& t = recs.back();
    ASSERT_EQ(t.function, META_EXTTEXTOUT);
    // y, x, length, options, "a?b" padded to 4 bytes, then the advances.
    EXPECT_EQ(t.words, (std::vector<int16_t>{20, 10, 3, 0, int16_t('a' | '?' << 8), 'b', 9, 11, 13}));
    Check("text_advances", false, wmf);

    const Bytes emf = Write(true, draw);
    const auto erecs = EmfRecords(emf);
    ASSERT_GE(erecs.size(), 3u);
    // The last record is the end record, the one before it the text; the header makes three.
    const EmfRec& e = erecs[erecs.size() - 2];
    ASSERT_EQ(e.type, uint32_t(EMR_EXTTEXTOUTW));
    // Four for three characters, as the clef takes a surrogate pair in UTF-16.
    ASSERT_EQ(U32(emf, e.at + 44), 4u); // code units
    // The field holds an offset from the start of the record, not of the file. Four advances of 4
    // bytes must then fit into the record.
    const size_t dx = e.at + U32(emf, e.at + 72);
    ASSERT_LE(dx + 16, e.at + e.size);
    EXPECT_EQ(std::vector<uint32_t>({U32(emf, dx), U32(emf, dx + 4), U32(emf, dx + 8), U32(emf, dx + 12)}),
              std::vector<uint32_t>({9, 11, 0, 13}));
    Check("text_advances", true, emf);
}

// A polyline of 40,000 points: several WMF records that share their end
// points, one EMF record. A polygon that long is its outline in WMF.
TEST_F(MetafileWriterTest, LongPolylinesSplitInWmfAndStayWholeInEmf) {
    std::vector<TPointL> pts(40000);
    // Forty rows of 1000 points in a zigzag: x runs from 10 to 1009 and y up to 395, inside the
    // 1100 x 420 picture and far from the 16-bit limits. Neighbouring points always differ, so a
    // lost or doubled one shows.
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = {int32_t(i % 1000) + 10, int32_t(i / 1000 * 10 + i % 2 * 5)};
    for (bool polygon : {false, true}) {
        SCOPED_TRACE(polygon ? "polygon" : "polyline");
        const Script draw = [&](TMetafileWriter& w) {
            Use(w, {PS_SOLID, 0, kBlue}, {BS_SOLID, kRed});
            if (polygon) w.Polygon(pts);
            else w.Polyline(pts);
        };
        std::vector<TPointL> expected = pts;
        // As an outline the polygon has to return to its first point, which the polyline record
        // doesn't do by itself.
        if (polygon) expected.push_back(pts.front());
        const Bytes wmf = Write(false, draw, 1100, 420);
        std::vector<std::vector<TPointL>> pieces;
        for (const WmfRec& r : WmfRecords(wmf, 1100, 420)) {
            EXPECT_NE(r.function, META_POLYGON);
            if (r.function != META_POLYLINE) continue;
            // Read back as unsigned, because a count above 32767 looks negative in the signed
            // words.
            const size_t n = size_t(uint16_t(r.words[0]));
            EXPECT_LE(n, WmfMaxPoints);
            // The count and two words per point, x before y. It has to hold before the points are
            // read below.
            ASSERT_EQ(r.words.size(), 1 + 2 * n);
            pieces.emplace_back();
            for (size_t i = 0; i < n; ++i) pieces.back().push_back({r.words[1 + 2 * i], r.words[2 + 2 * i]});
        }
        // Makes sure that the file really was split; the joining below would pass trivially with
        // one piece.
        ASSERT_GE(pieces.size(), 2u);
        std::vector<TPointL> joined = pieces[0];
        for (size_t k = 1; k < pieces.size(); ++k) {
            EXPECT_EQ(pieces[k].front().X, joined.back().X) << "piece " << k << " starts where the last ended";
            EXPECT_EQ(pieces[k].front().Y, joined.back().Y);
            // Leaves out the first point of each later piece, which repeats the end of the one
            // before. The sum must be exactly the points that were put in.
            joined.insert(joined.end(), pieces[k].begin() + 1, pieces[k].end());
        }
        ASSERT_EQ(joined.size(), expected.size());
        for (size_t i = 0; i < joined.size(); ++i)
            ASSERT_TRUE(joined[i].X == expected[i].X && joined[i].Y == expected[i].Y) << "point " << i;
        TMfPicture played;
        Check(polygon ? "long_polygon" : "long_polyline", false, wmf, &played);
        // The pieces of a split polygon are open lines, and filling each of them would paint areas
        // the polygon doesn't have.
        for (const TMfOp& op : played.Ops) EXPECT_FALSE(op.Fill) << "the outline only";

        const Bytes emf = Write(true, draw, 1100, 420);
        int whole = 0;
        for (const EmfRec& r : EmfRecords(emf, 1100, 420))
            if (r.type == (polygon ? EMR_POLYGON16 : EMR_POLYLINE16)) {
                // The point count follows the 8 bytes of type and size and the 16 of the bounds.
                EXPECT_EQ(U32(emf, r.at + 24), 40000u);
                ++whole;
            }
        EXPECT_EQ(whole, 1);
        Check(polygon ? "long_polygon" : "long_polyline", true, emf, &played);
        ASSERT_EQ(played.Ops.size(), 1u);
        // Kept as one record, the polygon is still filled, unlike in the WMF; the polyline isn't
        // in either.
        EXPECT_EQ(played.Ops[0].Fill, polygon);
    }
}

// WMF fields hold 16 bits: what passes them is clamped to +-32767, never
// wrapped; the EMF keeps 32 bits.
TEST_F(MetafileWriterTest, WmfCoordinatesClampWhereEmfKeepsThem) {
    struct Case {
        const char* what;
        Script draw;
        uint16_t function;
        // The expected parameters in file order. WMF stores most of them backwards: a rectangle is
        // bottom, right, top, left, and a line is y before x, while the points of a polyline stay
        // x, y.
        std::vector<int16_t> words;
    } cases[] = {
        {"line", [](TMetafileWriter& w) { w.LineTo(100000, -100000); }, META_LINETO, {-32767, 32767}},
        {"rectangle", [](TMetafileWriter& w) { w.Rectangle({-70000, 5, 100000, 40000}); }, META_RECTANGLE,
         {32767, 32767, 5, -32767}},
        {"window extent", [](TMetafileWriter& w) { w.SetWindowExt(65536, 10); }, META_SETWINDOWEXT, {10, 32767}},
        {"pen width", [](TMetafileWriter& w) { w.CreatePen({PS_SOLID, 100000, 0}); }, META_CREATEPENINDIRECT,
         {0, 32767, 0, 0, 0}},
        {"polyline point", [](TMetafileWriter& w) {
             const TPointL pts[] = {{0, 0}, {100000, 32768}};
             w.Polyline(pts);
         },
         META_POLYLINE, {2, 0, 0, 32767, 32767}},
        {"pattern blit side", [](TMetafileWriter& w) { w.PatBlt({-40000, 0, 40000, 10}); }, META_PATBLT,
         {int16_t(PATCOPY & 0xFFFF), int16_t(PATCOPY >> 16), 10, 32767, 0, -32767}},
    };
    // Shortening to 16 bits would give plausible but wrong numbers: 100000 would become -31072 and
    // an extent of 65536 would become 0. The width of the blit, 80000, is clamped as well as its
    // left edge. Negative values stop at -32767, not -32768.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes b = Write(false, c.draw);
        const auto recs = WmfRecords(b);
        ASSERT_FALSE(recs.empty());
        EXPECT_EQ(recs.back().function, c.function);
        EXPECT_EQ(recs.back().words, c.words);
        Check(std::string("clamped_") + c.what, false, b);
    }
    const Bytes emf = Write(true, [](TMetafileWriter& w) { w.LineTo(100000, -100000); });
    const auto recs = EmfRecords(emf);
    // Header, line and end record.
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[1].type, uint32_t(EMR_LINETO));
    EXPECT_EQ(int32_t(U32(emf, recs[1].at + 8)), 100000);
    EXPECT_EQ(int32_t(U32(emf, recs[1].at + 12)), -100000);
}

// Handles are the players' object indices: the lowest free one (from 0 in
// WMF, from 1 in EMF), so a freed index is taken again and the header
// counts the most objects alive at once.
TEST_F(MetafileWriterTest, ObjectIndicesFollowThePlayersTable) {
    for (bool emf : {false, true}) {
        SCOPED_TRACE(emf ? "emf" : "wmf");
        // Index 0 of an EMF table stands for the metafile itself, so objects start at 1.
        const uint32_t first = emf ? 1 : 0;
        const Bytes b = Write(emf, [&](TMetafileWriter& w) {
            EXPECT_EQ(w.CreatePen({PS_NULL, 0, 0}), first);
            const TMfHandle red = w.CreateBrush({BS_SOLID, kRed});
            EXPECT_EQ(red, first + 1);
            EXPECT_EQ(w.CreateBrush({BS_SOLID, kBlue}), first + 2);
            w.DeleteObject(red);
            // The freed handle must be refused now, because the next object created takes its
            // index and the old handle would then silently mean that one.
            EXPECT_THROW(w.SelectObject(red), EInvalidOperation);
            const TMfHandle green = w.CreateBrush({BS_SOLID, kGreen});
            EXPECT_EQ(green, red);
            // Selects the null pen made first, so the rectangle has no outline.
            w.SelectObject(first);
            w.SelectObject(green);
            w.Rectangle({10, 10, 50, 50});
        });
        if (emf) {
            EmfRecords(b);
            // Four objects were created but only three were alive at once; with index 0 that makes
            // 4, where counting creations would give 5.
            EXPECT_EQ(U16(b, 56), 4) << "handles, index 0 included";
        } else {
            WmfRecords(b);
            // Offset 10 of the standard header, after the 22 placeable bytes. WMF has no reserved
            // index, so the count is the plain 3.
            EXPECT_EQ(U16(b, 22 + 10), 3) << "objects";
        }
        const QImage ours = Check("object_indices", emf, b);
        // A point inside the rectangle. Green shows that the player, too, put the new brush into
        // the freed place; red or blue would mean the indices had drifted apart.
        EXPECT_EQ(ours.pixel(30, 30), 0xFF00FF00);
    }
}

// Misuse is refused by name instead of writing a file the players refuse.
TEST_F(MetafileWriterTest, MisuseThrows) {
    struct Case {
        const char* what;
        bool emf;
        // The whole call must throw by itself: Finish is not called afterwards, so an error
        // reported only there would not count.
        Script call;
    } cases[] = {
        {"path in a WMF", false, [](TMetafileWriter& w) { w.BeginPath(); }},
        {"clip path in a WMF", false, [](TMetafileWriter& w) { w.SelectClipPath(RGN_AND); }},
        {"metric mapping", true, [](TMetafileWriter& w) { w.SetMapMode(MM_LOMETRIC); }},
        {"restore by level", false, [](TMetafileWriter& w) { w.RestoreDC(1); }},
        {"pattern style without a bitmap", true, [](TMetafileWriter& w) { w.CreateBrush({BS_PATTERN, 0, 0}); }},
        {"advances that do not match", true,
         [](TMetafileWriter& w) { w.TextOut(0, 0, "abc", std::vector<int32_t>{1, 2}); }},
        {"counts past the points", false,
         [](TMetafileWriter& w) {
             const TPointL pts[] = {{0, 0}, {1, 1}};
             // Asks for three points where there are two.
             const uint32_t counts[] = {3};
             w.PolyPolygon(pts, counts);
         }},
        {"a call after Finish", true, [](TMetafileWriter& w) { w.Finish(), w.LineTo(1, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s;
        auto w = Writer(c.emf, s);
        EXPECT_THROW(c.call(*w), EInvalidOperation);
    }
    TMemoryStream s;
    // A picture without width is refused in the constructor already, before there is anything to
    // draw on.
    EXPECT_THROW(TEmfWriter(s, 0, 10), EInvalidOperation);
}

// A stream that takes only part of the file, or fails outright.
class TShortStream : public TMemoryStream {
public:
    // budget is the number of bytes the stream still takes. raise chooses what happens to a write
    // that goes beyond it: an exception with nothing of it stored, or a part stored and a smaller
    // count returned.
    TShortStream(int64_t budget, bool raise) : FBudget(budget), FRaise(raise) {}
    int64_t Write(const void* buffer, int64_t count) override {
        if (count > FBudget && FRaise) throw EInOutError("disk full");
        // With a budget of 10 a write of 22 bytes stores 10 and returns 10, and later writes
        // return 0. A caller notices only by comparing the result with what it asked for.
        const int64_t n = std::min(count, FBudget);
        FBudget -= n;
        return TMemoryStream::Write(buffer, n);
    }

private:
    int64_t FBudget;
    bool FRaise;
};

TEST_F(MetafileWriterTest, AStreamThatFailsHalfWayRaisesWriteError) {
    const Script draw = [](TMetafileWriter& w) {
        Use(w, {PS_SOLID, 2, kBlue}, {BS_SOLID, kRed});
        // Enough records for the budget of half the file to run out among them and not in the
        // header.
        for (int i = 0; i < 50; ++i) w.Rectangle({i, i, i + 20, i + 20});
    };
    for (bool emf : {false, true}) {
        // The length of the same drawing on a stream without a limit, from which the budgets are
        // derived.
        const size_t whole = Write(emf, draw).size();
        // Nothing at all, a part of the header, about half of the records, and all but the last
        // byte.
        for (int64_t budget : {int64_t(0), int64_t(10), int64_t(whole / 2), int64_t(whole - 1)})
            for (bool raise : {false, true}) {
                SCOPED_TRACE(testing::Message() << (emf ? "emf" : "wmf") << " after " << budget << " bytes"
                                                << (raise ? ", raising" : ""));
                TShortStream s(budget, raise);
                auto w = Writer(emf, s);
                // Outside the expectation on purpose: drawing must not raise, the failure has to
                // come from Finish. Both a short count and the stream's own EInOutError must
                // arrive there as EWriteError.
                draw(*w);
                EXPECT_THROW(w->Finish(), EWriteError);
            }
        // A budget of exactly the file's length, raising on the first byte beyond it. It passes
        // only if Finish writes no byte twice, for instance to correct the header afterwards.
        TShortStream enough(int64_t(whole), true);
        auto w = Writer(emf, enough);
        draw(*w);
        EXPECT_NO_THROW(w->Finish());
        EXPECT_EQ(enough.Size(), int64_t(whole));
    }
}

} // namespace
