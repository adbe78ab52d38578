// The WMF writer: a placeable header, the 9-word header, then records of
// (size in words, function, parameter words), the parameters in the reverse
// order of the call they record, and the end record.
#include "io/metafile/mfwrite.h"

#include "core/pxbitmap.h"
#include "io/metafile/mfwritecore.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cmath>

namespace sx::metafile {

namespace {

// A 16-bit field of a coordinate, size or width: clamped, never wrapped.
uint16_t C(int64_t v) { return uint16_t(int16_t(std::clamp<int64_t>(v, -WmfCoordLimit, WmfCoordLimit))); }
// Lo followed by Hi in a word list gives the same bytes as one little-endian 32-bit field, which
// is how the player reads colours and raster operations.
uint16_t Lo(uint32_t v) { return uint16_t(v); }
uint16_t Hi(uint32_t v) { return uint16_t(v >> 16); }

// Counts the whole record, its three header words included.
constexpr size_t MaxRecordWords = 0xFFFF;

} // namespace

TWmfWriter::TWmfWriter(TStream& stream, int width, int height)
    : TMetafileWriter(stream, std::min(width, int(WmfCoordLimit)), std::min(height, int(WmfCoordLimit))) {
    // FMap mirrors the mapping a player will have after the records written so far; Region needs
    // it to turn device rectangles into logical ones. Both extents start as the picture's size,
    // just as PlayWmf starts them from the box.
    FMap.WinExtX = FMap.VpExtX = FWidth;
    FMap.WinExtY = FMap.VpExtY = FHeight;
    // Players without the placeable header find the picture's box here.
    SetWindowOrg(0, 0);
    SetWindowExt(FWidth, FHeight);
}

void TWmfWriter::NoPaths() const { throw EInvalidOperation("Metafile: a WMF has no paths"); }

// Opens a record with a size of 0 for End to fill in. The result is an offset, not a pointer,
// because FBody may move as it grows. Records cannot nest: End measures up to the end of FBody, so
// it has to run before the next Begin.
size_t TWmfWriter::Begin(uint16_t function) {
    CheckOpen();
    const size_t start = FBody.size();
    Put32(FBody, 0);
    Put16(FBody, function);
    return start;
}

void TWmfWriter::End(size_t start) {
    // Text or bitmap bytes can leave an odd length, while sizes count words and the next record
    // must start on one.
    if (FBody.size() % 2) FBody.push_back(0);
    const size_t words = (FBody.size() - start) / 2;
    // The size includes its own three header words and is stored low byte first: a window origin
    // has two parameters, so 3 + 2 = 5 is written as 5, 0, 0, 0.
    for (int k = 0; k < 4; ++k) FBody[start + size_t(k)] = uint8_t(words >> 8 * k);
    FMaxRecordWords = std::max(FMaxRecordWords, uint32_t(words));
}

void TWmfWriter::Record(uint16_t function, std::initializer_list<uint16_t> words) {
    const size_t start = Begin(function);
    for (uint16_t w : words) Put16(FBody, w);
    End(start);
}

// ---- Objects

TMfHandle TWmfWriter::CreatePen(const TMfLogPen& pen) {
    // The handle is not part of the create record, since players number the objects themselves as
    // the records come. Each NewObject therefore needs exactly one create record, in the same
    // order, or later selects would name other objects.
    const TMfHandle h = NewObject();
    // The style word keeps the cap and join bits; a WMF pen is always sized in logical units.
    Record(META_CREATEPENINDIRECT, {uint16_t(pen.Style), C(pen.Width), 0, Lo(pen.Colour & 0xFFFFFF), Hi(pen.Colour & 0xFFFFFF)});
    return h;
}

TMfHandle TWmfWriter::CreateBrush(const TMfLogBrush& brush) {
    // Refused before NewObject, so that a brush that is not written takes no handle.
    if (brush.Style != BS_SOLID && brush.Style != BS_NULL && brush.Style != BS_HATCHED)
        throw EInvalidOperation("Metafile: brush style " + std::to_string(brush.Style) + " is not written");
    const TMfHandle h = NewObject();
    Record(META_CREATEBRUSHINDIRECT,
           {uint16_t(brush.Style), Lo(brush.Colour & 0xFFFFFF), Hi(brush.Colour & 0xFFFFFF), uint16_t(brush.Hatch)});
    return h;
}

TMfHandle TWmfWriter::CreatePatternBrush(const TPxBitmap& pattern) {
    const std::vector<uint8_t> dib = Dib24(pattern);
    const TMfHandle h = NewObject();
    const size_t start = Begin(META_DIBCREATEPATTERNBRUSH);
    Put16(FBody, BS_DIBPATTERN);
    Put16(FBody, 0); // DIB_RGB_COLORS
    FBody.insert(FBody.end(), dib.begin(), dib.end());
    End(start);
    return h;
}

TMfHandle TWmfWriter::CreateFont(const TMfLogFont& font) {
    const TMfHandle h = NewObject();
    const size_t start = Begin(META_CREATEFONTINDIRECT);
    // Five words and eight single bytes make 18 bytes, which is where the player looks for the
    // face name.
    for (int32_t v : {font.Height, font.Width, font.Escapement, font.Orientation, font.Weight}) Put16(FBody, C(v));
    for (uint8_t v : {uint8_t(font.Italic), uint8_t(font.Underline), uint8_t(font.StrikeOut), font.CharSet,
                      font.OutPrecision, font.ClipPrecision, font.Quality, font.PitchAndFamily})
        FBody.push_back(v);
    uint8_t face[32] = {};
    const std::vector<uint32_t> cps = CodePoints(font.Face);
    // Stopping at 31 characters leaves the last byte of the zeroed array as the terminator,
    // however long the name is.
    for (size_t i = 0; i < cps.size() && i < 31; ++i) face[i] = Cp1252Of(cps[i]);
    FBody.insert(FBody.end(), face, face + 32);
    End(start);
    return h;
}

void TWmfWriter::SelectObject(TMfHandle object) {
    CheckObject(object);
    Record(META_SELECTOBJECT, {uint16_t(object)});
}

void TWmfWriter::DeleteObject(TMfHandle object) {
    FreeObject(object);
    Record(META_DELETEOBJECT, {uint16_t(object)});
}

// ---- Context state

void TWmfWriter::SetBkMode(int mode) { Record(META_SETBKMODE, {uint16_t(mode)}); }
void TWmfWriter::SetBkColor(uint32_t c) { Record(META_SETBKCOLOR, {Lo(c & 0xFFFFFF), Hi(c & 0xFFFFFF)}); }
void TWmfWriter::SetTextColor(uint32_t c) { Record(META_SETTEXTCOLOR, {Lo(c & 0xFFFFFF), Hi(c & 0xFFFFFF)}); }
void TWmfWriter::SetTextAlign(uint32_t flags) { Record(META_SETTEXTALIGN, {uint16_t(flags)}); }
void TWmfWriter::SetTextCharExtra(int extra) {
    Record(META_SETTEXTCHAREXTRA, {C(extra)});
    // Keeps the clamped value, the one the record holds, for TextOut to add to its advances. Being
    // part of FMap, it is saved and restored with the context.
    FMap.CharExtra = int16_t(C(extra));
}
void TWmfWriter::SetROP2(int mode) { Record(META_SETROP2, {uint16_t(mode)}); }
void TWmfWriter::SetPolyFillMode(int mode) { Record(META_SETPOLYFILLMODE, {uint16_t(mode)}); }

void TWmfWriter::SaveDC() {
    Record(META_SAVEDC, {});
    FSaved.push_back(FMap);
}

void TWmfWriter::RestoreDC(int relative) {
    if (relative >= 0) throw EInvalidOperation("Metafile: a context is restored by a negative count");
    Record(META_RESTOREDC, {C(relative)});
    // Past the first save the players leave the context as it is.
    if (-int64_t(relative) > int64_t(FSaved.size())) return;
    // With 3 saved contexts and -2, entry 3 - 2 = 1 comes back and the list is cut to 1, so the
    // newer save goes too. The copy has to come before the resize, which destroys that entry.
    // Widening before the minus keeps the lowest int from overflowing.
    FMap = FSaved[FSaved.size() - size_t(-int64_t(relative))];
    FSaved.resize(FSaved.size() - size_t(-int64_t(relative)));
}

// ---- Mapping

void TWmfWriter::SetMapMode(int mode) {
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC)
        throw EInvalidOperation("Metafile: map mode " + std::to_string(mode) + " is not written");
    Record(META_SETMAPMODE, {uint16_t(mode)});
    FMap.Mode = mode;
}

void TWmfWriter::SetWindowOrg(int32_t x, int32_t y) {
    Record(META_SETWINDOWORG, {C(y), C(x)});
    // Takes the clamped values, so that FMap agrees with what the record says and not with what
    // was asked for.
    FMap.WinOrgX = int16_t(C(x)), FMap.WinOrgY = int16_t(C(y));
}

void TWmfWriter::SetWindowExt(int32_t cx, int32_t cy) {
    Record(META_SETWINDOWEXT, {C(cy), C(cx)});
    if (C(cx) && C(cy)) FMap.WinExtX = int16_t(C(cx)), FMap.WinExtY = int16_t(C(cy)); // a zero side is refused
}

void TWmfWriter::SetViewportOrg(int32_t x, int32_t y) {
    Record(META_SETVIEWPORTORG, {C(y), C(x)});
    FMap.VpOrgX = int16_t(C(x)), FMap.VpOrgY = int16_t(C(y));
}

void TWmfWriter::SetViewportExt(int32_t cx, int32_t cy) {
    Record(META_SETVIEWPORTEXT, {C(cy), C(cx)});
    if (C(cx) && C(cy)) FMap.VpExtX = int16_t(C(cx)), FMap.VpExtY = int16_t(C(cy));
}

// ---- Clipping

void TWmfWriter::RectRecord(uint16_t function, const TRectL& r) {
    Record(function, {C(r.Bottom), C(r.Right), C(r.Top), C(r.Left)});
}

void TWmfWriter::IntersectClipRect(const TRectL& r) { RectRecord(META_INTERSECTCLIPRECT, r); }
void TWmfWriter::ExcludeClipRect(const TRectL& r) { RectRecord(META_EXCLUDECLIPRECT, r); }

void TWmfWriter::Region(std::span<const TRectL> deviceRects, bool everything) {
    std::vector<TBand> bands;
    if (everything) {
        bands.push_back({-WmfCoordLimit, WmfCoordLimit, {{-WmfCoordLimit, WmfCoordLimit}}});
    } else {
        // A WMF region is in logical units.
        const bool aniso = FMap.Mode == MM_ANISOTROPIC;
        const double kx = aniso ? FMap.WinExtX / FMap.VpExtX : 1, ky = aniso ? FMap.WinExtY / FMap.VpExtY : 1;
        // Runs the mapping backwards: take off the viewport origin, scale, add the window origin.
        // With kx 2, a viewport origin of 10 and a window origin of 5, device x 40 becomes (40 -
        // 10) * 2 + 5 = 65. In MM_TEXT the scale is 1 and only the origins count.
        auto lx = [&](int32_t x) { return int32_t(int16_t(C(std::llround((x - FMap.VpOrgX) * kx + FMap.WinOrgX)))); };
        auto ly = [&](int32_t y) { return int32_t(int16_t(C(std::llround((y - FMap.VpOrgY) * ky + FMap.WinOrgY)))); };
        std::vector<TRectL> logical;
        for (const TRectL& r : deviceRects) logical.push_back({lx(r.Left), ly(r.Top), lx(r.Right), ly(r.Bottom)});
        bands = Bands(logical);
    }
    size_t scanBytes = 0, maxScan = 0;
    TRectL box{0, 0, 0, 0};
    for (const TBand& b : bands) {
        // Two counts, top and bottom take 8 bytes and each span 4, so a band with two spans takes
        // 16. RegionOf steps through the scans by the same sum.
        scanBytes += 8 + 4 * b.Spans.size();
        maxScan = std::max(maxScan, 2 * b.Spans.size());
        // Relies on the spans running from left to right and the bands from top to bottom; that is
        // why the first band gives the box its top and each later one simply replaces the bottom.
        const TRectL extent{b.Spans.front().first, b.Top, b.Spans.back().second, b.Bottom};
        if (&b == &bands.front()) {
            box = extent;
        } else {
            box.Left = std::min(box.Left, extent.Left);
            box.Right = std::max(box.Right, extent.Right);
            box.Bottom = extent.Bottom;
        }
    }
    // The size and scan count go into 16-bit fields, and RegionOf reads the scan count as signed.
    // The check comes before NewObject, so a refused region takes no handle and writes nothing.
    if (bands.size() > 0x7FFF || 22 + scanBytes > 0x7FFF)
        throw EInvalidOperation("Metafile: a clipping region too large for a WMF");
    const TMfHandle h = NewObject();
    const size_t start = Begin(META_CREATEREGION);
    Put16(FBody, 0);       // next in chain
    Put16(FBody, 6);       // object type
    Put32(FBody, 0);       // object count
    Put16(FBody, uint16_t(22 + scanBytes));
    // With no rectangles this is 0 and the box is all zeros, which RegionOf reads back as one
    // rectangle without area.
    Put16(FBody, uint16_t(bands.size()));
    Put16(FBody, uint16_t(maxScan));
    for (int32_t v : {box.Left, box.Top, box.Right, box.Bottom}) Put16(FBody, C(v));
    for (const TBand& b : bands) {
        Put16(FBody, uint16_t(2 * b.Spans.size()));
        Put16(FBody, C(b.Top));
        Put16(FBody, C(b.Bottom));
        for (const auto& s : b.Spans) Put16(FBody, C(s.first)), Put16(FBody, C(s.second));
        Put16(FBody, uint16_t(2 * b.Spans.size()));
    }
    End(start);
    Record(META_SELECTCLIPREGION, {uint16_t(h)});
    // Selecting a clip region uses a copy of it, so the object can go at once and its handle is
    // free again.
    DeleteObject(h);
}

void TWmfWriter::SelectClipRegion(std::span<const TRectL> rects) { Region(rects, false); }

// A WMF has no record for "no clipping": a region over every coordinate it can hold.
void TWmfWriter::RemoveClipRegion() { Region({}, true); }

// ---- Drawing

void TWmfWriter::MoveTo(int32_t x, int32_t y) { Record(META_MOVETO, {C(y), C(x)}); }
void TWmfWriter::LineTo(int32_t x, int32_t y) { Record(META_LINETO, {C(y), C(x)}); }

void TWmfWriter::Poly(uint16_t function, std::span<const TPointL> points) {
    const size_t start = Begin(function);
    Put16(FBody, uint16_t(points.size()));
    const size_t at = FBody.size();
    FBody.resize(at + 4 * points.size());
    // Taken after the resize, which may move the buffer; nothing may be added to FBody until the
    // loop is done. The callers keep the number of points within WmfMaxPoints.
    uint8_t* p = FBody.data() + at;
    for (const TPointL& q : points) {
        const uint16_t x = C(q.X), y = C(q.Y);
        p[0] = uint8_t(x), p[1] = uint8_t(x >> 8), p[2] = uint8_t(y), p[3] = uint8_t(y >> 8);
        p += 4;
    }
    End(start);
}

void TWmfWriter::Polyline(std::span<const TPointL> points) {
    CheckOpen();
    if (points.size() < 2) return;
    // Each piece starts where the last one ended, so the line stays unbroken.
    for (size_t from = 0;; from += WmfMaxPoints - 1) {
        // Pieces overlap by one point. If the limit were 4, 6 points would go out as 0 to 3 and 3
        // to 5. When points remain after a full piece, the next one has at least two, so no piece
        // is a lone point.
        const size_t n = std::min(points.size() - from, WmfMaxPoints);
        Poly(META_POLYLINE, points.subspan(from, n));
        if (from + n == points.size()) break;
    }
}

void TWmfWriter::Polygon(std::span<const TPointL> points) {
    CheckOpen();
    if (points.size() < 2) return;
    if (points.size() <= WmfMaxPoints) return Poly(META_POLYGON, points);
    std::vector<TPointL> outline(points.begin(), points.end());
    // A polyline does not close itself, so the first point is repeated to draw the last side. It
    // is not filled either: a polygon this long is drawn as its outline.
    outline.push_back(points.front());
    Polyline(outline);
}

void TWmfWriter::PolyPolygon(std::span<const TPointL> points, std::span<const uint32_t> counts) {
    CheckOpen();
    std::vector<std::span<const TPointL>> polys;
    size_t at = 0, total = 0;
    bool fits = true;
    for (uint32_t n : counts) {
        // Since at never passes points.size(), the subtraction cannot wrap, whereas at + n could
        // overflow on a 32-bit size_t. Polygons of fewer than two points are dropped below, but
        // their points are still stepped over.
        if (n > points.size() - at) throw EInvalidOperation("Metafile: the polygon counts pass the points");
        if (n >= 2) {
            polys.push_back(points.subspan(at, n));
            total += n;
            fits = fits && n <= WmfMaxPoints;
        }
        at += n;
    }
    if (polys.empty()) return;
    // The 4 stands for the three header words and the polygon count; each polygon adds a word for
    // its own count and each point two. Two triangles take 4 + 2 + 12 = 18 words.
    if (!fits || 4 + polys.size() + 2 * total > MaxRecordWords) {
        for (auto p : polys) Polygon(p); // too long for one record: each alone
        return;
    }
    const size_t start = Begin(META_POLYPOLYGON);
    Put16(FBody, uint16_t(polys.size()));
    for (auto p : polys) Put16(FBody, uint16_t(p.size()));
    for (auto p : polys)
        for (const TPointL& q : p) Put16(FBody, C(q.X)), Put16(FBody, C(q.Y));
    End(start);
}

void TWmfWriter::Rectangle(const TRectL& r) { RectRecord(META_RECTANGLE, r); }
void TWmfWriter::Ellipse(const TRectL& r) { RectRecord(META_ELLIPSE, r); }

void TWmfWriter::RoundRect(const TRectL& r, int32_t cw, int32_t ch) {
    Record(META_ROUNDRECT, {C(ch), C(cw), C(r.Bottom), C(r.Right), C(r.Top), C(r.Left)});
}

void TWmfWriter::ArcRecord(uint16_t function, const TRectL& r, TPointL s, TPointL e) {
    Record(function, {C(e.Y), C(e.X), C(s.Y), C(s.X), C(r.Bottom), C(r.Right), C(r.Top), C(r.Left)});
}

void TWmfWriter::Arc(const TRectL& r, TPointL s, TPointL e) { ArcRecord(META_ARC, r, s, e); }
void TWmfWriter::Pie(const TRectL& r, TPointL s, TPointL e) { ArcRecord(META_PIE, r, s, e); }
void TWmfWriter::Chord(const TRectL& r, TPointL s, TPointL e) { ArcRecord(META_CHORD, r, s, e); }

void TWmfWriter::SetPixel(int32_t x, int32_t y, uint32_t c) {
    Record(META_SETPIXEL, {Lo(c & 0xFFFFFF), Hi(c & 0xFFFFFF), C(y), C(x)});
}

void TWmfWriter::PatBlt(const TRectL& r) {
    // Widened before subtracting, so that sides far apart cannot overflow before C clamps the
    // difference.
    Record(META_PATBLT, {Lo(PATCOPY), Hi(PATCOPY), C(int64_t(r.Bottom) - r.Top), C(int64_t(r.Right) - r.Left),
                         C(r.Top), C(r.Left)});
}

void TWmfWriter::TextOut(int32_t x, int32_t y, std::string_view utf8, std::span<const int32_t> advances) {
    CheckOpen();
    std::vector<uint32_t> cps = CodePoints(utf8);
    // Compared with the full text, before it is cut to n, so the loop below can index advances by
    // character.
    if (!advances.empty() && advances.size() != cps.size())
        throw EInvalidOperation("Metafile: the text has " + std::to_string(cps.size()) + " characters and " +
                                std::to_string(advances.size()) + " advances");
    const size_t n = std::min<size_t>(cps.size(), WmfMaxPoints); // keeps the record within a word's size
    if (n == 0) return;
    const size_t start = Begin(META_EXTTEXTOUT);
    Put16(FBody, C(y));
    Put16(FBody, C(x));
    Put16(FBody, uint16_t(n));
    Put16(FBody, 0); // no options, so no rectangle
    for (size_t i = 0; i < n; ++i) FBody.push_back(Cp1252Of(cps[i]));
    // The advances must start on a whole word, so the padding goes in here; End could only pad the
    // end of the record.
    if (n % 2) FBody.push_back(0);
    if (!advances.empty()) {
        // The extra was recorded apart, but the advances stand for the whole cell.
        const int extra = FMap.CharExtra;
        // With an extra of 2, an advance of 7 is written as 9.
        for (size_t i = 0; i < n; ++i) Put16(FBody, C(int64_t(advances[i]) + extra));
    }
    End(start);
}

void TWmfWriter::StretchDib(const TRectL& r, const TPxBitmap& bitmap) {
    CheckOpen();
    if (bitmap.GetWidth() > WmfCoordLimit || bitmap.GetHeight() > WmfCoordLimit)
        throw EInvalidOperation("Metafile: a bitmap too large for a WMF");
    const std::vector<uint8_t> dib = Dib24(bitmap);
    const size_t start = Begin(META_STRETCHDIB);
    Put32(FBody, SRCCOPY);
    Put16(FBody, 0); // DIB_RGB_COLORS
    // The source is the whole bitmap from 0, 0, with the height before the width. Because it
    // covers every row, the player's turn from bottom to top leaves its origin at 0.
    for (int32_t v : {bitmap.GetHeight(), bitmap.GetWidth(), 0, 0}) Put16(FBody, C(v));
    for (int64_t v : {int64_t(r.Bottom) - r.Top, int64_t(r.Right) - r.Left, int64_t(r.Top), int64_t(r.Left)})
        Put16(FBody, C(v));
    FBody.insert(FBody.end(), dib.begin(), dib.end());
    End(start);
}

// ---- The file

void TWmfWriter::Finish() {
    CheckOpen();
    const std::vector<uint8_t> eof = {3, 0, 0, 0, 0, 0};
    // Nine header words, the records and the three words of the end record; the placeable header
    // is not counted. With just the constructor's two records of 5 words this is 9 + 10 + 3 = 22.
    const uint64_t words = 9 + FBody.size() / 2 + 3;
    if (words > 0xFFFFFFFFu) throw EInvalidOperation("Metafile: a WMF passes 8 GB");
    std::vector<uint8_t> head;
    Put32(head, WmfPlaceableKey);
    Put16(head, 0); // handle
    // The constructor capped both sides at the coordinate limit, so a large picture does not wrap
    // here.
    for (int v : {0, 0, FWidth, FHeight}) Put16(head, uint16_t(v));
    Put16(head, 96); // units per inch: a unit is a pixel
    Put32(head, 0);
    uint16_t sum = 0;
    // The checksum is the exclusive or of the ten words before it: key, handle, box, units per
    // inch and the reserved field. It has to be taken once those 20 bytes are final and before
    // anything else is added.
    for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(head[i] | head[i + 1] << 8);
    Put16(head, sum);
    Put16(head, 1); // in memory
    Put16(head, 9);
    Put16(head, 0x300);
    Put32(head, uint32_t(words));
    Put16(head, uint16_t(ObjectTableSize()));
    // The end record need not be counted: the constructor already wrote records of 5 words, longer
    // than its 3.
    Put32(head, FMaxRecordWords);
    Put16(head, 0);
    WriteOut({head, FBody, eof});
}

} // namespace sx::metafile
