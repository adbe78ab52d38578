// The EMF writer: EMR_HEADER, records of (type, size in bytes, 32-bit
// fields) and EMR_EOF. Polylines and polygons whose points all fit 16 bits
// take the 16-bit records.
#include "io/metafile/mfwrite.h"

#include "core/pxbitmap.h"
#include "io/metafile/mfwritecore.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace sx::metafile {

namespace {

void PutRect(std::vector<uint8_t>& b, const TRectL& r) {
    // The edges go out in the order left, top, right, bottom. Negative ones keep their two's
    // complement bits, so -1 becomes 0xFFFFFFFF.
    for (int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) Put32(b, uint32_t(v));
}

// The side of a rectangle, within 32 bits.
uint32_t Side(int32_t from, int32_t to) {
    // The difference is taken in 64 bits, since two 32-bit edges can lie further apart than an
    // int32_t holds: from -2000000000 to 2000000000 gives 4000000000, which is cut to 2147483647.
    // A flipped side stays negative, so 10 to 4 gives -6 as 0xFFFFFFFA.
    return uint32_t(int32_t(std::clamp<int64_t>(int64_t(to) - from, INT32_MIN, INT32_MAX)));
}

bool Fits16(const TPointL& p) { return p.X >= -32768 && p.X <= 32767 && p.Y >= -32768 && p.Y <= 32767; }

// Reads points[0] before anything else, so the span must not be empty. Poly and PolyPolygon call
// it only with at least two points. Right and bottom are the largest coordinates themselves, not
// one past them.
TRectL BoundsOf(std::span<const TPointL> points) {
    TRectL b{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPointL& p : points) {
        b.Left = std::min(b.Left, p.X), b.Right = std::max(b.Right, p.X);
        b.Top = std::min(b.Top, p.Y), b.Bottom = std::max(b.Bottom, p.Y);
    }
    return b;
}

// The reference device: a screen of 96 dots per inch, 1920 x 1440 pixels
// in 508 x 381 mm, so that a pixel is exactly 25.4 / 96 mm.
constexpr int32_t DevicePx[2] = {1920, 1440}, DeviceMm[2] = {508, 381};
// The sum of the fields that Finish writes into the head: 88 bytes of basic header, 12 for the
// pixel format and OpenGL fields, and 8 for the device size in micrometres. A field added there
// must change this too, because the header's own size and the file size are both computed from it.
constexpr size_t EmfHeaderSize = 108;

} // namespace

TEmfWriter::TEmfWriter(TStream& stream, int width, int height) : TMetafileWriter(stream, width, height) {
    FFirstIndex = 1; // index 0 stands for the metafile itself
}

// Starts a record with its type and a size of zero, and returns its offset for End, which fills
// the size in. An offset is used rather than a pointer because FBody may reallocate as fields are
// appended. Records cannot nest, so each Begin needs its End before the next one.
size_t TEmfWriter::Begin(uint32_t type) {
    CheckOpen();
    const size_t start = FBody.size();
    Put32(FBody, type);
    Put32(FBody, 0);
    return start;
}

// Pads the record to a multiple of four bytes before measuring it, so the stored size covers the
// padding and the next record starts aligned.
void TEmfWriter::End(size_t start) {
    while (FBody.size() % 4) FBody.push_back(0);
    const size_t bytes = FBody.size() - start;
    // The size goes low byte first into the second field, four bytes past the record's start: 100
    // is stored as 64 00 00 00 in hex. Only 32 bits are kept, which is enough because Finish
    // refuses a file that passes 32 bits as a whole.
    for (int k = 0; k < 4; ++k) FBody[start + 4 + size_t(k)] = uint8_t(bytes >> 8 * k);
    // Counts body records only. Finish adds two for the header and the EMR_EOF record.
    ++FRecords;
}

// Serves the records made of plain 32-bit fields. Those with bytes, 16-bit units or arrays call
// Begin and End themselves.
void TEmfWriter::Record(uint32_t type, std::initializer_list<uint32_t> fields) {
    const size_t start = Begin(type);
    for (uint32_t f : fields) Put32(FBody, f);
    End(start);
}

// ---- Objects

TMfHandle TEmfWriter::CreatePen(const TMfLogPen& pen) {
    uint32_t style = pen.Style;
    // Caps and joins belong to geometric pens only.
    if (style & (PS_ENDCAP_MASK | PS_JOIN_MASK)) style |= PS_GEOMETRIC;
    // An alternate pen is cosmetic, and EMR_CREATEPEN has no such style, so it takes the extended
    // record with a width of 1. Other pens keep their width, a negative one becoming 0.
    const bool alternate = (style & PS_STYLE_MASK) == PS_ALTERNATE;
    const uint32_t width = alternate ? 1 : uint32_t(std::max(pen.Width, 0));
    const uint32_t colour = pen.Colour & 0xFFFFFF;
    const TMfHandle h = NewObject();
    // The four zeros after the handle are the offsets and sizes of a brush bitmap, which a solid
    // pen lacks. The last two fields are the hatch and the number of custom dash entries. In the
    // plain record the zero after the width is the unused y of a point.
    if (style & PS_GEOMETRIC || alternate)
        Record(EMR_EXTCREATEPEN, {h, 0, 0, 0, 0, style, width, BS_SOLID, colour, 0, 0});
    else
        Record(EMR_CREATEPEN, {h, style, width, 0, colour});
    return h;
}

TMfHandle TEmfWriter::CreateBrush(const TMfLogBrush& brush) {
    if (brush.Style != BS_SOLID && brush.Style != BS_NULL && brush.Style != BS_HATCHED)
        throw EInvalidOperation("Metafile: brush style " + std::to_string(brush.Style) + " is not written");
    // The handle is taken after the style check, so a refused brush uses up no index in the object
    // table.
    const TMfHandle h = NewObject();
    Record(EMR_CREATEBRUSHINDIRECT, {h, brush.Style, brush.Colour & 0xFFFFFF, brush.Hatch});
    return h;
}

TMfHandle TEmfWriter::CreatePatternBrush(const TPxBitmap& pattern) {
    // The bitmap is converted before a handle is taken or a record begun, so an exception from the
    // conversion leaves neither behind.
    const std::vector<uint8_t> dib = Dib24(pattern);
    const TMfHandle h = NewObject();
    const size_t start = Begin(EMR_CREATEDIBPATTERNBRUSHPT);
    // Offsets count from the record's start: 8 bytes of type and size plus these six fields make
    // 32, where the DIB header begins. The pixels follow it directly, so the header and the bits
    // can be appended as one block.
    for (uint32_t f : {h, 0u /* DIB_RGB_COLORS */, 32u, uint32_t(DibHeaderSize), uint32_t(32 + DibHeaderSize),
                       uint32_t(dib.size() - DibHeaderSize)})
        Put32(FBody, f);
    FBody.insert(FBody.end(), dib.begin(), dib.end());
    End(start);
    return h;
}

namespace {

// UTF-16 code units of the code points; advances (per code point) spread
// over them, the second unit of a pair advancing nothing.
void Utf16Of(const std::vector<uint32_t>& cps, std::vector<uint16_t>& units, std::span<const int32_t> advances,
             int extra, std::vector<int32_t>& dx) {
    for (size_t i = 0; i < cps.size(); ++i) {
        const uint32_t c = cps[i];
        if (c >= 0x10000) {
            // A code point above 0xFFFF becomes a surrogate pair. For 0x1F600 the rest is 0xF600:
            // its upper part 0x3D gives 0xD83D and its lower ten bits 0x200 give 0xDE00.
            units.push_back(uint16_t(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(uint16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(uint16_t(c));
        }
        // Without advances dx stays empty, which TextOut takes as no spacing array. Otherwise dx
        // ends up exactly as long as the units added, as the record needs one entry per unit. The
        // extra is added once per code point, not once per unit.
        if (advances.empty()) continue;
        dx.push_back(advances[i] + extra);
        if (c >= 0x10000) dx.push_back(0);
    }
}

} // namespace

TMfHandle TEmfWriter::CreateFont(const TMfLogFont& font) {
    std::vector<uint16_t> face;
    std::vector<int32_t> none;
    Utf16Of(CodePoints(font.Face), face, {}, 0, none);
    // The face field holds 32 units and the last must be a zero, so 31 remain for the name. When
    // the 31st unit is the first half of a pair, the cut falls one earlier.
    if (face.size() > 31) face.resize(face[30] >= 0xD800 && face[30] < 0xDC00 ? 30 : 31); // never half a pair
    face.resize(32, 0);
    const TMfHandle h = NewObject();
    const size_t start = Begin(EMR_EXTCREATEFONTINDIRECTW);
    Put32(FBody, h);
    for (int32_t v : {font.Height, font.Width, font.Escapement, font.Orientation, font.Weight}) Put32(FBody, uint32_t(v));
    for (uint8_t v : {uint8_t(font.Italic), uint8_t(font.Underline), uint8_t(font.StrikeOut), font.CharSet,
                      font.OutPrecision, font.ClipPrecision, font.Quality, font.PitchAndFamily})
        FBody.push_back(v);
    for (uint16_t u : face) Put16(FBody, u);
    End(start);
    return h;
}

void TEmfWriter::SelectObject(TMfHandle object) {
    CheckObject(object);
    Record(EMR_SELECTOBJECT, {object});
}

void TEmfWriter::DeleteObject(TMfHandle object) {
    FreeObject(object);
    Record(EMR_DELETEOBJECT, {object});
}

// ---- Context state

void TEmfWriter::SetBkMode(int mode) { Record(EMR_SETBKMODE, {uint32_t(mode)}); }
void TEmfWriter::SetBkColor(uint32_t c) { Record(EMR_SETBKCOLOR, {c & 0xFFFFFF}); }
void TEmfWriter::SetTextColor(uint32_t c) { Record(EMR_SETTEXTCOLOR, {c & 0xFFFFFF}); }
void TEmfWriter::SetTextAlign(uint32_t flags) { Record(EMR_SETTEXTALIGN, {flags}); }
void TEmfWriter::SetROP2(int mode) { Record(EMR_SETROP2, {uint32_t(mode)}); }
void TEmfWriter::SetPolyFillMode(int mode) { Record(EMR_SETPOLYFILLMODE, {uint32_t(mode)}); }

void TEmfWriter::SaveDC() {
    Record(EMR_SAVEDC, {});
    // No record written here carries the character extra, since it is mixed into the advances of
    // TextOut. The writer therefore has to follow saves and restores itself to know the value in
    // force.
    FSavedCharExtra.push_back(FCharExtra);
}

void TEmfWriter::RestoreDC(int relative) {
    if (relative >= 0) throw EInvalidOperation("Metafile: a context is restored by a negative count");
    Record(EMR_RESTOREDC, {uint32_t(relative)});
    // Widened before the negation, because the smallest int has no positive counterpart in 32
    // bits.
    const size_t back = size_t(-int64_t(relative));
    if (back > FSavedCharExtra.size()) return; // the players leave the context as it is
    // With saved extras 0 and 5, a count of -1 brings back 5 and leaves one entry, while -2 brings
    // back 0 and leaves none. The entries above the restored one are dropped with it, as a player
    // drops the contexts saved later.
    FCharExtra = FSavedCharExtra[FSavedCharExtra.size() - back];
    FSavedCharExtra.resize(FSavedCharExtra.size() - back);
}

// ---- Mapping

void TEmfWriter::SetMapMode(int mode) {
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC)
        throw EInvalidOperation("Metafile: map mode " + std::to_string(mode) + " is not written");
    Record(EMR_SETMAPMODE, {uint32_t(mode)});
}

void TEmfWriter::SetWindowOrg(int32_t x, int32_t y) { Record(EMR_SETWINDOWORGEX, {uint32_t(x), uint32_t(y)}); }
void TEmfWriter::SetWindowExt(int32_t cx, int32_t cy) { Record(EMR_SETWINDOWEXTEX, {uint32_t(cx), uint32_t(cy)}); }
void TEmfWriter::SetViewportOrg(int32_t x, int32_t y) { Record(EMR_SETVIEWPORTORGEX, {uint32_t(x), uint32_t(y)}); }
void TEmfWriter::SetViewportExt(int32_t cx, int32_t cy) { Record(EMR_SETVIEWPORTEXTEX, {uint32_t(cx), uint32_t(cy)}); }

// ---- Clipping

void TEmfWriter::IntersectClipRect(const TRectL& r) {
    Record(EMR_INTERSECTCLIPRECT, {uint32_t(r.Left), uint32_t(r.Top), uint32_t(r.Right), uint32_t(r.Bottom)});
}

void TEmfWriter::ExcludeClipRect(const TRectL& r) {
    Record(EMR_EXCLUDECLIPRECT, {uint32_t(r.Left), uint32_t(r.Top), uint32_t(r.Right), uint32_t(r.Bottom)});
}

void TEmfWriter::SelectClipRegion(std::span<const TRectL> rects) {
    CheckOpen();
    // Disjoint rectangles: the players fill a region's outlines alternately.
    std::vector<TRectL> list;
    // Each band gives one rectangle per span, all sharing the band's top and bottom.
    for (const TBand& b : Bands(rects))
        for (const auto& s : b.Spans) list.push_back({s.first, b.Top, s.second, b.Bottom});
    if (list.empty()) list.push_back({0, 0, 0, 0}); // an empty region, which no record can name otherwise
    TRectL box = list.front();
    for (const TRectL& r : list) {
        box.Left = std::min(box.Left, r.Left), box.Top = std::min(box.Top, r.Top);
        box.Right = std::max(box.Right, r.Right), box.Bottom = std::max(box.Bottom, r.Bottom);
    }
    const size_t start = Begin(EMR_EXTSELECTCLIPRGN);
    // The region data is a 32-byte header and 16 bytes per rectangle, so three rectangles take 80
    // bytes. The first 32 among the fields below is the size of that header alone.
    Put32(FBody, uint32_t(32 + 16 * list.size()));
    Put32(FBody, RGN_COPY);
    for (uint32_t f : {32u, 1u /* RDH_RECTANGLES */, uint32_t(list.size()), uint32_t(16 * list.size())}) Put32(FBody, f);
    PutRect(FBody, box);
    for (const TRectL& r : list) PutRect(FBody, r);
    End(start);
}

// A region size of zero with RGN_COPY carries no region data and sets the clipping back to the
// default. This differs from SelectClipRegion with no rectangles, which clips everything away.
void TEmfWriter::RemoveClipRegion() { Record(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY}); }

// ---- Drawing

void TEmfWriter::MoveTo(int32_t x, int32_t y) { Record(EMR_MOVETOEX, {uint32_t(x), uint32_t(y)}); }
void TEmfWriter::LineTo(int32_t x, int32_t y) { Record(EMR_LINETO, {uint32_t(x), uint32_t(y)}); }

void TEmfWriter::Poly(uint32_t type16, uint32_t type32, std::span<const TPointL> points) {
    // A single point outside the 16-bit range moves the whole record to the 32-bit form, as one
    // record cannot mix the two. Three points take 40 bytes in the small form and 52 in the large.
    const bool small = std::all_of(points.begin(), points.end(), Fits16);
    const size_t start = Begin(small ? type16 : type32);
    PutRect(FBody, BoundsOf(points));
    Put32(FBody, uint32_t(points.size()));
    const size_t at = FBody.size();
    // Room for all points is made at once, and p stays valid only because FBody does not grow
    // again before the loop ends.
    FBody.resize(at + points.size() * (small ? 4 : 8));
    uint8_t* p = FBody.data() + at;
    for (const TPointL& q : points) {
        if (small) {
            const uint16_t x = uint16_t(q.X), y = uint16_t(q.Y);
            p[0] = uint8_t(x), p[1] = uint8_t(x >> 8), p[2] = uint8_t(y), p[3] = uint8_t(y >> 8);
            p += 4;
        } else {
            std::memcpy(p, &q.X, 4); // little-endian, as the file
            std::memcpy(p + 4, &q.Y, 4);
            p += 8;
        }
    }
    End(start);
}

void TEmfWriter::Polyline(std::span<const TPointL> points) {
    // Begin checks this too, but too few points never reach it, and a closed writer should refuse
    // those calls as well.
    CheckOpen();
    if (points.size() >= 2) Poly(EMR_POLYLINE16, EMR_POLYLINE, points);
}

void TEmfWriter::Polygon(std::span<const TPointL> points) {
    CheckOpen();
    if (points.size() >= 2) Poly(EMR_POLYGON16, EMR_POLYGON, points);
}

void TEmfWriter::PolyPolygon(std::span<const TPointL> points, std::span<const uint32_t> counts) {
    CheckOpen();
    std::vector<uint32_t> kept;
    std::vector<TPointL> all;
    size_t at = 0;
    for (uint32_t n : counts) {
        // at never passes points.size(), so the subtraction cannot wrap, whereas at + n might. The
        // throw comes before Begin, so no partial record is left in the body.
        if (n > points.size() - at) throw EInvalidOperation("Metafile: the polygon counts pass the points");
        if (n >= 2) {
            kept.push_back(n);
            all.insert(all.end(), points.begin() + ptrdiff_t(at), points.begin() + ptrdiff_t(at + n));
        }
        // Moves on past skipped polygons too, or the later ones would take the wrong points.
        // Counts of 3, 1 and 4 keep the first three and the last four of eight points.
        at += n;
    }
    if (kept.empty()) return;
    const bool small = std::all_of(all.begin(), all.end(), Fits16);
    const size_t start = Begin(small ? EMR_POLYPOLYGON16 : EMR_POLYPOLYGON);
    PutRect(FBody, BoundsOf(all));
    Put32(FBody, uint32_t(kept.size()));
    Put32(FBody, uint32_t(all.size()));
    for (uint32_t n : kept) Put32(FBody, n);
    for (const TPointL& q : all) {
        if (small) {
            Put16(FBody, uint16_t(q.X)), Put16(FBody, uint16_t(q.Y));
        } else {
            Put32(FBody, uint32_t(q.X)), Put32(FBody, uint32_t(q.Y));
        }
    }
    End(start);
}

void TEmfWriter::Rectangle(const TRectL& r) {
    Record(EMR_RECTANGLE, {uint32_t(r.Left), uint32_t(r.Top), uint32_t(r.Right), uint32_t(r.Bottom)});
}

void TEmfWriter::Ellipse(const TRectL& r) {
    Record(EMR_ELLIPSE, {uint32_t(r.Left), uint32_t(r.Top), uint32_t(r.Right), uint32_t(r.Bottom)});
}

void TEmfWriter::RoundRect(const TRectL& r, int32_t cw, int32_t ch) {
    Record(EMR_ROUNDRECT, {uint32_t(r.Left), uint32_t(r.Top), uint32_t(r.Right), uint32_t(r.Bottom), uint32_t(cw),
                           uint32_t(ch)});
}

void TEmfWriter::ArcRecord(uint32_t type, const TRectL& r, TPointL s, TPointL e) {
    Record(type, {uint32_t(r.Left), uint32_t(r.Top), uint32_t(r.Right), uint32_t(r.Bottom), uint32_t(s.X),
                  uint32_t(s.Y), uint32_t(e.X), uint32_t(e.Y)});
}

void TEmfWriter::Arc(const TRectL& r, TPointL s, TPointL e) { ArcRecord(EMR_ARC, r, s, e); }
void TEmfWriter::Pie(const TRectL& r, TPointL s, TPointL e) { ArcRecord(EMR_PIE, r, s, e); }
void TEmfWriter::Chord(const TRectL& r, TPointL s, TPointL e) { ArcRecord(EMR_CHORD, r, s, e); }

void TEmfWriter::SetPixel(int32_t x, int32_t y, uint32_t c) {
    Record(EMR_SETPIXELV, {uint32_t(x), uint32_t(y), c & 0xFFFFFF});
}

void TEmfWriter::PatBlt(const TRectL& r) {
    const size_t start = Begin(EMR_BITBLT);
    // The bounds of a record include their last pixel, so right and bottom are one less than the
    // rectangle's. Side does the subtraction to stay clear of overflow at the lowest value.
    PutRect(FBody, {r.Left, r.Top, int32_t(Side(1, r.Right)), int32_t(Side(1, r.Bottom))});
    for (uint32_t v : {uint32_t(r.Left), uint32_t(r.Top), Side(r.Left, r.Right), Side(r.Top, r.Bottom)}) Put32(FBody, v);
    Put32(FBody, PATCOPY);
    Put32(FBody, 0), Put32(FBody, 0); // source origin
    // The identity transform of the source, written as the bit patterns of six floats.
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Put32(FBody, bits);
    }
    for (int i = 0; i < 6; ++i) Put32(FBody, 0); // background, usage, no bitmap
    End(start);
}

void TEmfWriter::TextOut(int32_t x, int32_t y, std::string_view utf8, std::span<const int32_t> advances) {
    CheckOpen();
    const std::vector<uint32_t> cps = CodePoints(utf8);
    if (!advances.empty() && advances.size() != cps.size())
        throw EInvalidOperation("Metafile: the text has " + std::to_string(cps.size()) + " characters and " +
                                std::to_string(advances.size()) + " advances");
    if (cps.empty()) return;
    std::vector<uint16_t> units;
    std::vector<int32_t> dx;
    Utf16Of(cps, units, advances, FCharExtra, dx);
    // 76 is the size of all fields before the string. The string is rounded up to four bytes, so
    // that the advances start aligned: three units take 6 bytes, padded to 8, and the advances
    // begin at 84. The padding loop below must agree with this figure.
    const size_t stringAt = 76, stringBytes = (units.size() * 2 + 3) & ~size_t(3);
    const size_t start = Begin(EMR_EXTTEXTOUTW);
    PutRect(FBody, {x, y, x, y});
    Put32(FBody, 1); // GM_COMPATIBLE
    Put32(FBody, 0), Put32(FBody, 0); // no scales
    Put32(FBody, uint32_t(x)), Put32(FBody, uint32_t(y));
    Put32(FBody, uint32_t(units.size()));
    Put32(FBody, uint32_t(stringAt));
    Put32(FBody, 0); // no options, so no rectangle
    // An empty rectangle, as no option asks for clipping or an opaque background.
    PutRect(FBody, {0, 0, -1, -1});
    Put32(FBody, dx.empty() ? 0 : uint32_t(stringAt + stringBytes));
    for (uint16_t u : units) Put16(FBody, u);
    while ((FBody.size() - start) % 4) FBody.push_back(0);
    for (int32_t d : dx) Put32(FBody, uint32_t(d));
    End(start);
}

void TEmfWriter::StretchDib(const TRectL& r, const TPxBitmap& bitmap) {
    CheckOpen();
    const std::vector<uint8_t> dib = Dib24(bitmap);
    const size_t start = Begin(EMR_STRETCHDIBITS);
    PutRect(FBody, {r.Left, r.Top, int32_t(Side(1, r.Right)), int32_t(Side(1, r.Bottom))});
    // The destination corner, then the source corner and size, which cover the whole bitmap. The
    // destination size comes only after the raster operation, at the end of the fixed 80 bytes.
    for (int32_t v : {r.Left, r.Top, 0, 0, bitmap.GetWidth(), bitmap.GetHeight()}) Put32(FBody, uint32_t(v));
    for (uint32_t f : {80u, uint32_t(DibHeaderSize), uint32_t(80 + DibHeaderSize), uint32_t(dib.size() - DibHeaderSize),
                       0u /* DIB_RGB_COLORS */, uint32_t(SRCCOPY)})
        Put32(FBody, f);
    Put32(FBody, Side(r.Left, r.Right));
    Put32(FBody, Side(r.Top, r.Bottom));
    FBody.insert(FBody.end(), dib.begin(), dib.end());
    End(start);
}

// ---- Paths

void TEmfWriter::BeginPath() { Record(EMR_BEGINPATH, {}); }
void TEmfWriter::EndPath() { Record(EMR_ENDPATH, {}); }
void TEmfWriter::CloseFigure() { Record(EMR_CLOSEFIGURE, {}); }

// The bounds of a path drawing: the whole picture.
void TEmfWriter::StrokePath() { Record(EMR_STROKEPATH, {0, 0, uint32_t(FWidth - 1), uint32_t(FHeight - 1)}); }
void TEmfWriter::FillPath() { Record(EMR_FILLPATH, {0, 0, uint32_t(FWidth - 1), uint32_t(FHeight - 1)}); }
void TEmfWriter::StrokeAndFillPath() {
    Record(EMR_STROKEANDFILLPATH, {0, 0, uint32_t(FWidth - 1), uint32_t(FHeight - 1)});
}
void TEmfWriter::SelectClipPath(uint32_t mode) { Record(EMR_SELECTCLIPPATH, {mode}); }

// ---- The file

void TEmfWriter::Finish() {
    CheckOpen();
    std::vector<uint8_t> eof;
    // Type, size, no palette entries, their offset, and the size once more, which closes the
    // record so that it can be found from the end of the file.
    for (uint32_t f : {uint32_t(EMR_EOF), 20u, 0u, 16u, 20u}) Put32(eof, f);
    // The totals are known only now, which is why the records wait in FBody and the header is
    // built last.
    const uint64_t bytes = EmfHeaderSize + FBody.size() + eof.size();
    if (bytes > 0xFFFFFFFFu) throw EInvalidOperation("Metafile: an EMF passes 4 GB");
    std::vector<uint8_t> head;
    Put32(head, EMR_HEADER);
    Put32(head, uint32_t(EmfHeaderSize));
    PutRect(head, {0, 0, FWidth - 1, FHeight - 1});
    // The frame in 0.01 mm: a pixel is 2540 / 96 of them.
    PutRect(head, {0, 0, int32_t((int64_t(FWidth) * 2540 + 48) / 96), int32_t((int64_t(FHeight) * 2540 + 48) / 96)});
    Put32(head, EmfSignature);
    Put32(head, 0x10000);
    Put32(head, uint32_t(bytes));
    // At least 1 handle is declared even when no object was made, because index 0 is taken by the
    // metafile itself.
    Put32(head, FRecords + 2);
    Put16(head, uint16_t(std::max<size_t>(ObjectTableSize(), 1)));
    Put16(head, 0);
    for (int i = 0; i < 3; ++i) Put32(head, 0); // description, palette
    Put32(head, uint32_t(DevicePx[0])), Put32(head, uint32_t(DevicePx[1]));
    Put32(head, uint32_t(DeviceMm[0])), Put32(head, uint32_t(DeviceMm[1]));
    Put32(head, 0), Put32(head, 0), Put32(head, 0); // no pixel format, no OpenGL
    // The device size again in micrometres, 508000 x 381000, which must match the millimetres
    // above.
    Put32(head, uint32_t(DeviceMm[0] * 1000)), Put32(head, uint32_t(DeviceMm[1] * 1000));
    WriteOut({head, FBody, eof});
}

} // namespace sx::metafile
