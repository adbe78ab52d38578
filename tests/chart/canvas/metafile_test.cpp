// Recordings written as WMF and EMF files through the metafile device: the
// files keep their formats' layouts, play back through our players, are
// rendered by the outside tools (wmf2gd; emf2svg-conv then rsvg-convert)
// without an error, and away from text our raster of them equals the
// drawing made directly. Files and rasters land in test-output/.
#include "chart/base/picture.h"
#include "chart/canvas/canvascard.h"
#include "chart/canvas/metafiledevice.h"
#include "chart/canvas/metafileplay.h"
#include "chart/canvas/plotcanvas3d.h"
#include "chart/canvas/qpdevice.h"
#include "chart/canvas/recordcanvas.h"
#include "chart/chartenv.h"
#include "io/metafile/metafilecheck.h"
#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/metafile/metafile.h"
#include "io/metafile/mfwrite.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "qtglue/metafilepainter.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <tuple>

namespace sx {
namespace {

namespace mf = metafile;
using Bytes = std::vector<uint8_t>;
using Script = std::function<void(TPlotDevice&)>;

Bytes Written(const std::shared_ptr<const TRecording>& recording, bool emf) {
    TMemoryStream s;
    TMetafile(recording, emf).SaveToStream(s);
    return s.Data();
}

Bytes Written(const Script& draw, bool emf, int w = 120, int h = 90) {
    TRecordCanvas recorder(w, h);
    draw(recorder);
    return Written(recorder.Finish(), emf);
}

// The card drawn through a canvas onto a recording of w x h.
std::shared_ptr<const TRecording> RecordedCard(int w, int h) {
    TRecordCanvas recorder(w, h);
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&recorder);
    canvas.BeginDrawing(recorder, nullptr, clWhite, false, {0, 0, w, h});
    CardMeasures unused;
    DrawCard(canvas, unused);
    canvas.EndDrawing(recorder, recorder, {0, 0, w, h});
    return recorder.Finish();
}

uint16_t U16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | uint32_t(U16(b, at + 2)) << 16; }

struct Record {
    uint32_t type; // WMF function or EMF record type
    size_t at, size;
};

// The records after the layout checks: a WMF's without its end record, an
// EMF's with its header and end record.
std::vector<Record> Records(const Bytes& b, bool emf, int w, int h) {
    std::vector<Record> recs;
    if (!emf) {
        if (b.size() < 46) return ADD_FAILURE() << "a WMF of " << b.size() << " bytes", recs;
        EXPECT_EQ(U32(b, 0), 0x9AC6CDD7u); // D7 CD C6 9A
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2) sum ^= U16(b, i);
        EXPECT_EQ(U16(b, 20), sum) << "header checksum";
        EXPECT_EQ(int16_t(U16(b, 10)), w);
        EXPECT_EQ(int16_t(U16(b, 12)), h);
        EXPECT_EQ(size_t(U32(b, 28)) * 2, b.size() - 22) << "size in words";
        for (size_t at = 40; at + 6 <= b.size();) {
            const size_t words = U32(b, at);
            if (words < 3 || at + words * 2 > b.size()) return ADD_FAILURE() << "record at " << at, recs;
            if (U16(b, at + 4) == mf::META_EOF) {
                EXPECT_EQ(words, 3u);
                EXPECT_EQ(at + 6, b.size()) << "the end record ends the file";
                return recs;
            }
            recs.push_back({U16(b, at + 4), at, words * 2});
            at += words * 2;
        }
        ADD_FAILURE() << "no end record";
        return recs;
    }
    if (b.size() < 108) return ADD_FAILURE() << "an EMF of " << b.size() << " bytes", recs;
    EXPECT_EQ(U32(b, 0), uint32_t(mf::EMR_HEADER));
    EXPECT_EQ(std::string(b.begin() + 40, b.begin() + 44), " EMF");
    EXPECT_EQ(U32(b, 48), b.size()) << "nBytes";
    EXPECT_EQ(int32_t(U32(b, 16)), w - 1) << "bounds";
    EXPECT_EQ(int32_t(U32(b, 20)), h - 1);
    for (size_t at = 0; at + 8 <= b.size();) {
        const uint32_t type = U32(b, at), size = U32(b, at + 4);
        if (size < 8 || size % 4 || at + size > b.size()) return ADD_FAILURE() << "record at " << at, recs;
        recs.push_back({type, at, size});
        at += size;
    }
    EXPECT_EQ(U32(b, 52), recs.size()) << "nRecords";
    EXPECT_TRUE(!recs.empty() && recs.back().type == mf::EMR_EOF) << "the end record ends the file";
    return recs;
}

int Count(const std::vector<Record>& recs, uint32_t type) {
    return int(std::count_if(recs.begin(), recs.end(), [&](const Record& r) { return r.type == type; }));
}

std::string OutputPath(std::string name) {
    for (char& ch : name)
        if (ch == ' ' || ch == ',' || ch == ':') ch = '_';
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    return SELTRIX_BINARY_DIR "/test-output/" + name;
}

using mfcheck::Check;
using mfcheck::Ours;

bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Pixels of a without a pixel of the same colour in b within one pixel
// around them, both ways and outside the masks: two rasterisers may put an
// edge half a pixel apart.
// The unmatched pixels are marked red on a grey copy of a, saved as diff.
int Unmatched(const QImage& a, const QImage& b, std::initializer_list<TRect> masks = {}, const std::string& diff = {}) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    QImage marks = a.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    int off = 0;
    for (const auto& [p, q] : {std::pair{&a, &b}, std::pair{&b, &a}})
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x) {
                bool near = std::any_of(masks.begin(), masks.end(), [&](const TRect& r) { return Inside(r, x, y); });
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = q->valid(x + dx, y + dy) && q->pixel(x + dx, y + dy) == p->pixel(x, y);
                off += !near;
                if (!near) marks.setPixel(x, y, qRgb(255, 0, 0));
            }
    if (off && !diff.empty()) marks.save(QString::fromStdString(OutputPath(diff)));
    return off;
}

struct MetafileDeviceTest : ::testing::Test {
    void SetUp() override { test::EnsureChartLibrary(); }
};

TEST_F(MetafileDeviceTest, TheCardWrittenAsWmfAndEmfEqualsTheDirectDrawingAwayFromText) {
    TQtDevice direct(400, 240);
    TPlotCanvas3D canvas;
    canvas.AttachDevice(&direct);
    canvas.BeginDrawing(direct, nullptr, clWhite, false, {0, 0, 400, 240});
    CardMeasures m;
    DrawCard(canvas, m);
    canvas.EndDrawing(direct, direct, {0, 0, 400, 240});
    const QImage expected = direct.Image()->copy();
    const CardTextBoxes texts = CardTexts(m, 6);

    const auto card = RecordedCard(400, 240);
    for (bool emf : {false, true}) {
        SCOPED_TRACE(emf ? "emf" : "wmf");
        const Bytes b = Written(card, emf);
        Records(b, emf, 400, 240);
        const QImage ours = Check("card", emf, b);
        // The players draw a line's last pixel, which shows where the mix
        // mode lines end on white.
        EXPECT_EQ(Unmatched(ours, expected, {texts.centred, texts.rotated, {160, 60, 161, 100}}), 0);
    }
}


// A scene drawn onto a device, and what its files must hold.
struct Scene {
    const char* name;
    Script draw;
    std::vector<TRect> text; // boxes the comparison leaves out
    std::function<void(const std::vector<Record>&, bool emf)> records;
    // Pixels allowed apart: the players draw the last pixel of a line (an
    // arc's end) and cut clip rows a pixel differently where shapes meet.
    int slack;
};

TDeviceBrush Solid(TColor c) { return {gdi::BS_SOLID, c, gdi::HS_HORIZONTAL, nullptr}; }

const TPoint kStar[] = {{60, 5}, {80, 80}, {10, 30}, {110, 30}, {40, 80}};

void OutlinedText(TPlotDevice& d) {
    d.SelectFont({"DejaVu Sans", -40, 700});
    d.SelectPen({gdi::PS_SOLID, 1, clBlue});
    d.SelectBrush(Solid(clYellow));
    d.SetBkMode(gdi::TRANSPARENT);
    d.BeginPath();
    d.TextOut(10, 5, "Ab");
    d.EndPath();
    d.StrokeAndFillPath();
}

// Each scene, written and played back, paints as it was drawn directly.
TEST_F(MetafileDeviceTest, ScenesPaintAsDrawnDirectly) {
    TDeviceImage quad{2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}};
    const auto pattern = std::make_shared<const TDeviceImage>(quad);
    const Scene scenes[] = {
        {"ring sector and pie",
         [](TPlotDevice& d) {
             TPlotCanvas3D c;
             c.AttachDevice(&d);
             d.SelectBrush(Solid(clBlue));
             c.DonutSlice(60, 45, 50, 40, 0.3, 2.5, 40);
             d.SelectBrush(Solid(clRed));
             d.Pie({70, 50, 118, 88}, {118, 70}, {70, 70});
         },
         {},
         [](const std::vector<Record>& recs, bool emf) {
             // The ring is a path in EMF, a polygon in WMF; no rectangle
             // inside a path.
             EXPECT_EQ(Count(recs, emf ? uint32_t(mf::EMR_BEGINPATH) : uint32_t(mf::META_POLYPOLYGON)), 1);
             EXPECT_EQ(Count(recs, emf ? uint32_t(mf::EMR_RECTANGLE) : uint32_t(mf::META_RECTANGLE)), 0);
         }, 0},
        {"arc to, then on from its end",
         [](TPlotDevice& d) {
             d.SelectPen({gdi::PS_SOLID, 1, clBlack});
             d.MoveTo(5, 80);
             d.ArcTo({20, 10, 100, 70}, {100, 40}, {60, 10}, TArcDirection::CounterClockwise);
             d.LineTo(115, 5);
             d.ArcTo({30, 30, 90, 85}, {30, 57}, {90, 57}, TArcDirection::Clockwise);
             d.LineTo(5, 5);
         },
         {}, {}, 1},
        {"outlined text",
         OutlinedText, {{0, 0, 120, 60}},
         [](const std::vector<Record>& recs, bool emf) {
             // EMF: the glyphs' outlines in a path; WMF: plain text.
             EXPECT_EQ(Count(recs, emf ? uint32_t(mf::EMR_EXTTEXTOUTW) : uint32_t(mf::META_EXTTEXTOUT)), emf ? 0 : 1);
             if (emf) {
                 EXPECT_GT(Count(recs, mf::EMR_POLYGON16), 2);
             }
         }, 0},
        {"clipping path, a widened path",
         [](TPlotDevice& d) {
             d.BeginPath();
             d.Ellipse({5, 5, 75, 85});
             d.Polygon(kStar);
             d.EndPath();
             d.SelectClipPath();
             d.SelectBrush(Solid(clLime));
             d.PatBlt({0, 0, 120, 90});
             d.SelectClipRegion(std::nullopt);
             d.SelectPen({gdi::PS_SOLID, 7, clBlack, true, gdi::PS_ENDCAP_FLAT, gdi::PS_JOIN_MITER});
             d.BeginPath();
             d.MoveTo(80, 10);
             d.LineTo(110, 45);
             d.LineTo(80, 80);
             d.EndPath();
             d.WidenPath();
             d.SelectBrush(Solid(clRed));
             d.FillPath();
         },
         {},
         [](const std::vector<Record>& recs, bool emf) {
             // WMF: the path's region, then the region that lifts clipping.
             EXPECT_EQ(Count(recs, emf ? uint32_t(mf::EMR_SELECTCLIPPATH) : uint32_t(mf::META_SELECTCLIPREGION)), emf ? 1 : 2);
         }, 0},
        {"clipped by shapes",
         [](TPlotDevice& d) {
             d.SelectBrush(Solid(clBlue));
             d.IntersectClip({TClipShape::RoundRect, {5, 5, 115, 85}, 40, 30, {}, false});
             d.IntersectClip({TClipShape::PolygonSet, {}, 0, 0,
                              {std::vector<TPoint>(std::begin(kStar), std::end(kStar))}, false});
             d.PatBlt({0, 0, 120, 90});
             d.SelectClipRegion(TDeviceRegion{{{TClipShape::Ellipse, {70, 40, 118, 88}, 0, 0, {}, false},
                                               {TClipShape::Rect, {60, 0, 100, 90}, 0, 0, {}, false}}});
             d.SelectBrush(Solid(clRed));
             d.PatBlt({0, 0, 120, 90});
         },
         {}, {}, 1},
        {"mix modes",
         [](TPlotDevice& d) {
             d.SelectPen({gdi::PS_NULL});
             d.SelectBrush(Solid(clTeal));
             d.Rectangle({0, 0, 120, 45});
             for (int rop = 1; rop <= 16; ++rop) {
                 d.SetROP2(rop);
                 d.SelectBrush(Solid(rop % 2 ? clYellow : clFuchsia));
                 d.Rectangle({rop * 7 - 5, 5, rop * 7, 85});
             }
         },
         {}, {}, 0},
        {"pattern brush and image",
         [&](TPlotDevice& d) {
             d.SelectPen({gdi::PS_NULL});
             d.SelectBrush({gdi::BS_PATTERN, clBlack, 0, pattern});
             d.Rectangle({10, 10, 60, 80});
             d.StretchImage({70, 10, 110, 80}, quad);
         },
         {}, {}, 0},
        {"an image in a quadrilateral",
         [&](TPlotDevice& d) {
             // 12 x 8 pixels of their own colours: a polygon each in the files.
             static const TDeviceImage cells = [] {
                 TDeviceImage t{12, 8, {}, false};
                 for (uint32_t i = 0; i < 96; ++i) t.Pixels.push_back(0x0A1428u * i & 0xFFFFFFu);
                 return t;
             }();
             d.SelectPen({gdi::PS_SOLID, 1, clBlack});
             d.StretchImageToQuad({TPoint{10, 10}, {110, 20}, {90, 80}, {20, 70}}, cells, {0, 0, 12, 8});
             d.Rectangle({2, 74, 14, 86});
         },
         {},
         [](const std::vector<Record>& recs, bool emf) {
             EXPECT_EQ(Count(recs, emf ? uint32_t(mf::EMR_POLYGON16) : uint32_t(mf::META_POLYGON)), 96);
         }, 0},
        {"a mapping of its own",
         [](TPlotDevice& d) {
             d.SetMapMode(gdi::MM_ANISOTROPIC);
             d.SetWindowOrg(10, 10);
             d.SetWindowExt(100, 100);
             d.SetViewportExt(150, 150);
             d.SelectPen({gdi::PS_SOLID, 4, clBlack, true, gdi::PS_ENDCAP_SQUARE, gdi::PS_JOIN_MITER});
             d.SelectBrush(Solid(clRed));
             d.Rectangle({20, 20, 60, 60});
             d.SetMapMode(gdi::MM_TEXT);
             d.SetViewportOrg(5, 0);
             d.SelectBrush(Solid(clBlue));
             d.Ellipse({80, 50, 110, 80});
         },
         {}, {}, 0},
    };
    for (const Scene& scene : scenes) {
        TQtDevice direct(120, 90);
        scene.draw(direct);
        for (bool emf : {false, true}) {
            SCOPED_TRACE(std::string(scene.name) + (emf ? " (emf)" : " (wmf)"));
            const Bytes b = Written(scene.draw, emf);
            const auto recs = Records(b, emf, 120, 90);
            if (scene.records) scene.records(recs, emf);
            const QImage ours = Check(std::string("scene_") + scene.name, emf, b);
            direct.Image()->save(QString::fromStdString(OutputPath(std::string("scene_") + scene.name + ".direct.png")));
            const TRect none{0, 0, 0, 0};
            const TRect text = scene.text.empty() ? none : scene.text[0];
            EXPECT_LE(Unmatched(ours, *direct.Image(), {text},
                                std::string("scene_") + scene.name + (emf ? ".emf" : ".wmf") + ".diff.png"),
                      scene.slack);
        }
    }
}

// A brush with the brush dialog's "Fill 40%" pattern: black ink on nothing.
void Fill40(TChartBrush& brush) {
    QImage ink(8, 8, QImage::Format_ARGB32);
    ink.fill(0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x + y) % 2 == 0 && !(x % 4 == 0 && y % 4 == 0)) ink.setPixel(x, y, qRgb(0, 0, 0));
    brush.Image().SetImage(ink);
}

// How many pixels of the box are red, yellow and anything else.
struct Colours {
    int red = 0, yellow = 0, other = 0;
};
Colours Count(const QImage& image, const TRect& box) {
    Colours c;
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            if (p == 0xFF0000) ++c.red;
            else if (p == 0xFFFF00) ++c.yellow;
            else ++c.other;
        }
    return c;
}

// A pattern brush paints its ink in the brush colour on the back colour,
// drawn directly and in both metafiles as the outside tools render them.
TEST_F(MetafileDeviceTest, PatternBrushesPaintInTheBrushColourOnTheBackColour) {
    TChartBrush brush;
    Fill40(brush);
    const auto draw = [&](TPlotDevice& d) {
        TPlotCanvas3D c;
        c.AttachDevice(&d);
        d.SelectPen({gdi::PS_NULL});
        c.AssignBrushColor(brush, clRed, clYellow);
        d.Rectangle({8, 8, 112, 82});
    };
    const TRect inside{16, 16, 104, 72};
    TQtDevice direct(120, 90);
    draw(direct);
    // 7 of 16 pixels are ink, in the red of the brush; the rest yellow.
    const Colours probe = Count(*direct.Image(), inside);
    EXPECT_EQ(probe.other, 0);
    EXPECT_EQ(probe.red * 9, probe.yellow * 7);
    for (const auto& [x, y, want] : {std::tuple{17, 17, 0xFF0000u}, {16, 16, 0xFFFF00u}, {18, 17, 0xFFFF00u}})
        EXPECT_EQ(direct.Image()->pixel(x, y) & 0xFFFFFFu, want) << x << "," << y;
    for (bool emf : {false, true}) {
        SCOPED_TRACE(emf ? "emf" : "wmf");
        const Bytes b = Written(draw, emf);
        const std::string name = "pattern_fill40";
        const QImage ours = Check(name, emf, b);
        const Colours played = Count(ours, inside);
        EXPECT_EQ(played.other, 0);
        EXPECT_EQ(played.red * 9, played.yellow * 7);
        const std::string file = OutputPath(name + (emf ? ".emf" : ".wmf"));
        if (emf && mfcheck::Have("rsvg-convert")) {
            // emf2svg-conv names the pattern as fill="#id" where SVG wants
            // url(#id), and rsvg paints such a fill black: render the SVG
            // with the reference mended.
            std::ifstream in(file + ".svg");
            std::string svg((std::istreambuf_iterator<char>(in)), {});
            const std::string bad = "fill=\"#img-1-ref\"";
            const size_t at = svg.find(bad);
            ASSERT_NE(at, std::string::npos) << svg;
            svg.replace(at, bad.size(), "fill=\"url(#img-1-ref)\"");
            std::ofstream(file + ".mended.svg") << svg;
            const std::string cmd = "rsvg-convert -o '" + file + ".outside.png' '" + file + ".mended.svg'";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
        const QImage outside(QString::fromStdString(file + ".outside.png"));
        if (outside.isNull()) continue; // the tool is missing: said by Check
        // The outside renderings may scale: both colours, and no black.
        const QImage scaled = outside.convertToFormat(QImage::Format_RGB32).scaled(120, 90);
        const Colours rendered = Count(scaled, inside);
        EXPECT_GT(rendered.red, inside.Right - inside.Left);
        EXPECT_GT(rendered.yellow, inside.Right - inside.Left);
        int black = 0;
        for (int y = inside.Top; y < inside.Bottom; ++y)
            for (int x = inside.Left; x < inside.Right; ++x) black += (scaled.pixel(x, y) & 0xFFFFFF) == 0;
        EXPECT_EQ(black, 0);
    }
}

// A stream that takes only so many bytes.
class ShortStream : public TMemoryStream {
public:
    explicit ShortStream(int64_t budget) : FBudget(budget) {}
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t n = std::min(count, FBudget);
        FBudget -= n;
        return TMemoryStream::Write(buffer, n);
    }

private:
    int64_t FBudget;
};

// A long recorded polyline reaches the WMF as records that share their end
// points, with coordinates beyond 16 bits clamped; the EMF keeps it whole.
// A stream that fails half way raises EWriteError.
TEST_F(MetafileDeviceTest, LongPolylinesSplitInWmfClampAndStreamFailuresRaise) {
    std::vector<TPoint> line(40000);
    for (size_t i = 0; i < line.size(); ++i) line[i] = {int(i % 200), int(i / 400)};
    line.back() = {100000, 50};
    TRecordCanvas recorder(200, 100);
    recorder.Polyline(line);
    const auto recording = recorder.Finish();

    const Bytes wmf = Written(recording, false);
    std::vector<TPoint> joined;
    int parts = 0;
    for (const Record& r : Records(wmf, false, 200, 100)) {
        if (r.type != mf::META_POLYLINE) continue;
        ++parts;
        const int n = int16_t(U16(wmf, r.at + 6));
        for (int i = 0; i < n; ++i) {
            const TPoint p{int16_t(U16(wmf, r.at + 8 + 4 * size_t(i))), int16_t(U16(wmf, r.at + 10 + 4 * size_t(i)))};
            if (i == 0 && !joined.empty()) {
                EXPECT_EQ(p, joined.back()) << "record " << parts << " starts where the last one ended";
                continue;
            }
            joined.push_back(p);
        }
    }
    EXPECT_GE(parts, 2);
    ASSERT_EQ(joined.size(), line.size());
    EXPECT_EQ(joined.back(), (TPoint{32767, 50}));
    EXPECT_TRUE(std::equal(line.begin(), line.end() - 1, joined.begin()));

    const Bytes emf = Written(recording, true);
    const auto recs = Records(emf, true, 200, 100);
    EXPECT_EQ(Count(recs, mf::EMR_POLYLINE) + Count(recs, mf::EMR_POLYLINE16), 1);

    for (bool enhanced : {false, true}) {
        const size_t whole = (enhanced ? emf : wmf).size();
        for (int64_t budget : {int64_t(0), int64_t(whole / 2), int64_t(whole - 1)}) {
            ShortStream s(budget);
            EXPECT_THROW(TMetafile(recording, enhanced).SaveToStream(s), EWriteError) << budget;
        }
    }
}

// Font records carry the chart's font names, whichever font we measure with.
TEST_F(MetafileDeviceTest, FontRecordsCarryTheChartsFontNames) {
    const Script texts = [](TPlotDevice& d) {
        d.SelectFont({"Verdana", -12, 400});
        d.TextOut(5, 5, "Ab");
        d.SelectFont({"Courier New", -20, 700});
        d.TextOut(5, 40, "Ab");
    };
    const Bytes wmf = Written(texts, false), emf = Written(texts, true);
    for (const std::string name : {"Verdana", "Courier New"}) {
        Bytes wide;
        for (char c : name) wide.push_back(uint8_t(c)), wide.push_back(0);
        EXPECT_NE(std::search(wmf.begin(), wmf.end(), name.begin(), name.end()), wmf.end()) << name;
        EXPECT_NE(std::search(emf.begin(), emf.end(), wide.begin(), wide.end()), emf.end()) << name;
    }
    Check("font_names", false, wmf);
    Check("font_names", true, emf);
}

// Files read back as device calls draw as the recording they were written
// from, at its size and stretched; only the card's ring sector, a path the
// files hold as polygons, may lie a pixel apart.
TEST_F(MetafileDeviceTest, TheCardsFilesReadBackDrawAsItsRecording) {
    const auto card = RecordedCard(400, 240);
    // Spaced text, whose extra an EMF holds only in the advances.
    TRecordCanvas spaced(400, 240);
    spaced.SelectFont({"DejaVu Sans", -20, 400});
    spaced.SetTextCharExtra(7);
    spaced.TextOut(20, 20, "Spaced");
    spaced.SetTextCharExtra(-2);
    spaced.TextOut(20, 80, "Tight \xC3\xA9");
    const auto text = spaced.Finish();
    for (const auto& [recording, emf] : {std::pair{card, false}, std::pair{card, true}, std::pair{text, true}}) {
        SCOPED_TRACE(std::string(emf ? "emf" : "wmf") + (recording == text ? " text" : " card"));
        const Bytes bytes = Written(recording, emf);
        const std::shared_ptr<const TRecording> read = RecordingOfMetafile(bytes.data(), bytes.size());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Bounds(), recording->Bounds());
        const struct {
            TRect dest;
            TRect ring;
        } cases[] = {{{0, 0, 400, 240}, {210, 110, 310, 190}}, {{10, 5, 610, 365}, {325, 170, 475, 290}}};
        for (const auto& c : cases) {
            TQtDevice a(620, 370), b(620, 370);
            recording->PlayBack(a, c.dest);
            read->PlayBack(b, c.dest);
            int differ = 0;
            for (int y = 0; y < 370; ++y)
                for (int x = 0; x < 620; ++x)
                    differ += !Inside(c.ring, x, y) && a.Image()->pixel(x, y) != b.Image()->pixel(x, y);
            EXPECT_EQ(differ, 0) << c.dest.Right;
        }
    }
}

// A record the metafile device never writes leaves the file to the players;
// broken bytes give no recording and no fault.
TEST_F(MetafileDeviceTest, FilesOfOtherRecordsOrBrokenBytesAreLeftToThePlayers) {
    for (bool emf : {false, true}) {
        SCOPED_TRACE(emf ? "emf" : "wmf");
        TMemoryStream other;
        {
            std::unique_ptr<mf::TMetafileWriter> w;
            if (emf) w = std::make_unique<mf::TEmfWriter>(other, 50, 40);
            else w = std::make_unique<mf::TWmfWriter>(other, 50, 40);
            w->Rectangle({2, 2, 30, 30});
            w->Chord({5, 5, 45, 35}, {45, 20}, {5, 20}); // no device call writes a chord
            w->Finish();
        }
        EXPECT_EQ(RecordingOfMetafile(other.Data().data(), other.Data().size()), nullptr);
        const TMetafile played = TMetafile::FromFile(other.Data());
        TQtDevice device(50, 40);
        played.Draw(device, {0, 0, 50, 40});
        int drawn = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) drawn += (device.Image()->pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(drawn, 50) << "the players drew the rectangle and the chord";

        const Bytes whole = Written(RecordedCard(120, 90), emf);
        ASSERT_NE(RecordingOfMetafile(whole.data(), whole.size()), nullptr);
        for (size_t n = 0; n < whole.size(); n += 7)
            EXPECT_EQ(RecordingOfMetafile(whole.data(), n), nullptr) << "the first " << n << " bytes";
        // Any byte changed: read or refused, without a fault (the sanitizer
        // build watches).
        std::mt19937 random(7);
        for (int i = 0; i < 400; ++i) {
            Bytes broken = whole;
            broken[random() % broken.size()] ^= uint8_t(1 + random() % 255);
            RecordingOfMetafile(broken.data(), broken.size());
        }
    }
}

} // namespace
} // namespace sx
